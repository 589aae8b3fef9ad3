/*
 * Builds the background meshes, whose colours sit in the vertices. AddRings does the joining for
 * all of them, while each builder supplies a function that places and paints one point. BuildSky
 * covers the full sphere and mixes clouds into its bands; BuildLandscape puts a meadow and ridges
 * into a coarser, cloudless sky.
 */
#include "engine/render/backdrop.h"

#include <array>
#include <random>

#include <glm/gtc/noise.hpp>

namespace Corvendale::Engine {
namespace {

struct SkyBand {
  float elevationDeg;
  Color color;
};

constexpr Color kHaze = Color::Hex(0xB4C8D6);
// Elevations have to ascend, as BuildSky blends each band into the next.
constexpr std::array<SkyBand, 7> kSkyBands = {{{-90, Color::Hex(0x5E7078)},
                                               {-8, Color::Hex(0x93A8B2)},
                                               {0, kHaze},
                                               {5, Color::Hex(0x9BBAD6)},
                                               {14, Color::Hex(0x79A3CE)},
                                               {35, Color::Hex(0x5285BF)},
                                               {90, Color::Hex(0x3766A6)}}};
// Leaves out the band straight down, which the meadow covers. The sky over land starts at -8
// degrees, a little below the horizon.
constexpr std::size_t kFirstBandOverLand = 1;
constexpr int kSkySegments = 24;

// Fair-weather clouds, painted on a finer dome.
constexpr Color kCloud = Color::Hex(0xF1F5F9);
constexpr int kCloudRingsPerBand = 8;
constexpr int kCloudSegments = 128;
constexpr float kCloudsPerHeight = 0.85F;  // along the ground, in heights of their layer
constexpr float kCloudOpacity = 0.8F;

// A ring of hills or woods.
struct Ridge {
  float radius;
  float height;
  int lowestWave;  // crests to a full turn
  Color color;
};

constexpr std::array<Ridge, 3> kRidges = {
    {{950, 42, 3, Color::Hex(0x8CA6B8)}, {850, 22, 5, Color::Hex(0x72909A)}, {700, 8, 17, Color::Hex(0x52715F)}}};
constexpr int kRidgeSegments = 360;
constexpr int kRidgeOctaves = 4;

constexpr Color kDarkGrass = Color::Hex(0x4B6B3F);
constexpr Color kLightGrass = Color::Hex(0x5F7F49);
constexpr Color kFarGrass = Color::Hex(0x76906E);
constexpr float kGrassFadeMetres = 120;
constexpr int kMeadowRings = 22;
constexpr int kMeadowSegments = 32;
constexpr float kMeadowRingGrowth = 1.4F;

// Starts at +z and passes +x after a quarter turn.
Vec3 Bearing(float turns) { return {std::sin(2 * kPi * turns), 0, std::cos(2 * kPi * turns)}; }

struct PaintedPoint {
  Vec3 position;
  Color color;
};

// Adds closed rings of points, each joined to the one before. `pointAt` takes a ring and a share of the full turn.
template <class PointAt>
void AddRings(MeshData& mesh, int rings, int segments, PointAt pointAt) {
  for (int ring = 0; ring < rings; ++ring) {
    const auto first = static_cast<std::uint32_t>(mesh.positions.size());
    for (int i = 0; i < segments; ++i) {
      const PaintedPoint point = pointAt(ring, static_cast<float>(i) / segments);
      mesh.positions.push_back(point.position);
      mesh.colors.push_back(point.color);
      // Wraps the last point round to the ring's first. In the second ring of 24 segments, point
      // 47 gets 24 as its next, and the quad joins 23, 47, 24 and 0.
      const std::uint32_t next = first + (i + 1) % segments;
      if (ring > 0) mesh.AddQuad(first + i - segments, first + i, next, next - segments);
    }
  }
}

Vec3 SkyDirection(float turns, float elevationDeg) {
  return Bearing(turns) * std::cos(elevationDeg * kDegToRad) + kUp * std::sin(elevationDeg * kDegToRad);
}

MeshData ClearSkyOverLand() {
  MeshData mesh;
  AddRings(mesh, static_cast<int>(kSkyBands.size() - kFirstBandOverLand), kSkySegments, [](int ring, float turns) {
    const SkyBand& band = kSkyBands[kFirstBandOverLand + ring];
    return PaintedPoint{SkyDirection(turns, band.elevationDeg) * kBackdropRadiusMetres, band.color};
  });
  return mesh;
}

// From 0 to 1. The layer curves down like the earth, and fades into the haze.
float CloudCover(const Vec3& direction) {
  if (direction.y <= 0) return 0;
  // The 0.25 stands for the curve: towards the horizon the distance tends to 0.85 / 0.25 = 3.4
  // instead of growing without end, which would squeeze the clouds into noise.
  const Vec2 place = Vec2(direction.x, direction.z) * (kCloudsPerHeight / (direction.y + 0.25F));
  const float density = glm::simplex(place) + 0.35F * glm::simplex(place * 1.9F);
  // Density below 0 is clear sky. The second factor thins the clouds out under a height of 0.12,
  // about 7 degrees up.
  return glm::smoothstep(0.0F, 1.2F, density) * glm::smoothstep(0.0F, 0.12F, direction.y);
}

void AddRidge(MeshData& mesh, const Ridge& ridge) {
  AddRings(mesh, 2, kRidgeSegments, [&](int ring, float turns) {
    const Vec3 foot = Bearing(turns) * ridge.radius;
    if (ring == 0) return PaintedPoint{foot, Lerp(ridge.color, kHaze, 0.25F)};
    float height = 1;
    int wave = ridge.lowestWave;
    // Whole waves only, so the crest line meets itself after a full turn. From 3 the waves run 3,
    // 7, 15, 31, with weights of 1/2 down to 1/16. These sum to 15/16, so the crest stays above
    // the foot: a ridge of height 42 ranges within 2.6 and 81.4.
    for (int octave = 1; octave <= kRidgeOctaves; ++octave, wave = 2 * wave + 1) {
      height += std::sin(2 * kPi * turns * wave + wave * wave) / (1 << octave);
    }
    return PaintedPoint{WithY(foot, height * ridge.height), ridge.color};
  });
}

void AddMeadow(MeshData& mesh) {
  // Seeded the same way each time, so the meadow comes out with the same patches at every build.
  std::minstd_rand random;
  AddRings(mesh, kMeadowRings + 1, kMeadowSegments, [&](int ring, float turns) {
    // The last ring shrinks to a single point and closes the hole inside ring 21, whose radius is
    // 1000 / 1.4^21, about 0.85.
    if (ring == kMeadowRings) return PaintedPoint{kZero, Lerp(kDarkGrass, kLightGrass, 0.5F)};
    const float radius = kBackdropRadiusMetres / std::pow(kMeadowRingGrowth, static_cast<float>(ring));
    const Color grass =
        Lerp(kDarkGrass, kLightGrass, static_cast<float>(random()) / static_cast<float>(std::minstd_rand::max()));
    // Half faded at 120 metres, and about 0.89 at the rim.
    return PaintedPoint{Bearing(turns) * radius, Lerp(grass, kFarGrass, radius / (radius + kGrassFadeMetres))};
  });
}

}  // namespace

MeshData BuildSky() {
  constexpr int kGaps = static_cast<int>(kSkyBands.size()) - 1;
  MeshData mesh;
  AddRings(mesh, kGaps * kCloudRingsPerBand + 1, kCloudSegments, [](int ring, float turns) {
    // The last ring, 48, would fall into a gap 6 that doesn't exist. Held at gap 5 it gets a share
    // of 1, which is exactly the top band. Ring 20 lies in gap 2 with a share of 0.5, at 2.5
    // degrees.
    const int gap = std::min(ring / kCloudRingsPerBand, kGaps - 1);
    const float share = static_cast<float>(ring) / kCloudRingsPerBand - gap;
    const SkyBand& below = kSkyBands[gap];
    const SkyBand& above = kSkyBands[gap + 1];
    const Vec3 direction = SkyDirection(turns, Lerp(below.elevationDeg, above.elevationDeg, share));
    return PaintedPoint{direction * kBackdropRadiusMetres,
                        Lerp(Lerp(below.color, above.color, share), kCloud, CloudCover(direction) * kCloudOpacity)};
  });
  return mesh;
}

MeshData BuildLandscape() {
  MeshData mesh = ClearSkyOverLand();
  AddMeadow(mesh);
  // kRidges runs from the farthest to the nearest, which keeps the mesh's triangles in that order.
  for (const Ridge& ridge : kRidges) AddRidge(mesh, ridge);
  return mesh;
}

}  // namespace Corvendale::Engine
