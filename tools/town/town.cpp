/*
 * Plans the whole town from fixed numbers and a counted series of hashes. Planner first goes
 * through the blocks, choosing a use for each from its place and a random figure, and collects the
 * streets around the built ones. Roads, paths and names follow, and the finished model is moved
 * out. The blocks share the draw counter, so one more or one fewer draw changes what is planned
 * after it. Crossing ties the parts together, since blocks, streets, main roads and paths take
 * their points from it.
 */
#include "tools/town/town.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <set>
#include <span>
#include <tuple>

#include <glm/common.hpp>
#include <glm/geometric.hpp>

namespace Corvendale::Town {
namespace {

constexpr Point kBlockMetres{112, 88};
constexpr float kGridTurnRadians = 0.2F;
constexpr int kBlocksFromCentre = 17;
constexpr int kMainRoadBlocks = 280;
constexpr std::array kMainColumns{2, -7};
constexpr std::array kMainRows{-2, 6};
constexpr float kDryMarginMetres = 14;
constexpr float kOpenGroundMetres = 62;  // no tree stands this near to the take-off point

constexpr std::array kWalls{Rgb{226, 214, 190}, Rgb{214, 180, 140}, Rgb{178, 112, 90},
                            Rgb{232, 228, 220}, Rgb{196, 200, 204}, Rgb{222, 196, 130}};
constexpr std::array kPitchedRoofs{Rgb{158, 82, 62}, Rgb{132, 70, 58}, Rgb{84, 86, 92}, Rgb{176, 104, 76},
                                   Rgb{112, 112, 116}};
constexpr std::array kFlatRoofs{Rgb{150, 150, 148}, Rgb{104, 108, 114}, Rgb{182, 180, 174}, Rgb{140, 92, 78},
                                Rgb{104, 132, 122}};
constexpr std::array kFoliage{Rgb{52, 84, 44}, Rgb{66, 98, 48}, Rgb{44, 72, 46}, Rgb{82, 108, 52}};

constexpr std::array kStreetNames{"Mill",    "Chapel", "Harbour", "Linden", "Market", "Granary", "Rowan",
                                  "Foundry", "School", "Orchard", "Beacon", "Weaver", "Heron"};

// Where the streets of a gently bent grid cross.
Point Crossing(float column, float row) {
  const Point plain = Point(column, row) * kBlockMetres;
  const float cosine = std::cos(kGridTurnRadians);
  const float sine = std::sin(kGridTurnRadians);
  const Point turned{cosine * plain.x - sine * plain.y, sine * plain.x + cosine * plain.y};
  const Point bend{std::sin(plain.y / 420), std::sin(plain.x / 510)};
  const Point sweep{std::sin(plain.y / 2100), -std::sin(plain.x / 2600)};
  return turned + 55.0F * bend + std::min(glm::length(plain) / 8, 900.0F) * sweep;
}

// Cuts out a part by fractions of the quad's sides. The corners stay counter-clockwise as long as
// left is below right and bottom below top.
Quad Part(const Quad& quad, float left, float bottom, float right, float top) {
  return {PointOn(quad, left, bottom), PointOn(quad, right, bottom), PointOn(quad, right, top),
          PointOn(quad, left, top)};
}

// Tests a lattice of 25 points, edges included, because a bay can reach into a block whose corners
// are all on land.
bool IsDry(const Quad& quad) {
  constexpr std::array kSteps{0.0F, 0.25F, 0.5F, 0.75F, 1.0F};
  return std::ranges::all_of(kSteps, [&](float u) {
    return std::ranges::all_of(kSteps, [&](float v) { return ShoreDistance(PointOn(quad, u, v)) > kDryMarginMetres; });
  });
}

// Lays the town out block by block.
class Planner {
 public:
  // Callable on a temporary only, as it moves the model out and leaves the planner spent. The
  // blocks must come first, since they fill the set of streets.
  Model Plan() && {
    for (int row = -kBlocksFromCentre; row < kBlocksFromCentre; ++row) {
      for (int column = -kBlocksFromCentre; column < kBlocksFromCentre; ++column) PlanBlock(column, row);
    }
    for (const auto& [column, row, northward] : streets) AddStreet(column, row, northward);
    for (const int column : kMainColumns) AddMainRoad(column, true);
    for (const int row : kMainRows) AddMainRoad(row, false);
    AddCommonPaths();
    AddPlaceNames();
    return std::move(town);
  }

 private:
  float Random(float low = 0, float high = 1) { return glm::mix(low, high, Hash(draws++, 0, 1)); }
  Rgb Pick(std::span<const Rgb> colours) {
    // Random() must stay below 1 here: with six colours 0.99 gives index 5, while 1 would give 6,
    // past the end.
    const Rgb colour = colours[static_cast<std::size_t>(Random() * colours.size())];
    return colour * Random(0.92F, 1.06F);
  }

