/*
 * Turns view mode events into where the user stands, what the camera shows and which controls are
 * offered. ViewModeManager moves the play space for as long as a mode lasts, and sends the opening
 * Normal mode from its Start. CameraModeManager subscribes in OnCreated and answers the same event
 * with the exit button, passthrough, projection passes and a viewpoint event. PassthroughHandler
 * then dims within that choice. The floor fallback and TransformFollower work apart from the
 * modes.
 */
#include "panels/view/view_modes.h"

#include <algorithm>

#include "core/logging/logger.h"
#include "core/settings/platform.h"
#include "engine/render/camera.h"
#include "engine/scene/scene.h"
#include "services/events/calibration_events.h"
#include "services/events/video_events.h"

namespace Corvendale::Panels {

using namespace Engine;

namespace {

const Logger kFloorLog("FloorLevelFallbackHandler");

enum ExitLabel { kExitEfpvLabel, kExitSkyLabel };

constexpr float kDefaultFloorLevelMetres = 0.001F;
constexpr float kPullFadeSeconds = 2;
constexpr float kLargeCanvasScale = 10;

float CanvasScale(ViewMode mode) { return mode == ViewMode::Sky || mode == ViewMode::BigMap ? kLargeCanvasScale : 1; }

// From 0 to 1, without a jump in speed or acceleration at either end.
float SmootherStep(float phase) {
  // Beyond the ends the result holds at 0 or 1. Halfway, t = 0.5 gives 0.125 * (0.5 * -12 + 10) =
  // 0.5.
  const float t = std::clamp(phase, 0.0F, 1.0F);
  return t * t * t * (t * (6 * t - 15) + 10);
}

TrackingMode ViewpointOf(ViewMode mode) {
  switch (mode) {
    case ViewMode::EFPV:
      return TrackingMode::FPV;
    case ViewMode::Sky:
      return TrackingMode::SkyView;
    case ViewMode::BigMap:
      return TrackingMode::BigMap;
    default:
      return TrackingMode::Default;
  }
}

// Passthrough and background change together, because PassthroughHandler takes a sky box
// background as the sign of a virtual view.
void SetPassthrough(bool isOn) {
  Camera& camera = Camera::Main();
  camera.passthrough = isOn;
  camera.background = isOn ? Background::Color : Background::SkyBox;
  if (isOn) camera.backgroundColor.a = 0;
}

}  // namespace

void ViewModeManager::Start() {
  // The EFPV view goes to the drone, and the Sky view after a far one, before anything looks at where things are seen
  // late in the frame: the HUD's corners, which give way to the waypoints in the world behind them, and the signs in
  // the world that give way to the belt and the video's screen, would otherwise look from where the view stood the
  // frame before, and a waypoint that the drone's flight brings behind one would be drawn under it.
  listeners += Engine::Scene::Current().On(Engine::Phase::PreLateUpdate, [this] {
    if (FollowsBeforeLateWork()) Follow();
  });
  listeners.OnEvent<ViewModeChangeEvent>(
      [this](const ViewModeChangeEvent& event) { OnViewModeChange(event.ViewMode); });
  OnVisibility(VisibilityTarget::BigMapMode, [this](bool isVisible) {
    // Until isInitialised is set below, visibility reports are ignored, so that none sends a mode
    // ahead of the opening Normal.
    if (isInitialised) Services::Send(ViewModeChangeEvent(isVisible ? ViewMode::BigMap : ViewMode::Normal));
  });
  isInitialised = true;
  Services::Send(ViewModeChangeEvent(ViewMode::Normal));
}

void ViewModeManager::OnViewModeChange(ViewMode mode) {
  const ViewMode before = std::exchange(currentViewMode, mode);
  // Applies only the ratio of the two modes' scales, which keeps whatever size the canvas had
  // otherwise: Normal to Sky multiplies by 10, Sky to BigMap by 1, and BigMap to Normal by a
  // tenth.
  if (videoCanvas) videoCanvas->SetLocalScale(videoCanvas->LocalScale() * CanvasScale(mode) / CanvasScale(before));
  if (!beltGUI) return;
  if (beltGUI->Parent() != trackingSpace.Get()) beltGUI->SetParent(*trackingSpace);
  beltGUI->SetLocalPosition(kZero);
}

bool ViewModeManager::FollowsBeforeLateWork() const {
  return currentViewMode == ViewMode::EFPV || currentViewMode == ViewMode::Sky;
}

void ViewModeManager::BeforeRender() {
  // Takes the modes that the PreLateUpdate listener leaves out; the two conditions must stay
  // opposites, or a mode would be followed twice or not at all.
  if (!FollowsBeforeLateWork()) Follow();
}

void ViewModeManager::Follow() {
  if (!centerEye || !playSpace) return;
  // Stays zero for the modes without a target, which brings the play space back to its parent's
  // origin after EFPV or Sky.
  Vec3 position = kZero;
  // The eye's own offset is taken off, so that the eye and not the play space's origin meets the
  // drone: with the drone at x = 10 and the eye at x = 1, the play space goes to 9.
  if (currentViewMode == ViewMode::EFPV) position = followTarget->LocalPosition() - centerEye->LocalPosition();
  if (currentViewMode == ViewMode::Sky) position = SkyPosition();
  if (position != playSpace->LocalPosition()) playSpace->SetLocalPosition(position);
}

Vec3 ViewModeManager::SkyPosition() {
  const Vec3 position = centerEye->LocalPosition() + followTargetSky->LocalPosition();
  // Height is left out, so a drone straight below counts as no distance away.
  const Vec3 toDrone = WithY(followTarget->LocalPosition() - position, 0);
  const float excess = Length(toDrone) - maxUserToDroneDistance;
  if (excess <= 0) return position;
  smoothTimer += Time::Delta();
  // With the drone 260 m away and a limit of 200 m, the excess is 60 m; one second into the
  // two-second fade, half of it, 30 m, is added towards the drone. Once the timer has passed two
  // seconds the whole excess is added at once, and the drone stays at the limit.
  return position + Normalized(toDrone) * excess * SmootherStep(smoothTimer / kPullFadeSeconds);
}

void CameraModeManager::OnCreated() {
  listeners.OnEvent<VideoProjectionToggleEvent>([this](const VideoProjectionToggleEvent& event) {
    projectionMode = event.Enable ? ProjectionMode::FrustumProjectionVideo : ProjectionMode::FrustumProjectionDark;
    SetProjectionPasses(true);
  });
  listeners.OnEvent<ViewModeChangeEvent>(
      [this](const ViewModeChangeEvent& event) { OnViewModeChange(event.ViewMode); });
  // Leaving goes through the same event as any other change of mode, so both managers follow it.
  OnClick(exitViewModeBtn, [] {
    Services::Send(ViewModeChangeEvent(ViewMode::Normal));
    Services::Send(VirtualHandsVisibilityEvent(false));
  });
}

void CameraModeManager::OnViewModeChange(ViewMode mode) {
  const bool isVirtual = mode == ViewMode::EFPV || mode == ViewMode::Sky;
  // The label is left alone in the other modes, where the button is hidden.
  if (isVirtual) exitViewModeBtn.SetText(mode == ViewMode::Sky ? kExitSkyLabel : kExitEfpvLabel);
  exitViewModeBtn.SetVisibility(isVirtual);
  Services::Send(ViewpointToggleEvent(ViewpointOf(mode)));
  SendVisibility(VisibilityTarget::ToggleMapPanel, !isVirtual);
  SetPassthrough(!isVirtual);
  SetProjectionPasses(mode == ViewMode::Sky);
}

void CameraModeManager::SetProjectionPasses(bool areOn) const {
  // Visits every projection mode, so that the pass chosen before goes off as the new one comes on;
  // with areOn false all of them go off.
  for (const ProjectionMode mode : EnumValues<ProjectionMode>()) {
    Camera::Main().SetPassActive(EnumName(mode), areOn && mode == projectionMode);
  }
}

void PassthroughHandler::OnCreated() {
  listeners.OnEvent<PassthroughDimmingEvent>([](const PassthroughDimmingEvent& event) {
    Camera& camera = Camera::Main();
    // A dimming of 0.3 leaves an opacity of 0.7; from 1 upwards passthrough is switched off
    // altogether.
    camera.passthroughOpacity = 1 - event.Dimming;
    // The views with a sky of their own stay virtual.
    camera.passthrough = event.Dimming < 1 && camera.background != Background::SkyBox;
  });
}

void FloorLevelFallbackHandler::Start() {
  if (!PlatformTools::BehavesAs(Platform::Quest)) return;
  kFloorLog.Info("Sending default floor level due to Spatial Mesh not yet working on Quest platform");
  Services::Send(FloorLevelEvent(kDefaultFloorLevelMetres));
}

void TransformFollower::FollowIn(UpdateMode phase) const {
  // All four engine callbacks lead here, and only the chosen phase gets through.
  if (phase != updateMode) return;
  if (followRotation && rotationTarget) {
    // A flag that is off multiplies its angle by zero, so that axis keeps just the offset: with
    // only Y followed, (10, 90, 5) becomes (0, 90, 0) plus the offset.
    const Vec3 followedAxes(followXRotation, followYRotation, followZRotation);
    Owner().SetRotation(Euler(EulerAngles(rotationTarget->Rotation()) * followedAxes + rotationOffset));
  }
  if (followPosition && positionTarget) Owner().SetPosition(positionTarget->Position());
}

}  // namespace Corvendale::Panels
