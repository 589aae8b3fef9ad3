/*
 * Renders the scenery in software with a depth buffer of two by two samples per pixel. Shoot aims
 * the camera, clears the samples and draws the patches in view, which records only the nearest
 * surface at each sample. Colours are worked out after all triangles are in, so hidden surfaces
 * cost no colouring. Aim must come first, because every later step relies on the eye and axes it
 * sets.
 */
#include "tools/demo_clip/film_camera.h"

#include <cmath>
#include <utility>

#include <glm/geometric.hpp>
#include <glm/trigonometric.hpp>

#include "mapkit/demo_area.h"

namespace Corvendale::Town {
namespace {

constexpr float kLensHeightMetres = 0.4F;  // above the skids
constexpr float kNearMetres = 0.1F;
const float kHalfHeightSlope = std::tan(glm::radians(Demo::kCameraFieldOfViewDeg) / 2);
const float kHalfWidthSlope = kHalfHeightSlope * FilmCamera::kWidth / FilmCamera::kHeight;
// At depth 1 the view is twice kHalfHeightSlope high and holds twice kHeight rows, so the twos
// cancel.
const float kSampleAngle = kHalfHeightSlope / FilmCamera::kHeight;

// The first sample whose centre lies at or after the coordinate.
int FirstSampleFrom(float coordinate, int count) {
  // Sample i has its centre at i + 0.5. Truncating from the far end rounds up: with 720 rows, 10.3
  // gives 720 - 710 = 10 and 10.6 gives 720 - 709 = 11. The clamp keeps the result within 0 to
  // count however far off the screen the coordinate lies. Triangles that share an edge therefore
  // neither overlap nor leave a gap.
  return count - static_cast<int>(std::clamp(count + 0.5F - coordinate, 0.0F, static_cast<float>(count)));
}

}  // namespace

std::vector<Pixel> FilmCamera::Shoot(const Demo::FlightPose& pose) {
  Aim(pose);
  // A nearness of 0 is infinitely far, so anything drawn replaces the sky.
  samples.assign(kColumns * kRows, {});
  for (const Patch& patch : scenery.Patches()) {
    if (!Sees(patch)) continue;
    for (const Triangle& triangle : patch.triangles) Draw(triangle);
  }
  std::vector<Pixel> frame(kWidth * kHeight);
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) frame[y * kWidth + x] = Resolve(x, y);
  }
  return frame;
}

void FilmCamera::Aim(const Demo::FlightPose& pose) {
  // The pose has its height in y and the town has it in z, so the two are swapped.
  eye = {pose.position.x, pose.position.z, pose.position.y + MapKit::DemoArea::kElevationMetres + kLensHeightMetres};
  const float heading = glm::radians(pose.headingDeg);
  const float pitch = glm::radians(Demo::kCameraPitchDeg);
  // Heading 0 looks along +y and 90 along +x. A negative pitch looks down.
  const glm::vec3 forward{Point(std::sin(heading), std::cos(heading)) * std::cos(pitch), std::sin(pitch)};
  const glm::vec3 right{std::cos(heading), -std::sin(heading), 0};
  axes = {right, glm::cross(forward, right), forward};
}

// Compares the distance from the patch's centre to the nearer side plane of the view with its
// radius. The hypot scales the plane's slope to true distance. Top and bottom are not tested here;
// Fill clips the rows.
bool FilmCamera::Sees(const Patch& patch) const {
  const glm::vec3 centre = ToView(patch.centre);
  return std::abs(centre.x) - centre.z * kHalfWidthSlope < patch.radius * std::hypot(1.0F, kHalfWidthSlope);
}