  void PlanBlock(int column, int row) {
    const Quad block{Crossing(column, row), Crossing(column + 1, row), Crossing(column + 1, row + 1),
                     Crossing(column, row + 1)};
    const Point middle = PointOn(block, 0.5F, 0.5F);
    const float urbanity = Urbanity(middle);
    if (urbanity < 0) return;
    const bool onTheCommon = (column == 0 || column == -1) && (row == 0 || row == -1);
    // These parks return before any street is added, so a street runs along them only where a
    // built neighbour asks for it.
    if (onTheCommon || !IsDry(block)) return AddPark(block);

    // Neighbours name their shared side alike, and the set keeps it once: the east side of block
    // (3, 2) and the west side of (4, 2) are both (4, 2, true).
    streets.insert({{column, row, false}, {column, row + 1, false}, {column, row, true}, {column + 1, row, true}});
    // One draw serves all the choices below, so they are not independent: past the next two lines
    // it is at least 0.085.
    const float chance = Random();
    if (chance < 0.06F) return AddPark(block);
    if (chance < 0.085F) return AddSportsGround(block);
    if (middle.x > 450 && GroundHeight(middle) < 9) return AddWarehouses(block);
    if (urbanity > 0.72F) return chance > 0.78F ? AddTowers(block) : AddCourtyardBlock(block);
    // The draw blurs the border between flats and houses. At an urbanity of 0.5 the block gets
    // flats if chance is below about 0.67.
    if (urbanity > 0.45F + 0.3F * (chance - 0.5F)) return AddFlats(block);
    AddHouses(block);
  }

  void AddBuilding(const Quad& outline, float height, bool gabled, std::optional<Quad> courtyard = {}) {
    // The braces evaluate from left to right, so the wall colour is drawn before the roof colour
    // on any compiler.
    town.buildings.push_back(
        {outline, courtyard, std::round(height), gabled, Pick(kWalls), Pick(gabled ? kPitchedRoofs : kFlatRoofs)});
  }

  void Plant(const Quad& area, int count) {
    for (int i = 0; i < count; ++i) {
      // Drawn on its own line because the order in which function arguments are evaluated is not
      // fixed; two draws in one call could swap u and v between compilers.
      const float u = Random();
      const Point place = PointOn(area, u, Random());
      // A rejected place is not tried again, so count is an upper limit.
      if (glm::length(place) < kOpenGroundMetres || ShoreDistance(place) < 5) continue;
      town.trees.push_back({place, Random(2.6F, 4.8F), Pick(kFoliage)});
    }
  }

  void AddPark(const Quad& block) {
    town.plots.push_back({block, LandUse::Park});
    Plant(Part(block, 0.1F, 0.12F, 0.9F, 0.88F), 34);
  }

  void AddSportsGround(const Quad& block) {
    town.plots.push_back({block, LandUse::Park});
    town.plots.push_back({Part(block, 0.14F, 0.2F, 0.86F, 0.8F), LandUse::Pitch});
  }

  void AddWarehouses(const Quad& block) {
    town.plots.push_back({block, LandUse::Industry});
    for (const float bottom : {0.13F, 0.55F}) {
      // Both halls start at the same side, and just the far end varies.
      const Quad outline = Part(block, 0.12F, bottom, Random(0.55F, 0.88F), bottom + 0.31F);
      AddBuilding(outline, Random(7, 13), false);
    }
  }

  void AddCourtyardBlock(const Quad& block) {
    town.plots.push_back({block, LandUse::Centre});
    const float split = Random(0.42F, 0.58F);
    for (const Quad& outline :
         {Part(block, 0.1F, 0.13F, split - 0.025F, 0.87F), Part(block, split + 0.025F, 0.13F, 0.9F, 0.87F)}) {
      // The yard is a part of the outline itself, so their corners correspond, as the roof in
      // solids.cpp requires. The trees below stay within the yard's bounds.
      AddBuilding(outline, Random(13, 26), false, Part(outline, 0.28F, 0.2F, 0.72F, 0.8F));
      Plant(Part(outline, 0.45F, 0.3F, 0.55F, 0.7F), 2);
    }
  }

  void AddTowers(const Quad& block) {
    town.plots.push_back({block, LandUse::Centre});
    AddBuilding(Part(block, 0.12F, 0.52F, 0.36F, 0.84F), Random(38, 68), false);
    AddBuilding(Part(block, 0.62F, 0.16F, 0.88F, 0.46F), Random(28, 48), false);
    AddBuilding(Part(block, 0.44F, 0.6F, 0.88F, 0.84F), Random(10, 16), false);
    Plant(Part(block, 0.14F, 0.18F, 0.52F, 0.42F), 7);
  }

  void AddFlats(const Quad& block) {
    town.plots.push_back({block, LandUse::Housing});
    // Starting from the second corner turns the site by a quarter and keeps it counter-clockwise,
    // so the rows run along the other pair of sides.
    const Quad site = Random() < 0.5F ? block : Quad{block[1], block[2], block[3], block[0]};
    const float height = Random(10, 20);
    const bool gabled = Random() < 0.5F;
    for (const float bottom : {0.13F, 0.435F, 0.74F}) {
      const float left = Random(0.12F, 0.26F);
      AddBuilding(Part(site, left, bottom, left + Random(0.45F, 0.62F), bottom + 0.13F), height, gabled);
    }
    // These strips lie in the gaps between the three rows, which end at 0.26 and 0.565 and start
    // again at 0.435 and 0.74.
    for (const float bottom : {0.33F, 0.63F}) Plant(Part(site, 0.12F, bottom, 0.88F, bottom + 0.04F), 5);
  }

