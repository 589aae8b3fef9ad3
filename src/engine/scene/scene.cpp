/*
 * Drives the object tree frame by frame. RunFrame moves the time on and runs the phases in order;
 * each phase first creates and starts what is pending, then notifies the components listed for it,
 * then calls its subscribers and resumes its waiters. A component enters the lists of its phases
 * only once it has started. What is destroyed keeps its memory until FreeDestroyed, which runs at
 * the end of a frame and during Shutdown.
 */
#include "engine/scene/scene.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "core/async/dispatcher.h"
#include "core/logging/logger.h"

namespace Corvendale::Engine {

namespace {

const Logger kLog("Scene");

constexpr Vec3 kStandingHead{0, 1.7F, 0};
// Frame time always moves on by at least twice this, which lets "the next frame" be a very short wait. It is also the
// rounding that a wait forgives.
constexpr double kTickSeconds = 1e-6;
// How many components ahead of the one being told of a phase their memory is asked for.
constexpr std::size_t kComponentsAhead = 4;

Scene* current = nullptr;

// Searches depth first and never tests `under` itself. An inactive child is passed over with all
// that lies below it.
template <class Matches>
Object* FindActive(const Object& under, const Matches& matches) {
  for (Object& child : under.Children()) {
    if (!child.IsActiveInHierarchy()) continue;
    if (matches(child)) return &child;
    if (Object* found = FindActive(child, matches)) return found;
  }
  return nullptr;
}

}  // namespace

Scene::Scene() : root(new Object("Scene", nullptr)) {
  // Throws before `current` is touched, so the scene that exists stays the current one.
  if (current != nullptr) throw std::logic_error("There already is a scene");
  current = this;
  head = root->AddChild("Play space").AddChild("Main Camera", kStandingHead);
}

Scene::~Scene() {
  Shutdown();
  while (!systems.empty()) {
    // Systems go in the reverse order of their creation. Each leaves the list before its
    // destructor runs, and the loop also takes any system that such a destructor creates.
    const auto last = std::move(systems.back());
    systems.pop_back();
  }
  root.reset();
  current = nullptr;
}

Scene& Scene::Current() {
  if (current == nullptr) throw std::logic_error("There is no scene");
  return *current;
}

bool Scene::Exists() { return current != nullptr; }

Object* Scene::Find(std::string_view name) const {
  return FindActive(*root, [name](const Object& object) { return object.Name() == name; });
}

Object* Scene::FindWithTag(std::string_view tag) const {
  return FindActive(*root, [tag](const Object& object) { return object.Tag() == tag; });
}

void* Scene::FindSystem(const std::type_info& type) const {
  // The program is linked statically, so each type has one type_info.
  const auto found = std::ranges::find(systems, &type, [](const auto& system) { return system.first; });
  return found != systems.end() ? found->second.get() : nullptr;
}

Subscription Scene::On(Phase phase, std::function<void()> callback) {
  return StageOf(phase).callbacks.Subscribe(std::move(callback));
}

void Scene::Build(const std::function<void()>& build) {
  // Builds may nest. Only the outermost one creates, and its `first` lies before everything that
  // the inner ones added. If `build` throws, the depth is still lowered, and what was added waits
  // for the next StartPending.
  const std::size_t first = uncreated.size();
  {
    ++buildDepth;
    const Finally leave([this] { --buildDepth; });
    build();
  }
  if (!IsBuilding()) CreatePending(first);
}

void Scene::CreatePending(std::size_t from) {
  // By index: a notice may add more. Those on inactive objects are dropped here and created by their activation.
  for (std::size_t i = from; i < uncreated.size(); ++i) uncreated[i]->Refresh();
  // Cuts back to `from` rather than to nothing, so a Build called from a notice leaves the entries
  // that an outer pass is still walking.
  uncreated.resize(from);
}

void Scene::StartPending() {
  CreatePending(0);
  // By index, since a Start may add to the list. Components that are not running are dropped with
  // it.
  for (std::size_t i = 0; i < unstarted.size(); ++i) {
    Component& component = *unstarted[i];
    if (component.started || !component.running) continue;
    // Must come before Enlist, which would otherwise put the component back into `unstarted`
    // instead of into its phases.
    component.started = true;
    Enlist(component);
    component.Notify(&Component::Start);
    CreatePending(0);
  }
  unstarted.clear();
}

void Scene::Enlist(Component& component) {
  if (!component.started) {
    unstarted.push_back(&component);
    return;
  }
  for (const Phase phase : {Phase::FixedUpdate, Phase::Update, Phase::LateUpdate, Phase::BeforeRender}) {
    // Skips phases that the component passes over or is already listed for, so no list holds it
    // twice. One that skips FixedUpdate and is listed for Update is added to LateUpdate and
    // BeforeRender alone.
    if (((component.skippedPhases | component.listedPhases) & Component::Bit(phase)) != 0) continue;
    component.listedPhases |= Component::Bit(phase);
    StageOf(phase).components.push_back(&component);
  }
}

void Scene::RunFrame() {
  AdvanceTime();
  RunPhase(Phase::Input);
  Dispatcher::Pump();
  RunPhase(Phase::EarlyUpdate);
  // Catches up in whole fixed steps and leaves the rest for later frames: with `now` 2.5 steps
  // ahead, two run and half a step remains. The tick keeps a rounding error from putting off a
  // step that is due.
  while (fixedNow + Time::kFixedDelta <= now + kTickSeconds) {
    fixedNow += Time::kFixedDelta;
    RunPhase(Phase::FixedUpdate);
  }
  RunPhase(Phase::Update);
  timedWaits.Resume(now);
  for (const Phase phase : {Phase::PreLateUpdate, Phase::LateUpdate, Phase::AfterLateUpdate, Phase::BeforeRender,
                            Phase::Render, Phase::EndOfFrame}) {
    RunPhase(phase);
  }
  FreeDestroyed();
}

void Scene::AdvanceTime() {
  const Instant frameAt = Clock::Now();
  const double elapsed = lastFrameAt ? ToSeconds(frameAt - *lastFrameAt) : Time::kFixedDelta;
  lastFrameAt = frameAt;
  // The first frame counts as one fixed step. After a long stall the excess time is dropped, which
  // also bounds the fixed steps run to catch up. The lower bound moves time on even if the clock
  // stood still.
  const double step = std::clamp<double>(elapsed, 2 * kTickSeconds, Time::kLongestDelta);
  now += step;
  delta = static_cast<float>(step);
  ++frameCount;
}

void Scene::RunPhase(Phase phase) {
  StartPending();
  if (phase == Phase::FixedUpdate) UpdateComponents(phase, &Component::FixedUpdate);
  if (phase == Phase::Update) UpdateComponents(phase, &Component::Update);
  if (phase == Phase::LateUpdate) UpdateComponents(phase, &Component::LateUpdate);
  if (phase == Phase::BeforeRender) UpdateComponents(phase, &Component::BeforeRender);
  Stage& stage = StageOf(phase);
  stage.callbacks.SendGuarded([](const std::exception_ptr& failure) { kLog.Error(failure, "Frame callback failed!"); });
  stage.waiting.Resume();
}

void Scene::UpdateComponents(Phase phase, void (Component::*notice)()) {
  // Those listed meanwhile have their first turn in the next frame. Those that do not run, or skip the phase, when it
  // ends leave the list; whether any does is seen in the same pass, while the memory is at hand, unless some component
  // started or stopped running meanwhile.
  std::vector<Component*>& listed = StageOf(phase).components;
  const std::uint16_t bit = Component::Bit(phase);
  const std::uint64_t changesBefore = runningChanges;
  bool anyLeaves = false;
  // The count is taken once and the list is read by index, since a notice may append to it and
  // move its storage.
  for (std::size_t i = 0, count = listed.size(); i < count; ++i) {
    if (i + kComponentsAhead < count) __builtin_prefetch(listed[i + kComponentsAhead]);
    Component* component = listed[i];
    if (component->running) component->Notify(notice);
    anyLeaves = anyLeaves || !component->running || (component->skippedPhases & bit) != 0;
  }
  // The flag alone is not enough: if the fourth component stops the first, the first was already
  // seen running, and only the changed counter brings on the sweep.
  if (!anyLeaves && runningChanges == changesBefore) return;
  std::erase_if(listed, [bit](Component* component) {
    const bool leaves = !component->running || (component->skippedPhases & bit) != 0;
    // Clearing the bit lets Enlist add the component again later.
    if (leaves) component->listedPhases &= ~bit;
    return leaves;
  });
}

void Scene::FreeDestroyed() {
  // A destructor may destroy more.
  while (!doomedComponents.empty() || !doomedObjects.empty()) {
    for (std::size_t i = 0; i < doomedComponents.size(); ++i) {
      if (doomedComponents[i]->created) doomedComponents[i]->Notify(&Component::OnDestroyed);
    }
    // Must come before anything is freed, since it reads each component's life and the lists would
    // otherwise keep dangling pointers.
    ForgetDestroyed();

    // Everything leaves the tree before the first destructor runs, so none of them finds it half taken apart.
    std::vector<std::unique_ptr<Component>> components;
    for (Component* component : std::exchange(doomedComponents, {})) {
      auto& siblings = component->owner->components;
      const auto place = std::ranges::find(siblings, component, &std::unique_ptr<Component>::get);
      components.push_back(std::move(*place));
      siblings.erase(place);
    }
    std::vector<std::unique_ptr<Object>> objects;
    for (const Ref<Object>& object : std::exchange(doomedObjects, {})) {
      // An object whose parent is destroyed too is freed along with that parent. If A and its
      // child B are both doomed, only A is detached.
      if (!object->Parent()->IsDestroyed()) objects.push_back(object->Detach());
    }
    // Frees the components while their owners still exist. Without this line `objects`, declared
    // later, would be destroyed first.
    components.clear();
  }
}

void Scene::ForgetDestroyed() {
  const auto isDestroyed = [](const Component* component) { return component->IsDestroyed(); };
  std::erase_if(uncreated, isDestroyed);
  std::erase_if(unstarted, isDestroyed);
  for (Stage& stage : stages) std::erase_if(stage.components, isDestroyed);
}

void Scene::SetPaused(bool value) {
  if (std::exchange(paused, value) == value) return;
  for (Component* component : root->ComponentsInTree()) {
    if (!component->created || component->IsDestroyed()) continue;
    // Caught for each component, so that one failure does not keep the notice from the rest.
    try {
      component->OnPause(value);
    } catch (...) {
      component->LogFailure();
    }
  }
}

void Scene::Shutdown() {
  // Set before the first notice, so IsQuitting already holds during OnQuit, and the destructor's
  // call after an earlier Shutdown does nothing.
  if (std::exchange(quitting, true)) return;
  for (Component* component : root->ComponentsInTree()) {
    if (component->created && !component->IsDestroyed()) component->Notify(&Component::OnQuit);
  }
  // Until nothing is left: a notice may add objects.
  while (root->ChildCount() > 0 || !root->components.empty()) {
    for (std::size_t i = root->ChildCount(); i-- > 0;) {
      if (i < root->ChildCount()) root->Child(i).Destroy();
    }
    for (Component* component : root->ComponentsInTree()) component->Destroy();
    FreeDestroyed();
  }
}

double Time::Now() { return Scene::Current().now; }
float Time::Delta() { return Scene::Current().delta; }

// The share of a remaining distance to cover this frame, so that the pace does not depend on the
// frame rate: with `seconds` at 0.1, one frame of 0.1 s or two of 0.05 s both leave about 37%.
float Time::EasedShare(float seconds) { return seconds > 0 ? 1 - std::exp(-Delta() / seconds) : 1; }
std::uint64_t Time::FrameCount() { return Scene::Current().frameCount; }

WaitList::Waiter NextFrame() { return WaitSeconds(0); }

WaitList::Waiter WaitSeconds(double seconds) {
  Scene& scene = Scene::Current();
  // A wait of 0.5 s is due at `now` + 0.499999, so rounding does not cost it a frame. A wait of 0
  // is due one tick from now, which the next frame passes, as it moves on by at least two.
  return scene.timedWaits.Wait(scene.now + std::max(kTickSeconds, seconds - kTickSeconds));
}

WaitList::Waiter WaitFor(Phase phase) { return Scene::Current().StageOf(phase).waiting.Wait(); }

// Tests at once and then once a frame. The condition is taken by value because it must live on in
// the coroutine across its waits.
Task<> WaitUntil(std::function<bool()> condition) {
  while (!condition()) co_await NextFrame();
}

}  // namespace Corvendale::Engine
