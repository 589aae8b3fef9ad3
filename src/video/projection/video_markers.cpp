#include "video/projection/video_markers.h"

#include <array>

#include "engine/input/interactable.h"
#include "services/events/calibration_events.h"
#include "services/events/marker_events.h"
#include "services/events/video_events.h"

namespace Corvendale::Video {

using namespace Engine;

void MarkerProjectorManager::OnCreated() {
  listeners.OnEvent<HeightAdjustedMarkerSetEvent>([this](const HeightAdjustedMarkerSetEvent& event) {
    std::erase_if(worldMarkerCollection, [&event](const auto& marker) { return marker.first == event.Id; });
    if (event.MarkerSetType != MarkerSetType::Delete) worldMarkerCollection.emplace_back(event.Id, event.Position);
  });
}

void MarkerProjectorManager::Update() {
  if (!projector || !display || worldMarkerCollection.empty()) return HideFrom(0);
  const Mat4 viewProjection = projector->ViewProjection();
  std::size_t shown = 0;
  for (const auto& [id, position] : worldMarkerCollection) {
    const Vec4 clip = viewProjection * Vec4(position, 1);
    if (!(clip.w > 0 && std::abs(clip.x) <= clip.w && std::abs(clip.y) <= clip.w)) continue;
    if (shown == pool.size()) pool.emplace_back(Instantiate(display->Owner(), "Projected marker", markerTemplate));
    Object& element = *pool[shown++];
    element.SetActive(true);
    element.SetLocalPosition({display->Centre() + display->size * Vec2(clip) / (2 * clip.w), 0});
    element.SetLocalScale(markerSize);
  }
  HideFrom(shown);
}

void MarkerProjectorManager::HideFrom(std::size_t first) const {
  for (std::size_t i = first; i < pool.size(); ++i) {
    if (pool[i]) pool[i]->SetActive(false);
  }
}

void VideoTouchHandler::OnCreated() {
  pinches = Owner().GetOrAdd<Interactable>().OnPointerDown.Subscribe([this](const Pointer& pointer) {
    if (!pointer.hit || !videoTexture) return;
    const Vec2 pixel = glm::trunc(pointer.hit->uv * Vec2(videoTexture->Width(), videoTexture->Height()));
    Services::Send(VideoTouchEvent(pointer.hit->uv, pixel, pointer.hit->point));
  });
}

void CameraFrustum::Start() {
  intersectionLineRenderer->worldSpace = true;
  intersectionLineRenderer->loop = false;
  listeners.OnEvent<FloorLevelEvent>(
      [this](const FloorLevelEvent& event) { intersectionPlane.point = kUp * event.Level; });
  listeners.OnEvent<VideoTouchEvent>([this](const VideoTouchEvent& event) {
    const auto point = FloorPointAt(event.Uv);
    if (point) Instantiate(Owner(), "Touch marker", markerTemplate).SetWorldPose({*point, kIdentity});
  });
}

void CameraFrustum::Update() {
  static const std::array<Vec2, 5> kOutline{{{0, 0}, {0, 1}, {1, 1}, {1, 0}, {0, 0}}};
  std::array<Vec3, kOutline.size()> points;
  bool isWhole = true;
  for (std::size_t i = 0; i < kOutline.size(); ++i) {
    const auto point = FloorPointAt(kOutline[i]);
    isWhole = isWhole && point;
    points[i] = point.value_or(kZero);
  }
  // The same points keep the line as it was built.
  intersectionLineRenderer->points = points;
  intersectionLineRenderer->SetEnabled(isWhole);
}

std::optional<Vec3> CameraFrustum::FloorPointAt(const Vec2& viewport) const {
  const Ray ray = droneCamera->ViewportToRay(viewport);
  const auto distance = intersectionPlane.Raycast(ray);
  return distance && *distance > 0 ? std::optional(ray.At(*distance)) : std::nullopt;
}

}  // namespace Corvendale::Video
