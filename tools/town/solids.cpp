/*
 * Turns the planned town and the terrain into coloured triangles, and paints the texture for the
 * walls. BuildStructures passes the buildings and trees it keeps to AddBuilding and AddTree, which
 * append to one shared Solid, while BuildGround fills a Solid of its own. Indices count from the
 * size the vertex list had when a shape began, so shapes can follow one another freely. The order
 * of corners matters throughout: it decides which side is outside and, in AddFace, how the face is
 * lit.
 */
#include "tools/town/solids.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include <glm/common.hpp>
#include <glm/geometric.hpp>

#include "tools/town/painting.h"

namespace Corvendale::Town {
namespace {

constexpr Rgb kWhite{255, 255, 255};
constexpr glm::vec2 kPlainWall{0.05F, 0.05F};  // a place on the facade that has no window
constexpr float kStoreyMetres = 3.2F;
constexpr float kFoundationMetres = 4;  // so that no wall floats over coarse ground

// For a unit normal the factor runs from about 0.49 facing away from the sun to 1.03 facing it. A
// flat roof gets 0.76 + 0.27 * 0.757, about 0.96.
Rgb Lit(Rgb colour, glm::vec3 normal) { return colour * (0.76F + 0.27F * glm::dot(normal, kSun)); }

// A flat, convex face.
void AddFace(Solid& solid, const std::vector<glm::vec3>& corners, Rgb colour, const std::vector<glm::vec2>& uvs = {}) {
  const auto first = static_cast<std::uint32_t>(solid.vertices.size());
  // The first three corners give the normal, so they must not lie on one line. Reversed corners
  // would flip the light as well as the triangles.
  const Rgb lit = Lit(colour, glm::normalize(glm::cross(corners[1] - corners[0], corners[2] - corners[0])));
  for (std::uint32_t i = 0; i < corners.size(); ++i) {
    solid.vertices.push_back({corners[i], uvs.empty() ? kPlainWall : uvs[i], lit});
    if (i >= 2) solid.indices.insert(solid.indices.end(), {first, first + i - 1, first + i});
  }
}

void AddBuilding(Solid& solid, const Building& building) {
  const Quad& outline = building.outline;
  const float ground = GroundHeight(PointOn(outline, 0.5F, 0.5F));
  const float eaves = ground + building.height;
  const float base = ground - kFoundationMetres;
  // Stretches the storeys over the foundation so that whole ones end at the ground. A height of 10
  // rounds to 3 storeys, and 14 metres of wall then take 3 * 14 / 10 = 4.2; counted down from the
  // eaves, 3 falls at ground level. The height must not be zero.
  const float storeys = std::max(1.0F, std::round(building.height / kStoreyMetres)) * (eaves - base) / building.height;
  const auto wall = [&](Point from, Point to) {
    // A wall of 12 metres gets 4 windows. One under 1.6 metres gets 0 and shows just the plain
    // left edge of the texture.
    const float windows = std::round(glm::distance(from, to) / kStoreyMetres);
    AddFace(solid, {{from, base}, {to, base}, {to, eaves}, {from, eaves}}, building.wall,
            {{0, storeys}, {windows, storeys}, {windows, 0}, {0, 0}});
  };
  const auto top = [eaves](Point corner) { return glm::vec3(corner, eaves); };
  for (int i = 0; i < 4; ++i) {
    const int next = (i + 1) % 4;
    wall(outline[i], outline[next]);
    if (!building.courtyard) continue;
    const Quad& yard = *building.courtyard;
    // Taken backwards so that these walls face into the yard. The roof strip below pairs corners
    // by index, so the yard must start at the same corner as the outline.
    wall(yard[next], yard[i]);
    AddFace(solid, {top(outline[i]), top(outline[next]), top(yard[next]), top(yard[i])}, building.roof);
  }
  if (building.gabled) {
    // The roof rises by 0.3 of the building's depth: 3 metres for a depth of 10.
    const float ridge = eaves + 0.3F * glm::distance(outline[0], outline[3]);
    const glm::vec3 start{PointOn(outline, 0, 0.5F), ridge};
    const glm::vec3 end{PointOn(outline, 1, 0.5F), ridge};
    AddFace(solid, {top(outline[0]), top(outline[1]), end, start}, building.roof);
    AddFace(solid, {top(outline[2]), top(outline[3]), start, end}, building.roof);
    AddFace(solid, {top(outline[1]), top(outline[2]), end}, building.wall);
    AddFace(solid, {top(outline[3]), top(outline[0]), start}, building.wall);
  } else if (!building.courtyard) {
    AddFace(solid, {top(outline[0]), top(outline[1]), top(outline[2]), top(outline[3])}, building.roof);
  }
}

// Joins two rings of vertices that run counter-clockwise from above.
void JoinRings(Solid& solid, std::uint32_t lower, std::uint32_t upper, std::uint32_t count) {
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::uint32_t next = (i + 1) % count;
    solid.indices.insert(solid.indices.end(),
                         {lower + i, lower + next, upper + next, lower + i, upper + next, upper + i});
  }
}

void AddTree(Solid& solid, const Tree& tree) {
  struct Ring {
    float radius, height, upward;  // the first two in crown radii
    bool bark;
  };
  // From the buried foot of the trunk to the tip. With a crown radius of 4 the tree reaches from
  // 1.2 metres below the ground to 10.8 above it. The last ring has no radius, so its vertices
  // meet in one point.
  constexpr std::array kRings{Ring{0.1F, -0.3F, 0, true}, Ring{0.08F, 0.75F, -0.9F, true}, Ring{1, 1.2F, -0.3F, false},
                              Ring{0.8F, 2.1F, 0.6F, false}, Ring{0, 2.7F, 1, false}};
  constexpr std::uint32_t kSides = 6;
  constexpr Rgb kBark{84, 68, 52};
  const glm::vec3 foot{tree.place, GroundHeight(tree.place)};
  for (const Ring& ring : kRings) {
    const auto first = static_cast<std::uint32_t>(solid.vertices.size());
    for (std::uint32_t side = 0; side < kSides; ++side) {
      // The place turns the tree, so that neighbours differ while the result stays repeatable.
      const float angle = tree.place.x + 2 * std::numbers::pi_v<float> * side / kSides;
      const Point outward{std::cos(angle), std::sin(angle)};
      const glm::vec3 normal{outward * std::sqrt(1 - ring.upward * ring.upward), ring.upward};
      solid.vertices.push_back({foot + glm::vec3(outward * ring.radius, ring.height) * tree.radius, kPlainWall,
                                Lit(ring.bark ? kBark : tree.colour * 1.35F, normal)});
    }
    // The first ring has nothing below it to join. The comparison needs the loop to run by
    // reference, as a copy would have another address.
    if (&ring != kRings.data()) JoinRings(solid, first - kSides, first, kSides);
  }
}

}  // namespace

