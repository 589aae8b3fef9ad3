/*
 * Drives a component's life cycle from its flags and its object's state. SetEnabled and Destroy
 * change a flag and leave it to Refresh to work out which notices are due. Notices go through
 * Notify, so an exception is logged and the state already set stands.
 */
#include "engine/scene/component.h"

#include <stdexcept>

#include "core/logging/logger.h"
#include "core/tools/type_name.h"
#include "engine/scene/scene.h"

namespace Corvendale::Engine {

namespace {

const Logger kLog("Scene");

}  // namespace

void Detail::ThrowEmptyRef(const std::type_info& pointerType) {
  throw std::logic_error("Use of an empty reference: " + FullTypeName(pointerType));
}

void Component::SetEnabled(bool value) {
  enabled = value;
  if (created) Refresh();
}

void Component::Destroy() {
  if (IsDestroyed()) return;
  // Must precede Refresh, which then finds that the component may not run and sends OnDisabled if
  // it was running.
  MarkDestroyed();
  Scene::Current().doomedComponents.push_back(this);
  StopAllRoutines();
  ownedTasks.Cancel();
  Refresh();
}

bool Component::MayRunRoutines() const { return !IsDestroyed() && owner->IsActiveInHierarchy(); }

void Component::StartRoutine(Task<> routine) {
  if (MayRunRoutines()) looseRoutines.Start(std::move(routine));
}

void Component::StopAllRoutines() {
  looseRoutines.Cancel();
  for (Routine* routine : namedRoutines) routine->Stop();
}

void Component::StartTask(Task<> task) {
  if (!IsDestroyed()) ownedTasks.Start(std::move(task));
}

void Component::Notify(void (Component::*notice)()) {
  try {
    (this->*notice)();
  } catch (...) {
    LogFailure();
  }
}

void Component::LogFailure() const {
  // Works only inside a catch block, where the current exception is still available.
  kLog.Error(std::current_exception(), "{} on \"{}\" failed!", FullTypeName(typeid(*this)), owner->Name());
}

void Component::Refresh() {
  Scene& scene = Scene::Current();
  if (!created && MayRunRoutines()) {
    if (scene.IsBuilding()) {
      scene.uncreated.push_back(this);  // it has left that list if it was inactive in an earlier frame
      return;
    }
    // Set before the notice, so that a SetEnabled call inside OnCreated already takes effect.
    created = true;
    Notify(&Component::OnCreated);
  }
  // Computed after OnCreated, which may have disabled or destroyed the component.
  const bool shouldRun = created && enabled && MayRunRoutines();
  if (!owner->IsActiveInHierarchy()) StopAllRoutines();
  // Notices come only on a change, so repeated calls do nothing more.
  if (shouldRun == running) return;
  running = shouldRun;
  ++scene.runningChanges;
  if (AsRenderNode() != nullptr) owner->RefreshRunningNodes();
  if (running) scene.Enlist(*this);
  Notify(running ? &Component::OnEnabled : &Component::OnDisabled);
}

void Routine::Start(Task<> routine) {
  // Comes before the check, so the old routine ends even when the new one may not start.
  Stop();
  if (owner.MayRunRoutines()) scope.Start(std::move(routine));
}

}  // namespace Corvendale::Engine
