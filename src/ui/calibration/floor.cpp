/*
 * Finds the floor's level during placement, draws a cursor on a level plane, and switches the
 * display of the surroundings. FloorManager scans from the moment the position anchor starts
 * calibrating until a world origin arrives, and publishes the level as it changes. The mesh
 * handler first searches for its observer, then applies requests to it; the observer shows its
 * mesh only while it has observations and the display option is Visible. These parts do not call
 * each other, apart from the handler and its observer.
 */
#include "ui/calibration/floor.h"

#include <cmath>

#include "core/logging/logger.h"
#include "engine/input/input.h"
#include "engine/scene/scene.h"

namespace Corvendale::Ui {

using namespace Engine;

namespace {

const Logger kFloorLog("FloorManager");
const Logger kMeshLog("SpatialMeshObserverHandler");

constexpr float kFloorToleranceMetres = 0.001F;
constexpr double kObserverSearchSeconds = 0.2;
constexpr double kResumeDelaySeconds = 0.1;

}  // namespace

void FloorManager::Start() {
  floorFinder->SetActive(false);
  if (editorFloor) editorFloor->SetActive(false);
  listeners.OnEvent<WorldOriginPositionEvent>([this] { SetScanning(false); });
  listeners.OnEvent<WorldAnchorPositionStatusEvent>([this](const WorldAnchorPositionStatusEvent& status) {
    if (status.State == SubCalibrationStates::Calibrating) SetScanning(true);
  });
}

void FloorManager::SetScanning(bool scanning) {
  kFloorLog.Debug("{} floor scanning", scanning ? "Starting" : "Stopping");
  floorFinder->SetActive(scanning);
  if (!scanning) return floorLevelSender.Stop();
  if (editorFloor) editorFloor->SetActive(false);
  floorLevelSender.Start(SendFloorLevel());
}

Task<> FloorManager::SendFloorLevel() {
  for (;;) {
    // The last level starts at the lowest float, so the first pass sends even a level of 0. It is
    // kept between scans: a later scan that finds the floor within a millimetre of it sends
    // nothing.
    if (const float level = floorFinder->Position().y; std::abs(level - lastSentFloorLevel) > kFloorToleranceMetres) {
      lastSentFloorLevel = level;
      Services::Send(FloorLevelEvent(level));
    }
    co_await NextFrame();
  }
}

void FloorCursor::OnCreated() {
  pinches = Input::Current().OnPointerDown.Subscribe([this](const Pointer& pointer) { hand = pointer.hand; });
}

void FloorCursor::Update() {
  const Input& input = Input::Current();
  const Handedness other = hand == Handedness::Right ? Handedness::Left : Handedness::Right;
  // If neither hand is tracked, this is the other hand's state, and the tracked test below hides
  // the cursor.
  const HandState& state = input.Hand(input.Hand(hand).tracked ? hand : other);
  const std::optional<float> distance = Plane{kUp, Owner().Position()}.Raycast(state.PointerRay());
  // The distance must be tested before it is used: it is empty when the ray does not meet the
  // plane.
  const bool hits = state.tracked && distance && *distance <= reach;
  if (hits) cursor->SetPosition(state.PointerRay().At(*distance));
  cursor->SetActive(hits);
}

void SpatialMeshObserver::Update() {
  mesh->SetActive(hasObservations && displayOption == SpatialMeshDisplayOption::Visible);
  // By whole metres, so that its lines seem to stand still.
  if (mesh->IsActiveSelf()) mesh->SetPosition(WithXZ(mesh->Position(), glm::round(Head().Position())));
}

void SpatialMeshObserverHandler::Start() {
  listeners.OnEvent<SpatialMeshEvent>([this](const SpatialMeshEvent& request) { Apply(request); });
  StartRoutine(FindObserver());
}

Task<> SpatialMeshObserverHandler::FindObserver() {
  // The observer may appear after this component starts, so the search repeats every 0.2 seconds.
  // It gives up only when the object to search is gone or was never set.
  while (spatialAwareness) {
    meshObserver = spatialAwareness->GetInChildren<SpatialMeshObserver>();
    if (meshObserver) co_return kMeshLog.Debug("Found MeshObserver");
    co_await WaitSeconds(kObserverSearchSeconds);
  }
  kMeshLog.Error("Could not get data provider from mixed reality services");
}

void SpatialMeshObserverHandler::Apply(const SpatialMeshEvent& request) {
  // A request that comes before the observer is found is dropped, not kept for later.
  if (!meshObserver) {
    if (request.IsOberving) kMeshLog.Error("Can't start observing because we haven't found a MeshObserver");
    return;
  }
  // The display option takes effect at once, also for a request that stops observing; only the
  // resuming is delayed.
  if (std::exchange(meshObserver->displayOption, request.VisibilityOption) != request.VisibilityOption) {
    kMeshLog.Debug("Changing display option to {}", EnumName(request.VisibilityOption));
  }
  kMeshLog.Debug("{} observing", request.IsOberving ? "Starting" : "Stopping");
  if (request.IsOberving) return delayedResume.Start(ResumeLater());
  // Without this, a start less than 0.1 seconds old would still resume after the stop and bring
  // the observations back.
  delayedResume.Stop();
  meshObserver->ClearObservations();
}

Task<> SpatialMeshObserverHandler::ResumeLater() {
  co_await WaitSeconds(kResumeDelaySeconds);
  // The observer may have been destroyed during the wait.
  if (meshObserver) meshObserver->Resume();
}

}  // namespace Corvendale::Ui
