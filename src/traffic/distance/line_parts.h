#pragma once

#include <optional>
#include <string>

#include "engine/render/renderers.h"
#include "engine/scene/object.h"
#include "maps/markers/line_to_ground.h"

// What the distance lines have in common.
namespace Corvendale::Traffic {

// Metres, or the map's units, across the ground.
inline float HorizontalDistance(const Engine::Vec3& a, const Engine::Vec3& b) {
  return Engine::Distance(Engine::WithY(a, 0), Engine::WithY(b, 0));
}

inline std::optional<Maps::Segment> SegmentIf(bool shown, const Engine::Vec3& from, const Engine::Vec3& to) {
  return shown ? std::optional<Maps::Segment>({from, to}) : std::nullopt;
}

// A child built by `look`, whose line has two ends in world space, both still at the origin.
inline Engine::LineRenderer& AddWorldLine(Engine::Object& owner, std::string name, const Engine::Template& look) {
  auto& line = *Engine::Instantiate(owner, std::move(name), look).GetInChildren<Engine::LineRenderer>();
  line.worldSpace = true;
  line.points = {Engine::kZero, Engine::kZero};
  return line;
}

}  // namespace Corvendale::Traffic
