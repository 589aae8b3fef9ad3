#pragma once

#include <functional>

#include "engine/render/camera.h"
#include "engine/text/text.h"
#include "services/events/video_events.h"
#include "services/listeners.h"

// The projector: a camera in the scene that stands and looks like the drone's own. Angles are in degrees.

namespace Corvendale::Video {

// Keeps it within what a perspective can show.
void SetFieldOfView(Engine::Camera& camera, float degrees);

// Moves and turns its object after the drone and its gimbal.
class CameraGimbalFollower : public Engine::Component {
 public:
  Engine::Ref<Engine::Object> followTarget;
  Engine::Ref<Engine::Object> rotationTarget;  // copied while the telemetry's rotation is not followed
  Engine::Ref<Engine::Object> worldMap;        // its heading is north
  float lerpFactor = 0.1F;                     // of the remaining turn, every frame
  bool followTelemetry = true;
  bool followTelemetryRotation = true;
  bool followDronePosition = true;
  bool listenGimbalAdjustment = true;
  // They take effect with the next attitude.
  float gimbalPitchOffset = 0;
  float gimbalYawOffset = 0;

 private:
  void Start() override;
  void Update() override;

  float targetYaw = 0;
  float targetPitch = 0;
  float targetRoll = 0;
  float worldYaw = 0;
  Listeners listeners;
};

// Stands where the drone's indicator is.
class DronePositionFollower : public Engine::Component {
 private:
  void Start() override;

  Listeners listeners;
};

// Has the camera on its object drawn at a fixed rate instead of in every frame.
class FixedFrameRateCamera : public Engine::Component {
 public:
  std::function<bool()> isWanted;  // optional: while it says no, the turns are skipped

  void SetTargetFrameRate(float fps);
  void SetUseFixedFrameRate(bool enable);

 private:
  void OnEnabled() override;
  void OnDisabled() override;
  Task<> RenderAtFixedRate();

  float targetFrameRate = 30;
  bool useFixedFrameRate = true;
  Engine::Ref<Engine::Camera> cam;
  Engine::Routine rendering{*this};
};

// Shows the sum of all manual adjustments of one kind.
class GimbalAdjustmentText : public Engine::Component {
 public:
  GimbalAdjustmentType adjustmentType = GimbalAdjustmentType::Pitch;
  Engine::Ref<Engine::Text> text;

 private:
  void Start() override;

  float currentValue = 0;
  Listeners listeners;
};

// Places and scales its object so that a unit quad on it fills the projector's view.
class ProjectorCatchPlane : public Engine::Component {
 public:
  Engine::Ref<Engine::Camera> projectorCamera;
  float distance = 1000;

 private:
  void LateUpdate() override;
};

// Gives all shaders the projector's matrices and depth whenever it has been drawn, and lets the user zoom it.
class ProjectorDepthBinder : public Engine::Component {
 public:
  Engine::Ref<Engine::Camera> projectorCam;

 private:
  void OnCreated() override;
  void OnEnabled() override;
  void OnDisabled() override { rendered.Dispose(); }
  void Publish() const;

  Subscription rendered;
  Listeners listeners;
};

}  // namespace Corvendale::Video
