/*
 * Redraws two lines before each render, from the last home heard by telemetry and the present
 * positions of the ground point and the drone.
 */
#include "maps/markers/line_to_ground.h"

#include "core/records/telemetry_values.h"

namespace Corvendale::Maps {

using namespace Engine;

void ShowSegment(LineRenderer& line, const std::optional<Segment>& segment) {
  line.SetEnabled(segment.has_value());
  if (!segment) return;
  line.worldSpace = true;
  line.points = {segment->from, segment->to};
}

void LineToGround::Start() {
  listeners.OnTelemetry<HomeLocation>([this](const HomeLocation& home) { homeLoc = home.Value; });
}

Vec3 LineToGround::HomePosition(const Location& home) {
  constexpr float kOffsetFromMap = 0.002F;
  // The kept point spares a conversion each frame while home and map stay as they are.
  return map->Place(home, kOffsetFromMap, homePlace);
}

void LineToGround::BeforeRender() {
  const Vec3 ground = Owner().Position();
  const bool hasHome = homeLoc.HasValue();
  const bool showsDrone = hasHome && map->Contains(ground);
  groundRing->SetActive(showsDrone);
  textParent->SetActive(showsDrone);
  ShowSegment(*lineRendererVertical, showsDrone ? std::optional<Segment>({ground, drone->Position()}) : std::nullopt);
  // Needs only a home: with the drone beyond the rim, the part of the line over the map still
  // shows.
  ShowSegment(*lineRendererHorizontal, hasHome ? map->Clip({HomePosition(homeLoc), ground}) : std::nullopt);
}

}  // namespace Corvendale::Maps
