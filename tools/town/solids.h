#pragma once

#include <cstdint>
#include <vector>

#include "tools/town/canvas.h"
#include "tools/town/town.h"

namespace Corvendale::Town {

// Triangles, counter-clockwise from outside, with the sunlight already in their colours.
struct Solid {
  struct Vertex {
    glm::vec3 position;  // metres east, north and above the sea
    glm::vec2 uv;        // from the texture's top left corner
    Rgb colour;          // multiplies the texture
  };

  std::vector<Vertex> vertices;
  std::vector<std::uint32_t> indices;
};

// Takes PaintImagery of the same square as its texture. A skirt hides the gaps to coarser neighbours.
Solid BuildGround(Square area, int cells);

// The buildings and trees that stand in the square and are at least this many metres across or high. They take
// PaintFacade as a repeating texture.
Solid BuildStructures(const Model& town, Square area, float smallestMetres);

// One storey of wall with one window.
Canvas PaintFacade();

}  // namespace Corvendale::Town
