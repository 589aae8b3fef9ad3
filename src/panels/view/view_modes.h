#pragma once

#include "core/records/enum.h"
#include "panels/event_receiver.h"
#include "services/events/view_events.h"

namespace Corvendale::Panels {

// Carries the user to where the view mode looks from: their own place, the drone, or the sky above the area.
class ViewModeManager final : public EventReceiver {
 public:
  Engine::Ref<Engine::Object> centerEye;
  // These three share a parent.
  Engine::Ref<Engine::Object> playSpace;
  Engine::Ref<Engine::Object> followTarget;  // the drone
  Engine::Ref<Engine::Object> followTargetSky;

  Engine::Ref<Engine::Object> trackingSpace;
  Engine::Ref<Engine::Object> beltGUI;      // is kept at the tracking space's origin
  Engine::Ref<Engine::Object> videoCanvas;  // optional; ten times larger in the sky view and beside the big map
  float maxUserToDroneDistance = 200;       // metres, over the ground

 private:
  void Start() override;
  void BeforeRender() override;
  // Whether the view follows before the frame's late work rather than just before it is drawn: in the views that move
  // with the drone.
  bool FollowsBeforeLateWork() const;
  void Follow();
  void OnViewModeChange(ViewMode mode);
  Engine::Vec3 SkyPosition();

  ViewMode currentViewMode = ViewMode::Normal;
  bool isInitialised = false;
  float smoothTimer = 0;  // seconds that the drone has been too far away, in all
};

// What is drawn where the drone's camera looks; each is also the name of a pass of the main camera.
ORVANE_ENUM(ProjectionMode, FrustumProjectionDark, FrustumProjectionVideo);

// Sets the camera, the map panel and the exit button for each view mode, and announces its viewpoint.
class CameraModeManager final : public EventReceiver {
 private:
  void OnCreated() override;
  void OnViewModeChange(ViewMode mode);
  void SetProjectionPasses(bool areOn) const;

  Ui::ButtonController exitViewModeBtn{
      ButtonTarget::ExitViewModeBtn, true, true, false, {"Exit EFPV", "Exit Sky View"}};
  ProjectionMode projectionMode = ProjectionMode::FrustumProjectionDark;
};

// Dims the real surroundings.
class PassthroughHandler final : public EventReceiver {
 private:
  void OnCreated() override;
};

// Supplies a floor on headsets that cannot find it.
class FloorLevelFallbackHandler final : public Engine::Component {
 private:
  void Start() override;
};

// Gives its object the place, the rotation or both of others.
class TransformFollower final : public Engine::Component {
 public:
  enum class UpdateMode { Update, LateUpdate, FixedUpdate, BeforeRender };

  Engine::Ref<Engine::Object> positionTarget;
  Engine::Ref<Engine::Object> rotationTarget;
  bool followPosition = false;
  bool followRotation = false;
  bool followXRotation = true;
  bool followYRotation = true;
  bool followZRotation = true;
  Engine::Vec3 rotationOffset{0};  // Euler angles, degrees
  UpdateMode updateMode = UpdateMode::Update;

 private:
  void Update() override { FollowIn(UpdateMode::Update); }
  void LateUpdate() override { FollowIn(UpdateMode::LateUpdate); }
  void FixedUpdate() override { FollowIn(UpdateMode::FixedUpdate); }
  void BeforeRender() override { FollowIn(UpdateMode::BeforeRender); }
  void FollowIn(UpdateMode phase) const;
};

}  // namespace Corvendale::Panels
