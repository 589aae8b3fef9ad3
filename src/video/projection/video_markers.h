#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "core/records/uuid.h"
#include "engine/render/camera.h"
#include "engine/render/renderers.h"
#include "services/listeners.h"

// Between the video's picture and the world: markers one way, touches the other.

namespace Corvendale::Video {

// Draws the world markers over the video, where the projector sees them.
class MarkerProjectorManager : public Engine::Component {
 public:
  Engine::Ref<Engine::Camera> projector;
  Engine::Ref<Engine::Image> display;  // the markers become its children
  float markerSize = 0.05F;
  Engine::Template markerTemplate;

 private:
  void OnCreated() override;
  void OnEnabled() override { EnsureCapacity(kLeastCapacity); }
  void Update() override;
  void OnDisabled() override;
  void HideFrom(std::size_t first) const;
  // Makes room in the arrays for `needed` markers: a power of two, at least kLeastCapacity.
  void EnsureCapacity(std::size_t needed);

  static constexpr std::size_t kLeastCapacity = 8;

  std::vector<std::pair<Guid, Engine::Vec3>> worldMarkerCollection;
  // Of the markers of this frame, in the order of the collection: where they are, where they fall on the video, and
  // whether they fall on it at all. Kept while the component is enabled; only the first entries are used.
  std::vector<Engine::Vec3> inWorld;
  std::vector<Engine::Vec2> uvs;
  std::vector<std::uint8_t> visible;
  std::vector<Engine::Ref<Engine::Object>> pool;  // only grows; element i shows marker i
  Listeners listeners;
};

// Sends a VideoTouchEvent when the user pinches the collider on its object.
class VideoTouchHandler : public Engine::Component {
 public:
  Engine::TexturePtr videoTexture;  // without one, there is nothing to touch

 private:
  void OnCreated() override;

  Subscription pinches;
};

// Outlines the drone camera's footprint on the floor, and leaves a marker there for every touch of the video.
class CameraFrustum : public Engine::Component {
 public:
  Engine::Ref<Engine::Camera> droneCamera;
  Engine::Ref<Engine::LineRenderer> intersectionLineRenderer;  // hidden while a corner misses the floor
  Engine::Template markerTemplate;

 private:
  void Start() override;
  void Update() override;
  std::optional<Engine::Vec3> FloorPointAt(const Engine::Vec2& viewport) const;

  Engine::Plane intersectionPlane;
  Listeners listeners;
};

}  // namespace Corvendale::Video
