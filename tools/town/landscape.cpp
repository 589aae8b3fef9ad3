/*
 * Derives the land from formulas alone: each answer depends on the position and fixed seeds, with
 * no stored state, so any place can be asked for in any order. Fractal adds up octaves of Noise,
 * which roughen the simple shapes of coast, lakes and hills. The heights draw on the distances to
 * sea and river, and the woods on the extent of the town, so a change to one of these moves the
 * others too.
 */
#include "tools/town/landscape.h"

#include <algorithm>
#include <array>
#include <cmath>

#include <glm/common.hpp>
#include <glm/geometric.hpp>

#include "mapkit/demo_area.h"

namespace Corvendale::Town {
namespace {

// Fractal takes the next seed for each octave, so kCoast uses 100 to 103; the gaps keep the
// patterns apart.
enum Seed : std::uint32_t { kCoast = 100, kLakes = 200, kRelief = 300, kSprawl = 400, kWoods = 500 };

struct Hill {
  Point top;
  float radius;
  float height;
};

constexpr std::array kHills{Hill{{620, 640}, 330, 52}, Hill{{-1150, 520}, 380, 44}, Hill{{60, 1350}, 450, 66}};
constexpr Point kTownCentre{120, -90};
constexpr float kTownRadius = 1150;
constexpr Point kPond{150, 330};
constexpr float kPondRadius = 42;
constexpr float kLevelGroundRadius = 140;

// Four octaves can add up to 1 + 0.45 + 0.20 + 0.09 = 1.74, so the sum may leave the range from -1
// to 1.
float Fractal(Point point, float wavelength, std::uint32_t seed, int octaves) {
  float sum = 0;
  for (float weight = 1; octaves > 0; --octaves, weight *= 0.45F, wavelength *= 0.43F) {
    sum += weight * Noise(point, wavelength, seed++);
    point = {0.8F * point.x - 0.6F * point.y, 0.6F * point.x + 0.8F * point.y};  // hides the lattice
  }
  return sum;
}

float SeaDistance(Point point) {
  const float roughness = 170 + 0.22F * std::min(glm::length(point), 5000.0F);
  return 0.8F * (point.y + 760 - 0.16F * point.x + roughness * Fractal(point, 1300, kCoast, 4));
}

float RiverDistance(Point point) {
  const float north = point.y;
  const float middle = -400 + 85 * std::sin(north / 190 + 1) - 500 * (1 - std::cos(north / 1500));
  // The last term is half the river's width: 21 m level with the take-off point, 11 m from 1200 m
  // north on and 34 m from 1560 m south on.
  return 0.9F * std::abs(point.x - middle) - std::clamp(21 - north / 120, 11.0F, 34.0F);
}

float LakeDistance(Point point) {
  const float awayFromTown = std::max(0.0F, 1900 - glm::length(point));
  // The noise takes off at most about 560 m, so within some 1340 m of the take-off point the pond
  // is the only lake.
  const float lakes = 600 * (0.72F - Fractal(point, 2300, kLakes, 3)) + awayFromTown;
  return std::min(lakes, glm::distance(point, kPond) - kPondRadius + 16 * Noise(point, 55, kLakes));
}

}  // namespace

float Noise(Point point, float wavelength, std::uint32_t seed) {
  const Point scaled = point / wavelength;
  // A bare cast would round towards zero and merge the cells on both sides of it.
  const Point cell = glm::floor(scaled);
  const Point within = scaled - cell;
  const Point blend = within * within * (3.0F - 2.0F * within);
  const int x = static_cast<int>(cell.x);
  const int y = static_cast<int>(cell.y);
  const float south = glm::mix(Hash(x, y, seed), Hash(x + 1, y, seed), blend.x);
  const float north = glm::mix(Hash(x, y + 1, seed), Hash(x + 1, y + 1, seed), blend.x);
  return 2 * glm::mix(south, north, blend.y) - 1;
}

float ShoreDistance(Point point) { return std::min({SeaDistance(point), RiverDistance(point), LakeDistance(point)}); }

float GroundHeight(Point point) {
  constexpr float kTakeOff = MapKit::DemoArea::kElevationMetres;
  const float range = glm::length(point);
  float height = kTakeOff + std::min(range / 70, 34.0F) * std::max(0.0F, 0.7F + Fractal(point, 1100, kRelief, 3));
  for (const Hill& hill : kHills) {
    const Point offset = (point - hill.top) / hill.radius;
    height += hill.height * std::exp(-glm::dot(offset, offset));
  }
  height *= glm::smoothstep(0.0F, 520.0F, SeaDistance(point)) * glm::smoothstep(0.0F, 260.0F, RiverDistance(point));
  // Comes last, so that neither hills nor shores tilt the take-off ground: it is flat to 140 m and
  // fully natural from 350 m.
  return glm::mix(kTakeOff, height, glm::smoothstep(kLevelGroundRadius, 2.5F * kLevelGroundRadius, range));
}

float Urbanity(Point point) {
  return 1 - glm::distance(point, kTownCentre) / kTownRadius + 0.2F * Noise(point, 420, kSprawl);
}

float Woodland(Point point) {
  return 260 * (Fractal(point, 1000, kWoods, 4) + 0.1F) - 900 * std::max(0.0F, Urbanity(point) + 0.2F);
}

}  // namespace Corvendale::Town
