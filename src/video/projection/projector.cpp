/*
 * Steers a scene camera after the drone's telemetry, sets how often it draws, and passes its view
 * on to shaders. Event handlers registered at start only store targets and offsets, which the
 * per-frame methods then apply to the objects. Zoom events change the camera itself, so the catch
 * plane, which reads the projection, and the shader values, sent after a render, both follow
 * without knowing of each other.
 */
#include "video/projection/projector.h"

#include "core/records/telemetry_values.h"
#include "core/tools/number_format.h"
#include "services/events/drone_events.h"

namespace Corvendale::Video {

using namespace Engine;

namespace {

constexpr float kNarrowestViewDeg = 1;
constexpr float kWidestViewDeg = 179;
constexpr float kLowestFrameRate = 0.1F;
constexpr float kThinnestPlaneMetres = 1e-6F;

}  // namespace

void SetFieldOfView(Camera& camera, float degrees) {
  camera.fieldOfViewDeg = std::clamp(degrees, kNarrowestViewDeg, kWidestViewDeg);
}

void CameraGimbalFollower::Start() {
  // Read once, here: while it is off, no listener below is registered, the one for manual
  // adjustments included.
  if (!followTelemetry) return;
  listeners.OnTelemetry<DroneAttitude>([this](const DroneAttitude& attitude) {
    targetYaw = static_cast<float>(attitude.Value.Yaw) + gimbalYawOffset;
    if (worldMap) worldYaw = EulerAngles(worldMap->Rotation()).y;
  });
  listeners.OnTelemetry<GimbalAttitude>([this](const GimbalAttitude& attitude) {
    targetPitch = static_cast<float>(attitude.Value.Pitch) + gimbalPitchOffset;
    targetRoll = static_cast<float>(attitude.Value.Roll);
  });
  if (!listenGimbalAdjustment) return;
  listeners.OnEvent<GimbalAdjustmentEvent>([this](const GimbalAdjustmentEvent& event) {
    if (event.Type == GimbalAdjustmentType::Yaw) gimbalYawOffset += event.Value;
    if (event.Type == GimbalAdjustmentType::Pitch) gimbalPitchOffset += event.Value;
  });
}

void CameraGimbalFollower::Update() {
  if (followTelemetryRotation) {
    // Each frame covers a fixed share of what is left: at 0.1, a turn of 10 degrees has about 9
    // left after one frame and 8.1 after two. A map heading of 20 and a drone yaw of 90 aim at
    // 110.
    Owner().SetRotation(Lerp(Owner().Rotation(), Euler(-targetPitch, worldYaw + targetYaw, targetRoll), lerpFactor));
  } else if (rotationTarget) {
    Owner().SetRotation(rotationTarget->Rotation());
  }
  if (followDronePosition && followTarget) Owner().SetPosition(followTarget->Position());
}

void DronePositionFollower::Start() {
  listeners.OnEvent<DroneSmoothedPositionEvent>([this](const DroneSmoothedPositionEvent& event) {
    const auto& focus = Services::CurrentEventValue<IndicatorFocusEvent>();
    if (!focus.HasValue || focus.Id == event.Id || event.Id == Uuid{}) Owner().SetPosition(event.Position);
  });
}

// The lower bound keeps the division in RenderAtFixedRate finite; at 0.1 the wait is 10 seconds.
void FixedFrameRateCamera::SetTargetFrameRate(float fps) { targetFrameRate = std::max(fps, kLowestFrameRate); }

void FixedFrameRateCamera::SetUseFixedFrameRate(bool enable) {
  // An inactive component only stores the flag, for OnEnabled to read later. An active one stops
  // and starts again, so that the camera's own drawing and the routine swap over together.
  if (std::exchange(useFixedFrameRate, enable) == enable || !IsActiveAndEnabled()) return;
  OnDisabled();
  OnEnabled();
}

void FixedFrameRateCamera::OnEnabled() {
  cam = Owner().GetOrAdd<Camera>();
  cam->SetEnabled(!useFixedFrameRate);
  if (useFixedFrameRate) rendering.Start(RenderAtFixedRate());
}

void FixedFrameRateCamera::OnDisabled() {
  rendering.Stop();
  if (cam) cam->SetEnabled(true);
}

Task<> FixedFrameRateCamera::RenderAtFixedRate() {
  for (;;) {
    // The rate is read anew on each turn, so a new one counts once the current wait is over.
    co_await WaitSeconds(1 / targetFrameRate);
    if (!isWanted || isWanted()) cam->Render();
  }
}

void GimbalAdjustmentText::Start() {
  listeners.OnEvent<GimbalAdjustmentEvent>([this](const GimbalAdjustmentEvent& event) {
    if (event.Type == adjustmentType) text->Set(FormatNumber(currentValue += event.Value, "F2"));
  });
}

void ProjectorCatchPlane::LateUpdate() {
  if (!projectorCamera) return;
  const Mat4 projection = projectorCamera->Projection();
  // The diagonal entries are the inverse of the half extents at distance 1. With a vertical view
  // of 90 degrees, entry [1][1] is 1, so at distance 1000 the plane is 2000 high.
  const Vec2 size = 2 * distance / Vec2(projection[0][0], projection[1][1]);
  if (std::min(size.x, size.y) < kThinnestPlaneMetres) return;
  const Pose eye = projectorCamera->Owner().WorldPose();
  Owner().SetWorldPose({eye.position + eye.Forward() * distance, eye.rotation});
  Owner().SetLocalScale({size, 1});
}

void ProjectorDepthBinder::OnCreated() {
  listeners.OnEvent<GimbalAdjustmentEvent>([this](const GimbalAdjustmentEvent& event) {
    // Half of the value is applied: 60 degrees and an event of 10 give 65.
    if (event.Type == GimbalAdjustmentType::FOV)
      SetFieldOfView(*projectorCam, projectorCam->fieldOfViewDeg + event.Value / 2);
  });
}

void ProjectorDepthBinder::OnEnabled() {
  rendered = projectorCam->afterRender.Subscribe([this] { Publish(); });
}

void ProjectorDepthBinder::Publish() const {
  const Camera& camera = *projectorCam;
  if (!camera.target) return;
  const float range = camera.farClip / camera.nearClip;
  const Vec2 size(camera.target->Width(), camera.target->Height());
  ShaderValues& values = GlobalShaderValues();
  values.Set("_ProjectorVP", camera.ViewProjection());
  values.Set("_ProjectorV", camera.WorldToCamera());
  values.Set("_ProjectorDirWS", camera.Owner().Forward());
  // Near 0.1 and far 100 give (-999, 1000, 0.1, 100).
  values.Set("_ProjectorZBufferParams", ShaderValues::Value(Vec4(1 - range, range, camera.nearClip, camera.farClip)));
  values.Set("_ProjectorDepthTex", camera.target->DepthTexture());
  values.Set("_ProjectorDepthTex_TexelSize", ShaderValues::Value(Vec4(1.0F / size, size)));
}

}  // namespace Corvendale::Video
