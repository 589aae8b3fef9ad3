/*
 * Gives the scene its main camera, made on first use, and converts between world points, viewport
 * points and rays. Both directions go through Projection, so a change to it carries over to each.
 */
#include "engine/render/camera.h"

#include <glm/gtc/matrix_transform.hpp>

#include "engine/render/viewpoint.h"
#include "engine/scene/scene.h"

namespace Corvendale::Engine {

Camera& Camera::Main() {
  // A reference into the scene's own list, so the assignment below is remembered there. Once that
  // camera is destroyed the Ref is empty, and the next call sets up another.
  Ref<Camera>& main = Scene::Current().System<CameraList>().main;
  if (!main) {
    main = Head().GetOrAdd<Camera>();
    main->layers = main->layers.Without(Layers::HideOnMainCamera);
  }
  return *main;
}

void Camera::OnCreated() { Scene::Current().System<CameraList>().all.emplace_back(*this); }

Mat4 Camera::WorldToCamera() const { return WorldToPose(Owner().WorldPose()); }

Mat4 Camera::Projection() const {
  if (!orthographicHalfHeight) return FieldOfView::Centred(fieldOfViewDeg, Aspect()).Projection(nearClip, farClip);
  const Vec2 half = Vec2(Aspect(), 1) * *orthographicHalfHeight;
  return glm::orthoLH_NO(-half.x, half.x, -half.y, half.y, nearClip, farClip);
}

Vec3 Camera::WorldToViewport(const Vec3& point) const {
  const Vec4 ahead = WorldToCamera() * Vec4(point, 1);
  const Vec4 clip = Projection() * ahead;
  // The third part is the distance ahead of the camera, not a clip depth; a negative one means the
  // point lies behind.
  return {clip.w != 0 ? Vec2(clip) / clip.w / 2.0F + 0.5F : Vec2(0), ahead.z};
}

Ray Camera::ViewportToRay(const Vec2& viewport) const {
  const Mat4 projection = Projection();
  // Undoes the projection's scale. In perspective this is the offset at one metre ahead; in an
  // orthographic view it is metres from the axis, so a half height of 5 puts viewport y = 1 at 5.
  const Vec3 across((viewport * 2.0F - 1.0F) / Vec2(projection[0][0], projection[1][1]), 0);
  const Pose pose = Owner().WorldPose();
  if (orthographicHalfHeight) return {pose.position + pose.rotation * across, pose.Forward()};
  return {pose.position, pose.rotation * Normalized(across + kForward)};
}

void Camera::SetPassActive(std::string_view name, bool active) {
  for (RenderPass& pass : passes) {
    // Goes on after a match, so passes that share a name switch together.
    if (pass.name == name) pass.active = active;
  }
}

bool Camera::IsPassActive(std::string_view name) const {
  return std::ranges::any_of(passes, [&](const RenderPass& pass) { return pass.active && pass.name == name; });
}

}  // namespace Corvendale::Engine
