#pragma once

#include <array>
#include <cmath>
#include <span>

#include "engine/math/geometry.h"

namespace Corvendale::Engine {

// The edges of a view, as tangents of their angles from straight ahead.
struct FieldOfView {
  float left = -1;
  float right = 1;
  float down = -1;
  float up = 1;

  static FieldOfView Centred(float verticalDeg, float aspect);
  Mat4 Projection(float nearClip, float farClip) const;
};

Mat4 WorldToPose(const Pose& pose);

// What one or two views that stand close together can see, and how large.
class Viewpoint {
 public:
  static constexpr std::size_t kMostViews = 2;

  Viewpoint() = default;
  Viewpoint(const Vec3& eye, std::span<const Mat4> viewProjections, int heightPixels);

  // Whether any view may see part of the sphere.
  bool Sees(const Vec3& centre, float radius) const;
  // The same, but a sphere with an infinite or NaN coordinate or radius counts as seen: what it holds is left to judge
  // itself.
  bool MaySee(const Vec3& centre, float radius) const {
    // Any such value makes the sum infinite or NaN.
    return !std::isfinite(centre.x + centre.y + centre.z + radius) || Sees(centre, radius);
  }
  // Whether one view sees all of the sphere, which must be finite.
  bool SeesWhole(const Vec3& centre, float radius) const;
  // Metres across one pixel.
  float PixelSizeAt(const Vec3& point) const { return isPerspective ? pixelSize * Distance(point, eye) : pixelSize; }
  // The same at one metre, and less than zero in a view without perspective.
  float PixelScale() const { return isPerspective ? pixelSize : -pixelSize; }

  Vec3 eye;

 private:
  // Four floats that the processor works on at once.
  using Lanes = float __attribute__((vector_size(16)));
  // The six planes of a view, each coefficient in lanes of its own so that the planes are tested four at a time. The
  // last two lanes repeat the first two planes.
  struct Frustum {
    static constexpr std::size_t kPlanes = 6;
    static constexpr std::size_t kGroups = 2;
    std::array<Lanes, kGroups> x{};
    std::array<Lanes, kGroups> y{};
    std::array<Lanes, kGroups> z{};
    std::array<Lanes, kGroups> w{};
  };

  // Whether the centre lies at least `inside` within every plane of one view.
  bool AnyViewHolds(const Vec3& centre, float inside) const;

  std::array<Frustum, kMostViews> frusta{};
  std::size_t viewCount = 0;
  float pixelSize = 0;  // at one metre
  bool isPerspective = true;
};

}  // namespace Corvendale::Engine
