#pragma once

#include <array>
#include <optional>

#include "core/geo/location.h"
#include "engine/input/input_state.h"
#include "engine/physics/collider.h"
#include "engine/render/render_node.h"
#include "services/listeners.h"

namespace Corvendale::Panels {

// A right-hand pinch marks the place in the world that the hand points at, directly or through the drone's video; a
// left-hand pinch re-aims and zooms the video. It sits at the drone camera's viewpoint.
//
// A pinch that works a control belongs to that control, and is no concern of this component.
class DisplayPointerManager : public Engine::Component {
 public:
  // The point that lies on `targetQuad` as `worldPoint` does on `sourceQuad`.
  static Engine::Vec3 TransformPoint(const Engine::Vec3& worldPoint, const Engine::Object& sourceQuad,
                                     const Engine::Object& targetQuad);

  bool IsPinchMarkingValid() const;
  void RequestWorldMarker(const Engine::Vec3& position) const;

  Engine::LayerMask maskMap;  // what can be pointed at
  Engine::Template markerTemplate;
  Engine::Ref<Engine::Object> worldRoot;

  // The rest is for pointing through the video.
  bool pointDisplay = false;
  // Its object is a unit quad that the picture fills.
  Engine::Ref<Engine::Collider> displayQuad;
  // The same quad across the drone camera's view.
  Engine::Ref<Engine::Object> frustumQuad;
  // Is put where the middle of that view meets the world.
  Engine::Ref<Engine::Object> crosshairGround;
  Engine::Template videoPointerTemplate;  // has a renderer on its root
  Engine::Material pointingSucceedMaterial;
  Engine::Material pointingFailedMaterial;

 private:
  void OnCreated() override;
  void OnEnabled() override { pinchIsTaken.fill(true); }
  void LateUpdate() override;
  void OnDisabled() override;

  // From the eyes to the hand, while it pinches for this component.
  std::optional<Engine::Vec3> PinchReach(Engine::Handedness hand);
  std::optional<Engine::Vec3> SeenByCameraAt(const Engine::Vec3& onFrustumQuad) const;
  void Point();
  bool PointThroughVideo(const Engine::Ray& ray);
  void StartPointing();
  void MoveMarker(const Engine::Vec3& position);
  void EndPointing();
  void AdjustVideo();
  void EndAdjusting();

  Engine::Ref<Engine::Object> newMarker;  // exists while pointing
  Engine::Ref<Engine::Renderer> videoPointer;
  bool mapPointFound = false;
  Engine::Vec3 pointedLocation{};
  double pinchStartedTime = 0;
  std::optional<Engine::Vec3> adjustmentStartReach;
  std::array<bool, Engine::kBothHands.size()> pinchIsTaken{};
  LocationMercator currentOriginMercator;
  Listeners listeners;
};

}  // namespace Corvendale::Panels
