#pragma once

#include <array>
#include <vector>

#include <glm/vec4.hpp>

#include "tools/demo_clip/picture.h"
#include "tools/town/town.h"

namespace Corvendale::Town {

// How a face of a building or a tree looks.
struct Surface {
  Pixel colour = 0;
  bool hasWindows = false;
  glm::vec4 toFacadeX{};  // from a position, with a fourth coordinate of 1, to the facade's picture
  glm::vec4 toFacadeY{};
};

struct Triangle {
  static constexpr int kGround = -1;

  std::array<glm::vec3, 3> corners;  // metres east, north and above the sea; counter-clockwise from outside
  int surface = kGround;
};

// The triangles of one square of the land, and a sphere around them.
struct Patch {
  glm::vec3 centre{};
  float radius = 0;
  std::vector<Triangle> triangles;
};

// The demo town under a summer sky, in most detail around the demo flight. Any thread may read it.
class Scenery {
 public:
  explicit Scenery(const Model& town);

  const std::vector<Patch>& Patches() const { return patches; }
  // The colour of the point `eye + ray * depth`. One pixel spans `depth * pixelAngle` metres there.
  Pixel ColourOf(int surface, glm::vec3 eye, glm::vec3 ray, float depth, float pixelAngle) const;
  Pixel SkyAlong(glm::vec3 ray, float pixelAngle) const;

 private:
  void AddPatch(const Model& town, Square area);
  Pixel GroundAt(Point point, float footprint) const;

  std::vector<Patch> patches;
  std::vector<Surface> surfaces;
  std::vector<Picture> imagery;  // the finest first
  Picture facade;
  Picture clouds;
  Picture grass;
};

}  // namespace Corvendale::Town
