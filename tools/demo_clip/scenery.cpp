/*
 * Holds the town as patches of triangles, together with the painted pictures that colour them. The
 * constructor builds everything, and the colour methods only read it, so cameras on several
 * threads can share one scenery. Each triangle carries a surface number: ground is coloured by its
 * position in the imagery, while other numbers index the list of surfaces that AddPatch fills.
 */
#include "tools/demo_clip/scenery.h"

#include <cmath>
#include <future>

#include <glm/common.hpp>
#include <glm/geometric.hpp>
#include <glm/matrix.hpp>

#include "tools/town/painting.h"
#include "tools/town/solids.h"

namespace Corvendale::Town {
namespace {

constexpr Point kMiddleOfFlight{0, 80};
// Must run from smallest to largest, since GroundAt takes the first picture that holds a point. At
// 1024 pixels they give 0.375, 1.5 and 12 m per pixel.
constexpr std::array kImageryMetres{384.0F, 1536.0F, 12288.0F};
constexpr int kImageryPixels = 1024;

constexpr float kTownPatchMetres = 128;
// A multiple of the town patch, so that ten by ten of those fill one country patch exactly.
constexpr float kCountryPatchMetres = 1280;
constexpr int kCountryPatchesOut = 4;
constexpr int kCellsPerTownPatch = 2;
constexpr int kCellsPerCountryPatch = 8;
// A patch 1000 m from the middle of the flight leaves out structures below 16 m.
constexpr float kSmallestDetailRadians = 0.016F;

constexpr Pixel kHaze = 0xC3D3DF;
constexpr Pixel kZenith = 0x5B8FCB;
constexpr Pixel kCloud = 0xF6F8FA;
constexpr float kHalfHazeMetres = 2600;
constexpr float kHalfBlueSlope = 0.11F;
constexpr float kCloudBaseMetres = 1100;
constexpr float kGrassVisibleMetres = 0.4F;  // per pixel
constexpr float kWindowsPerMetre = 0.3F;

Square Around(Point centre, float size) { return {centre - size / 2, size}; }

// A grey picture; `shade` gives 0 to 1.
template <class Shade>
Picture Painted(float metres, int pixels, Shade shade) {
  Canvas canvas(Around({0, 0}, metres), pixels);
  for (int row = 0; row < pixels; ++row) {
    for (int column = 0; column < pixels; ++column)
      canvas.At(column, row) = Rgb(255 * shade(canvas.PointAt(column, row)));
  }
  return Picture(canvas);
}

// Adds three sizes of noise, the finer ones with less weight. A density up to 0.1 is clear sky,
// and from 0.9 on it is full cloud.
float CloudCover(Point point) {
  const float density = Noise(point, 2600, 1) + 0.5F * Noise(point, 1100, 2) + 0.25F * Noise(point, 430, 3);
  return glm::smoothstep(0.1F, 0.9F, density);
}

float GrassShade(Point point) { return 0.9F + 0.06F * Noise(point, 0.05F, 1) + 0.04F * Noise(point, 0.3F, 2); }

Surface SurfaceOf(const Solid::Vertex& a, const Solid::Vertex& b, const Solid::Vertex& c) {
  // A face counts as plain when its first two corners share the same texture coordinates.
  Surface surface{.colour = ToPixel((a.colour + b.colour + c.colour) / 3.0F), .hasWindows = a.uv != b.uv};
  if (!surface.hasWindows) return surface;
  const glm::vec3 ab = b.position - a.position;
  const glm::vec3 ac = c.position - a.position;
  // The inverse turns an offset from corner a into shares of the two edges and of the normal. The
  // triangle must have an area, or there is no inverse.
  const glm::mat3 toEdges = glm::inverse(glm::mat3(ab, ac, glm::cross(ab, ac)));
  const auto row = [&](int axis) {
    // The zero makes the coordinate ignore movement along the normal.
    const glm::vec3 slope = glm::vec3(b.uv[axis] - a.uv[axis], c.uv[axis] - a.uv[axis], 0) * toEdges;
    // The last component makes the dot product with a point and a 1 give the texture coordinate
    // there; at corner a it gives exactly a's.
    return glm::vec4(slope, a.uv[axis] - glm::dot(slope, a.position));
  };
  surface.toFacadeX = row(0);
  // Texture coordinates count down from the top of the image, but a Picture counts up from its
  // south row.
  surface.toFacadeY = -row(1);
  return surface;
}

}  // namespace

Scenery::Scenery(const Model& town)
    : facade(PaintFacade()), clouds(Painted(40000, 512, CloudCover)), grass(Painted(6, 256, GrassShade)) {
  // The pictures are painted on other threads while this one builds the patches.
  std::vector<std::future<Picture>> painters;
  for (const float metres : kImageryMetres) {
    painters.push_back(std::async(std::launch::async, [&town, metres] {
      return Picture(PaintImagery(town, Around(kMiddleOfFlight, metres), kImageryPixels));
    }));
  }
  for (int row = -kCountryPatchesOut; row < kCountryPatchesOut; ++row) {
    for (int column = -kCountryPatchesOut; column < kCountryPatchesOut; ++column) {
      const Square area{Point(column, row) * kCountryPatchMetres, kCountryPatchMetres};
      // Only the four patches around the origin are near enough, with centres about 905 m out; the
      // next are at about 2024 m. That makes 4 × 100 + 60 = 460 patches.
      const float size = glm::length(area.Centre()) < kCountryPatchMetres ? kTownPatchMetres : kCountryPatchMetres;
      for (float north = 0; north < area.size; north += size) {
        for (float east = 0; east < area.size; east += size)
          AddPatch(town, {area.southWest + Point(east, north), size});
      }
    }
  }
  // Collecting in the order of starting keeps the smallest picture first, whichever is done first.
  for (auto& painter : painters) imagery.push_back(painter.get());
}

// The radius grows to reach the farthest vertex of ground and structures alike, so the camera's
// test on the sphere does not drop a patch that has a part in view.
void Scenery::AddPatch(const Model& town, Square area) {
  Patch& patch = patches.emplace_back();
  patch.centre = {area.Centre(), GroundHeight(area.Centre())};
  const auto add = [&](const Solid& solid, bool isGround) {
    for (std::size_t i = 0; i < solid.indices.size(); i += 3) {
      const auto corner = [&](std::size_t offset) { return solid.vertices[solid.indices[i + offset]]; };
      // The number is the place the surface is about to take in the list, so the triangle must be
      // added before its surface.
      patch.triangles.push_back({{corner(0).position, corner(1).position, corner(2).position},
                                 isGround ? Triangle::kGround : static_cast<int>(surfaces.size())});
      if (!isGround) surfaces.push_back(SurfaceOf(corner(0), corner(1), corner(2)));
    }
    for (const auto& vertex : solid.vertices) {
      patch.radius = std::max(patch.radius, glm::distance(vertex.position, patch.centre));
    }
  };
  add(BuildGround(area, area.size > kTownPatchMetres ? kCellsPerCountryPatch : kCellsPerTownPatch), true);
  add(BuildStructures(town, area, glm::distance(area.Centre(), kMiddleOfFlight) * kSmallestDetailRadians), false);
}

// Stops at the last picture without testing it, so ground beyond the largest one shows its
// repeats.
Pixel Scenery::GroundAt(Point point, float footprint) const {
  const Picture* picture = imagery.data();
  while (picture != &imagery.back() && !picture->Contains(point)) ++picture;
  const Pixel colour = picture->At(point, footprint);
  if (footprint >= kGrassVisibleMetres) return colour;
  // Fades the grass out with distance: at a footprint of 0.1 m the plain colour has a share of a
  // quarter, and from 0.4 m on the grass is gone, so there is no visible step.
  return Mix(Multiply(colour, grass.At(point, footprint)), colour, footprint / kGrassVisibleMetres);
}

Pixel Scenery::ColourOf(int surface, glm::vec3 eye, glm::vec3 ray, float depth, float pixelAngle) const {
  const glm::vec4 point{eye + ray * depth, 1};
  // The width of a pixel in metres at this depth.
  const float footprint = depth * pixelAngle;
  Pixel colour = 0;
  if (surface == Triangle::kGround) {
    // Seen at a flat angle, a pixel covers a long strip of ground.
    colour = GroundAt(point, footprint / std::sqrt(std::abs(ray.z) + pixelAngle));
  } else if (const Surface& look = surfaces[surface]; look.hasWindows) {
    const Point onFacade{glm::dot(look.toFacadeX, point), glm::dot(look.toFacadeY, point)};
    // The picture tints the wall's own colour. The footprint is converted from metres to the
    // facade's units before the lookup.
    colour = Multiply(look.colour, facade.At(onFacade, 2 * footprint * kWindowsPerMetre));
  } else {
    colour = look.colour;
  }
  // Haze takes half the colour at 2600 m and three quarters at 7800 m, but never quite all of it.
  return Mix(colour, kHaze, depth / (depth + kHalfHazeMetres));
}

Pixel Scenery::SkyAlong(glm::vec3 ray, float pixelAngle) const {
  constexpr float kLowestCloudSlope = 0.01F;
  // Rays that are level or point down never meet the cloud layer, and nearly level ones would meet
  // it over 110 km away.
  if (ray.z < kLowestCloudSlope) return kHaze;
  const float depth = kCloudBaseMetres / ray.z;
  // The layer is a flat plane above the eye, whose position is left out, so the clouds travel with
  // the camera. The picture is grey, so its lowest byte is enough.
  const float cover = static_cast<float>(clouds.At(ray * depth, depth * pixelAngle / ray.z) & 0xFFU) / 255;
  const float rise = ray.z - kLowestCloudSlope;
  // The rise starts from 0, so the sky joins the haze without a seam. At a slope of 0.12 it is
  // half blue.
  return Mix(kHaze, Mix(kZenith, kCloud, cover), rise / (rise + kHalfBlueSlope));
}

}  // namespace Corvendale::Town
