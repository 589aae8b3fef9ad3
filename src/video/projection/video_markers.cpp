/*
 * Carries positions between the world and the video picture in both directions. Marker events fill
 * a collection that is projected through the projector camera every frame and shown with pooled
 * objects on the display. The other way, a pinch on the video becomes a touch event with its uv,
 * and the frustum component casts a ray through that uv to put a marker on the floor.
 */
#include "video/projection/video_markers.h"

#include <algorithm>
#include <array>
#include <bit>

#include "engine/input/interactable.h"
#include "engine/scene/parallel_job.h"
#include "services/events/calibration_events.h"
#include "services/events/marker_events.h"
#include "services/events/video_events.h"

namespace Corvendale::Video {

using namespace Engine;

namespace {

constexpr std::size_t kMarkersPerBatch = 64;

}  // namespace

void MarkerProjectorManager::OnCreated() {
  listeners.OnEvent<HeightAdjustedMarkerSetEvent>([this](const HeightAdjustedMarkerSetEvent& event) {
    // An update is a removal and an append, so an id is held once and a changed marker moves to
    // the end.
    std::erase_if(worldMarkerCollection, [&event](const auto& marker) { return marker.first == event.Id; });
    if (event.MarkerSetType != MarkerSetType::Delete) worldMarkerCollection.emplace_back(event.Id, event.Position);
  });
}

void MarkerProjectorManager::EnsureCapacity(std::size_t needed) {
  if (inWorld.size() >= needed) return;
  // Nine markers make room for 16. The old contents are overwritten, which is fine because Update
  // fills the entries it uses afterwards.
  const std::size_t capacity = std::bit_ceil(std::max(needed, kLeastCapacity));
  inWorld.assign(capacity, kZero);
  uvs.assign(capacity, Vec2(0));
  visible.assign(capacity, 0);
}

void MarkerProjectorManager::Update() {
  const std::size_t count = worldMarkerCollection.size();
  if (!projector || !display || count == 0) return HideFrom(0);
  EnsureCapacity(count);
  for (std::size_t i = 0; i < count; ++i) inWorld[i] = worldMarkerCollection[i].second;

  // On the job workers, a batch of markers at a time.
  const Mat4 viewProjection = projector->ViewProjection();
  ParallelFor(count, kMarkersPerBatch, [&](std::size_t begin, std::size_t end) {
    for (std::size_t i = begin; i < end; ++i) {
      const Vec4 clip = viewProjection * Vec4(inWorld[i], 1);
      // Points at or behind the camera plane must go before the division, which would mirror them
      // into view. The negated test also catches a NaN.
      if (!(clip.w > 0)) {
        visible[i] = 0;
        uvs[i] = Vec2(-1);
        continue;
      }
      const Vec2 device = Vec2(clip) / clip.w;
      visible[i] = std::abs(device.x) <= 1 && std::abs(device.y) <= 1 ? 1 : 0;
      // From -1..1 to 0..1: clip x 2, y -1 and w 4 give device (0.5, -0.25) and uv (0.75, 0.375).
      uvs[i] = device * 0.5F + 0.5F;
    }
  });

  while (pool.size() < count) {
    Object& element = Instantiate(display->Owner(), "Projected marker", markerTemplate);
    element.SetActive(false);
    pool.emplace_back(element);
  }
  for (std::size_t i = 0; i < count; ++i) {
    if (!pool[i]) continue;
    Object& element = *pool[i];
    if (visible[i] == 0) {
      element.SetActive(false);
      continue;
    }
    element.SetActive(true);
    // On a 1.6 by 0.9 display, uv (0.75, 0.375) lies (0.4, -0.1125) from the centre.
    element.SetLocalPosition({display->Centre() + display->size * (uvs[i] - 0.5F), 0});
    element.SetLocalScale(markerSize);
  }
  // Hides what is left over from a frame with more markers.
  HideFrom(count);
}

void MarkerProjectorManager::OnDisabled() {
  inWorld = {};
  uvs = {};
  visible = {};
  // The pool outlives the arrays, and hiding it is otherwise left to Update.
  HideFrom(0);
}

void MarkerProjectorManager::HideFrom(std::size_t first) const {
  for (std::size_t i = first; i < pool.size(); ++i) {
    if (pool[i]) pool[i]->SetActive(false);
  }
}

void VideoTouchHandler::OnCreated() {
  pinches = Owner().GetOrAdd<Interactable>().OnPointerDown.Subscribe([this](const Pointer& pointer) {
    if (!pointer.hit || !videoTexture) return;
    // Whole pixels: uv (0.5, 0.3335) on 1920 by 1080 is pixel (960, 360).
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
  // The first corner comes again at the end to close the outline, since the line renderer does not
  // loop.
  static const std::array<Vec2, 5> kOutline{{{0, 0}, {0, 1}, {1, 1}, {1, 0}, {0, 0}}};
  std::array<Vec3, kOutline.size()> points;
  bool isWhole = true;
  for (std::size_t i = 0; i < kOutline.size(); ++i) {
    const auto point = FloorPointAt(kOutline[i]);
    isWhole = isWhole && point;
    // The zero is only a filler: one missing corner disables the line below.
    points[i] = point.value_or(kZero);
  }
  // The same points keep the line as it was built.
  intersectionLineRenderer->points = points;
  intersectionLineRenderer->SetEnabled(isWhole);
}

std::optional<Vec3> CameraFrustum::FloorPointAt(const Vec2& viewport) const {
  const Ray ray = droneCamera->ViewportToRay(viewport);
  const auto distance = intersectionPlane.Raycast(ray);
  // A hit at zero or a negative distance is not in front of the camera and counts as a miss.
  return distance && *distance > 0 ? std::optional(ray.At(*distance)) : std::nullopt;
}

}  // namespace Corvendale::Video