void FilmCamera::Draw(const Triangle& triangle) {
  const auto& [first, second, third] = triangle.corners;
  // Drops triangles seen from behind or edge on, so corners must run anticlockwise as seen from
  // the visible side.
  if (glm::dot(glm::cross(second - first, third - first), eye - first) <= 0) return;

  // Cutting off what lies behind the lens leaves up to four corners, as column, row and nearness.
  std::array<glm::vec3, 4> corners{};
  int count = 0;
  const auto project = [&](glm::vec3 view) {
    // The added width and height are the middle of the doubled sample grid. Nearness, unlike
    // depth, changes linearly across the screen, which is what lets Fill interpolate it.
    corners[count++] = {Point(view) / (view.z * kSampleAngle) + Point(kWidth, kHeight), 1 / view.z};
  };
  // Starting from the third corner covers the closing edge as well.
  glm::vec3 from = ToView(third);
  for (const glm::vec3& corner : triangle.corners) {
    const glm::vec3 to = ToView(corner);
    // An edge that crosses the near plane adds a corner on it, before its end corner, to keep the
    // outline in order. From a depth of -0.1 to 0.3 the share is 0.2 / 0.4 = 0.5.
    if ((from.z < kNearMetres) != (to.z < kNearMetres)) {
      project(from + (to - from) * ((kNearMetres - from.z) / (to.z - from.z)));
    }
    if (to.z >= kNearMetres) project(to);
    from = to;
  }
  // Splits the outline into a fan around its first corner. With no corners left, nothing is drawn.
  for (int i = 2; i < count; ++i) Fill(corners[0], corners[i - 1], corners[i], triangle.surface);
}

// Sorts the corners from top to bottom. Each row then runs between the long edge a to c and
// whichever of the two short edges it meets.
void FilmCamera::Fill(glm::vec3 a, glm::vec3 b, glm::vec3 c, int surface) {
  if (a.y > b.y) std::swap(a, b);
  if (b.y > c.y) std::swap(b, c);
  if (a.y > b.y) std::swap(a, b);
  for (int row = FirstSampleFrom(a.y, kRows), endRow = FirstSampleFrom(c.y, kRows); row < endRow; ++row) {
    const float y = row + 0.5F;
    const auto crossing = [y](glm::vec3 top, glm::vec3 bottom) {
      // A level edge has no height to divide by, so its first corner stands for it.
      return bottom.y > top.y ? top + (bottom - top) * ((y - top.y) / (bottom.y - top.y)) : top;
    };
    glm::vec3 left = crossing(a, c);
    glm::vec3 right = y < b.y ? crossing(a, b) : crossing(b, c);
    if (left.x > right.x) std::swap(left, right);
    const int begin = FirstSampleFrom(left.x, kColumns);
    const int end = FirstSampleFrom(right.x, kColumns);
    if (begin >= end || left.x == right.x) continue;
    const float step = (right.z - left.z) / (right.x - left.x);
    // Moves from the edge to the first sample's centre, which also skips whatever lies left of the
    // screen.
    float nearness = left.z + step * std::max(0.0F, begin + 0.5F - left.x);
    for (int column = begin; column < end; ++column, nearness += step) {
      // On a tie the surface drawn first stays.
      if (Sample& sample = samples[row * kColumns + column]; nearness > sample.nearness) sample = {nearness, surface};
    }
  }
}

Pixel FilmCamera::ColourAt(int column, int row) const {
  const Sample& sample = samples[row * kColumns + column];
  // The ray goes forward by exactly 1, so multiplying it by a depth gives the point at that depth.
  const glm::vec3 ray = axes * glm::vec3(Point(column + 0.5F - kWidth, row + 0.5F - kHeight) * kSampleAngle, 1);
  return sample.surface == kSky ? scenery.SkyAlong(ray, 2 * kSampleAngle)
                                : scenery.ColourOf(sample.surface, eye, ray, 1 / sample.nearness, 2 * kSampleAngle);
}

// One colour does for a pixel whose four samples show the same surface. Otherwise samples like the
// first reuse its colour, the others are coloured at their own place, and the four are averaged.
Pixel FilmCamera::Resolve(int x, int y) const {
  const Sample* block = &samples[2 * y * kColumns + 2 * x];
  const Pixel first = ColourAt(2 * x, 2 * y);
  const auto alike = [block](int right, int down) { return block[down * kColumns + right].surface == block->surface; };
  if (alike(1, 0) && alike(0, 1) && alike(1, 1)) return first;
  const auto colour = [&](int right, int down) {
    return alike(right, down) ? first : ColourAt(2 * x + right, 2 * y + down);
  };
  return Mix(Mix(first, colour(1, 0), 0.5F), Mix(colour(0, 1), colour(1, 1), 0.5F), 0.5F);
}

}  // namespace Corvendale::Town
