/*
 * Builds projection matrices and tests spheres against the planes of each view. The Viewpoint
 * constructor takes planes and pixel size from the view-projection matrices; Sees and SeesWhole
 * then differ only in the sign of the radius they hand to AnyViewHolds. Without views both return
 * false.
 */
#include "engine/render/viewpoint.h"

#include <glm/gtc/matrix_transform.hpp>

namespace Corvendale::Engine {

FieldOfView FieldOfView::Centred(float verticalDeg, float aspect) {
  // The clamp keeps the half angle below 90 degrees, where the tangent is unbounded. 90 degrees at
  // aspect 1.5 gives up = 1 and right = 1.5.
  const float up = std::tan(std::clamp(verticalDeg, 0.01F, 179.0F) * kDegToRad / 2);
  return {-up * aspect, up * aspect, -up, up};
}

Mat4 FieldOfView::Projection(float nearClip, float farClip) const {
  const float depth = farClip - nearClip;
  // The last row copies z into w, so the view looks along +z. With clips at 1 and 3, z = 1 maps to
  // depth -1 and z = 3 to 1.
  return {Vec4(2 / (right - left), 0, 0, 0), Vec4(0, 2 / (up - down), 0, 0),
          Vec4((right + left) / (left - right), (up + down) / (down - up), (farClip + nearClip) / depth, 1),
          Vec4(0, 0, -2 * farClip * nearClip / depth, 0)};
}

Mat4 WorldToPose(const Pose& pose) { return glm::translate(glm::mat4_cast(Inverse(pose.rotation)), -pose.position); }

Viewpoint::Viewpoint(const Vec3& eye, std::span<const Mat4> viewProjections, int heightPixels) : eye(eye) {
  for (const Mat4& viewProjection : viewProjections) {
    const Mat4 rows = glm::transpose(viewProjection);
    Frustum& frustum = frusta.at(viewCount++);
    constexpr std::size_t kLanes = sizeof(Lanes) / sizeof(float);
    for (std::size_t i = 0; i < Frustum::kGroups * kLanes; ++i) {
      // Eight lanes hold six planes: i = 6 and 7 wrap to planes 0 and 1.
      const std::size_t p = i % Frustum::kPlanes;
      Vec4 plane = p % 2 == 0 ? rows[3] + rows[p / 2] : rows[3] - rows[p / 2];
      plane /= std::max(Length(plane), std::numeric_limits<float>::min());
      frustum.x[i / kLanes][i % kLanes] = plane.x;
      frustum.y[i / kLanes][i % kLanes] = plane.y;
      frustum.z[i / kLanes][i % kLanes] = plane.z;
      frustum.w[i / kLanes][i % kLanes] = plane.w;
    }
    isPerspective = Vec3(rows[3]) != kZero;
    // Removing the part along the view direction leaves the vertical scale, even off centre. At 90
    // degrees and 1000 pixels this is 0.002. The last view's value stays.
    pixelSize = 2 / (Length(ProjectOnPlane(rows[1], rows[2])) * heightPixels);
  }
}

bool Viewpoint::Sees(const Vec3& centre, float radius) const { return AnyViewHolds(centre, -radius); }

bool Viewpoint::SeesWhole(const Vec3& centre, float radius) const { return AnyViewHolds(centre, radius); }

bool Viewpoint::AnyViewHolds(const Vec3& centre, float inside) const {
  for (std::size_t view = 0; view < viewCount; ++view) {
    const Frustum& frustum = frusta[view];
    // All lanes set where a plane holds, none where it fails.
    const auto holds = [&](std::size_t group) {
      return frustum.x[group] * centre.x + frustum.y[group] * centre.y + frustum.z[group] * centre.z +
                 frustum.w[group] >=
             inside;
    };
    const auto all = holds(0) & holds(1);
    if ((all[0] & all[1] & all[2] & all[3]) != 0) return true;
  }
  return false;
}

}  // namespace Corvendale::Engine