  void AddHouses(const Quad& block) {
    constexpr int kLots = 4;
    town.plots.push_back({block, LandUse::Housing});
    for (const float front : {0.13F, 0.72F}) {
      for (int lot = 0; lot < kLots; ++lot) {
        if (Random() < 0.1F) continue;
        // Lots are 0.21 apart, and a house ends at most 0.03 + 0.15 = 0.18 into its own, so
        // neighbours do not touch.
        const float left = 0.1F + 0.21F * lot + Random(0, 0.03F);
        const float bottom = front + Random(0, 0.04F);
        const Quad outline = Part(block, left, bottom, left + Random(0.11F, 0.15F), bottom + 0.11F);
        AddBuilding(outline, Random(4, 7), true);
      }
    }
    Plant(Part(block, 0.1F, 0.35F, 0.9F, 0.65F), 12);
  }

  void AddStreet(int column, int row, bool northward) {
    const Point from = Crossing(column, row);
    const Point to = northward ? Crossing(column, row + 1) : Crossing(column + 1, row);
    town.roads.push_back({from, to, RoadKind::Street});
    // Shifted so that it is never negative, which the index into the names needs. Column 0 becomes
    // 17 and gets name (17 + 5) % 13 = 9, Orchard Lane; row 0 gets name 4, Market Street.
    const int line = (northward ? column : row) + kBlocksFromCentre;
    const int along = northward ? row : column;
    // Labels every other piece, staggered between neighbouring lines.
    if ((along + line) % 2 != 0) return;
    const std::string name = kStreetNames[(line + (northward ? 5 : 0)) % kStreetNames.size()];
    town.labels.push_back(
        {name + (northward ? " Lane" : " Street"), (from + to) / 2.0F, Label::Kind::Street, glm::normalize(to - from)});
  }

  // Runs out of town both ways, bridging what is narrow, until it meets the sea.
  void AddMainRoad(int line, bool northward) {
    constexpr float kLongestBridgeMetres = 45;  // from the shore
    const auto at = [&](int step) { return northward ? Crossing(line, step) : Crossing(step, line); };
    for (const int direction : {1, -1}) {
      int last = 0;
      for (int step = 0; std::abs(step) < kMainRoadBlocks; step += direction) {
        const float shore = ShoreDistance(at(step));
        // Only water south of the origin ends the search; to the north the road goes on across it.
        if (shore < -kLongestBridgeMetres && at(step).y < 0) break;
        // Remembers the last crossing on land, so that no road ends in the water. With land up to
        // step 5, water at 6 and 7, land at 8 and open sea at 9, last is 8 and the pieces from 5
        // to 8 form the bridge.
        if (shore > 0) last = step;
      }
      for (int step = 0; step != last; step += direction) {
        town.roads.push_back({at(step), at(step + direction), RoadKind::Main});
      }
    }
  }

  // A ring around the take-off lawn, joined to the streets on four sides.
  void AddCommonPaths() {
    constexpr int kSegments = 40;
    constexpr float kRing = 0.56F;  // in blocks
    const auto at = [](int segment, float radius) {
      const float angle = 2 * std::numbers::pi_v<float> * segment / kSegments;
      return Crossing(radius * std::cos(angle), radius * std::sin(angle));
    };
    for (int segment = 0; segment < kSegments; ++segment) {
      town.roads.push_back({at(segment, kRing), at(segment + 1, kRing), RoadKind::Path});
      // Every tenth segment sends out a spoke to radius 1, which is a street crossing such as (1,
      // 0) or (0, 1).
      if (segment % (kSegments / 4) == 0) town.roads.push_back({at(segment, kRing), at(segment, 1), RoadKind::Path});
    }
  }

  void AddPlaceNames() {
    using enum Label::Kind;
    town.labels.insert(town.labels.end(), {{"Alderwick", {120, 190}, Town},
                                           {"The Common", {0, -26}, Park},
                                           {"BEACON HILL", {620, 640}, District},
                                           {"WESTBANK", {-760, 60}, District},
                                           {"OLD HARBOUR", {700, -380}, District},
                                           {"Alder Bay", {100, -1250}, Water}});
  }

  Model town;
  std::set<std::tuple<int, int, bool>> streets;  // the crossing they start from, and whether they lead north
  int draws = 0;
};

}  // namespace

Point PointOn(const Quad& quad, float u, float v) {
  // Goes along the first edge and the opposite one by u, then between the two points by v. The
  // last two corners are swapped because the far edge runs the other way.
  return glm::mix(glm::mix(quad[0], quad[1], u), glm::mix(quad[3], quad[2], u), v);
}

Model BuildTown() { return Planner().Plan(); }

}  // namespace Corvendale::Town