Solid BuildGround(Square area, int cells) {
  Solid solid;
  const auto add = [&](int column, int row, float drop) {
    const Point fraction = Point(column, row) / static_cast<float>(cells);
    const Point point = area.southWest + fraction * area.size;
    solid.vertices.push_back({{point, GroundHeight(point) - drop}, {fraction.x, 1 - fraction.y}, kWhite});
  };
  const std::uint32_t stride = cells + 1;
  for (int row = 0; row <= cells; ++row) {
    for (int column = 0; column <= cells; ++column) {
      const auto at = static_cast<std::uint32_t>(solid.vertices.size());
      add(column, row, 0);
      // The last row and column only close the cells before them. With 2 cells the stride is 3,
      // and the first cell becomes 0, 1, 4 and 0, 4, 3.
      if (row == cells || column == cells) continue;
      solid.indices.insert(solid.indices.end(), {at, at + 1, at + stride + 1, at, at + stride + 1, at + stride});
    }
  }
  const auto rim = static_cast<std::uint32_t>(solid.vertices.size());
  // Walks the rim twice, at ground level and half a cell lower, counter-clockwise from the
  // south-west corner. Each side leaves its last corner to the next, which makes 4 * cells
  // vertices a ring, in the unbroken run that JoinRings needs.
  for (const float drop : {0.0F, area.size / cells / 2}) {
    for (int i = 0; i < cells; ++i) add(i, 0, drop);
    for (int i = 0; i < cells; ++i) add(cells, i, drop);
    for (int i = cells; i > 0; --i) add(i, cells, drop);
    for (int i = cells; i > 0; --i) add(0, i, drop);
  }
  JoinRings(solid, rim + 4 * cells, rim, 4 * cells);
  return solid;
}

Solid BuildStructures(const Model& town, Square area, float smallestMetres) {
  Solid solid;
  for (const Building& building : town.buildings) {
    const float size = std::max(building.height, glm::distance(building.outline[0], building.outline[2]));
    // The centre decides, so a building across the edge is built whole.
    if (size >= smallestMetres && area.Contains(PointOn(building.outline, 0.5F, 0.5F))) AddBuilding(solid, building);
  }
  for (const Tree& tree : town.trees) {
    if (2 * tree.radius >= smallestMetres && area.Contains(tree.place)) AddTree(solid, tree);
  }
  return solid;
}

Canvas PaintFacade() {
  constexpr int kPixels = 32;
  constexpr Rgb kGlass{92, 112, 134};
  Canvas canvas({{0, 0}, 1}, kPixels);
  // White keeps the wall colour unchanged when the two are multiplied. The margin around the glass
  // must keep covering kPlainWall, which roofs and trees use.
  canvas.Paint({0, 0}, {1, 1}, kWhite, 1, [](Point) { return 1.0F; });
  canvas.FillConvex(Quad{{{0.28F, 0.28F}, {0.72F, 0.28F}, {0.72F, 0.74F}, {0.28F, 0.74F}}}, kGlass);
  canvas.Stroke({0.5F, 0.28F}, {0.5F, 0.74F}, 0.03F, kWhite);
  return canvas;
}

}  // namespace Corvendale::Town
