#pragma once

#include <string>

#include "engine/render/draw_list.h"

namespace Corvendale::Engine {

// What decides which program draws a look. Each feature costs time only in the programs that have it.
struct ProgramKey {
  bool flat = false;
  bool textured = false;
  bool clipped = false;
  bool lit = false;
  bool opaque = false;
  const Shader* shader = nullptr;

  static ProgramKey Of(const Look& look);
  bool operator==(const ProgramKey&) const = default;
};

// The vertex inputs' locations.
namespace MeshInput {
enum : unsigned { Position, Normal, Uv, Extra, VertexColor, FirstOfInstance };
}
namespace FlatInput {
enum : unsigned { Position, Local, Uv, Box, Kind, Fill, Rim };
}

std::string VertexSource(const ProgramKey& key);
std::string FragmentSource(const ProgramKey& key);

}  // namespace Corvendale::Engine
