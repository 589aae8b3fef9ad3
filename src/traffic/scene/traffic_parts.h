#pragma once

#include "maps/scene/maps_scene.h"

// The builders that BuildTraffic calls, each beside the content it builds.
namespace Corvendale::Traffic {

// The client of the traffic service, and the recorder and replay of what it reports.
void BuildTrafficClient(const Ui::Stage& stage);

// The aircraft on the flat and the 3D maps and in the world, and their warnings.
void BuildAircraft(const Ui::Stage& stage, const Maps::AllMaps& maps);

// Distance lines, rings, range arcs and the height line.
void BuildDistanceIndicators(const Ui::Stage& stage, const Maps::AllMaps& maps);

}  // namespace Corvendale::Traffic
