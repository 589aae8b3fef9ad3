#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "tools/town/landscape.h"

namespace Corvendale::Town {

// Convex, with its corners counter-clockwise.
using Quad = std::array<Point, 4>;

// (0, 0) is the first corner, (1, 0) the second and (0, 1) the last.
Point PointOn(const Quad& quad, float u, float v);

enum class LandUse { Centre, Housing, Industry, Park, Pitch };
enum class RoadKind { Path, Street, Main };

// The ground between four streets, or a part of it.
struct Plot {
  Quad outline;
  LandUse use;
};

// One straight piece of a road.
struct Road {
  Point from;
  Point to;
  RoadKind kind;
};

struct Building {
  Quad outline;
  std::optional<Quad> courtyard;
  float height = 0;     // metres to the eaves
  bool gabled = false;  // the ridge runs along the outline's first edge
  Rgb wall{};
  Rgb roof{};
};

struct Tree {
  Point place;
  float radius;
  Rgb colour;
};

// A name on the street map.
struct Label {
  enum class Kind { Town, District, Park, Water, Street };

  std::string text;
  Point place;
  Kind kind;
  Point direction{1, 0};
};

// Everything that people built or planted in the demo area.
struct Model {
  std::vector<Plot> plots;
  std::vector<Road> roads;
  std::vector<Building> buildings;
  std::vector<Tree> trees;
  std::vector<Label> labels;
};

// The same town on every call.
Model BuildTown();

}  // namespace Corvendale::Town
