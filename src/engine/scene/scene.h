#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <typeinfo>
#include <utility>
#include <vector>

#include "core/async/clock.h"
#include "core/async/signal.h"
#include "engine/scene/frame.h"
#include "engine/scene/object.h"

namespace Corvendale::Engine {

// The tree of objects and the frame that drives it. One exists at a time, on the main thread.
class Scene {
 public:
  Scene();
  // Shuts down, if that has not happened yet.
  ~Scene();
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;

  static Scene& Current();
  static bool Exists();

  Object& Root() const { return *root; }
  // The user's head, which the input moves and the main camera sits on.
  Object& Head() const { return *head; }

  // The first active match; else null. These walk the whole tree: look up once and keep a Ref.
  Object* Find(std::string_view name) const;
  Object* FindWithTag(std::string_view tag) const;
  template <class T>
  T* FindComponent() const {
    for (T* found : root->AllInChildren<T>()) {
      if (found->Owner().IsActiveInHierarchy()) return found;
    }
    return nullptr;
  }

  // Runs `build` with all notices held back, then gives OnCreated and OnEnabled in the order of adding.
  void Build(const std::function<void()>& build);

  // Runs every phase once. The frame's length is the time that Clock has moved since the last.
  void RunFrame();
  // Calls back in that phase of every frame. A failure is logged.
  Subscription On(Phase phase, std::function<void()> callback);

  // The scene's one T, such as its physics world: default-constructed at first use, destroyed after all objects.
  template <class T>
  T& System() {
    if (void* found = FindSystem(typeid(T))) return *static_cast<T*>(found);
    auto system = std::make_shared<T>();
    systems.emplace_back(&typeid(T), system);
    return *system;
  }

  void SetPaused(bool value);
  // Asks whoever runs the frames to stop and call Shutdown.
  void RequestQuit() { quitRequested = true; }
  bool IsQuitRequested() const { return quitRequested; }
  // Gives every component OnQuit, then destroys the root's children, the last first.
  void Shutdown();
  bool IsQuitting() const { return quitting; }

 private:
  friend class Component;
  friend class Object;
  friend struct Time;
  friend WaitList::Waiter WaitSeconds(double seconds);
  friend WaitList::Waiter WaitFor(Phase phase);

  struct Stage {
    std::vector<Component*> components;
    Signal<> callbacks;
    WaitList waiting;
  };

  Stage& StageOf(Phase phase) { return stages[static_cast<std::size_t>(phase)]; }
  void* FindSystem(const std::type_info& type) const;
  bool IsBuilding() const { return buildDepth > 0; }
  void Enlist(Component& component);
  void CreatePending(std::size_t from);
  void StartPending();
  void AdvanceTime();
  void RunPhase(Phase phase);
  void UpdateComponents(Phase phase, void (Component::*notice)());
  void FreeDestroyed();
  void ForgetDestroyed();

  std::array<Stage, static_cast<std::size_t>(Phase::EndOfFrame) + 1> stages;
  WaitList timedWaits;
  std::vector<std::pair<const std::type_info*, std::shared_ptr<void>>> systems;
  std::unique_ptr<Object> root;
  Ref<Object> head;

  std::vector<Component*> uncreated;
  std::vector<Component*> unstarted;
  // Counts the components that started or stopped running, so that a phase can tell that none did during it.
  std::uint64_t runningChanges = 0;
  std::vector<Component*> doomedComponents;
  std::vector<Ref<Object>> doomedObjects;
  int buildDepth = 0;

  std::optional<Instant> lastFrameAt;
  double now = 0;
  double fixedNow = 0;
  float delta = Time::kFixedDelta;
  std::uint64_t frameCount = 0;
  bool paused = false;
  bool quitRequested = false;
  bool quitting = false;
};

// The current scene's head.
inline Object& Head() { return Scene::Current().Head(); }
// The real room, in which head and hands are tracked. Moving it carries the user through the scene.
inline Object& PlaySpace() { return *Head().Parent(); }

}  // namespace Corvendale::Engine
