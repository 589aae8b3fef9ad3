#pragma once

#include "maps/scene/maps_scene.h"

namespace Corvendale::Traffic {

// The traffic service's client, the aircraft it reports on every map, their warnings, and the lines and rings that
// give distances from home and from the user.
void BuildTraffic(const Ui::Stage& stage, const Maps::AllMaps& maps);

}  // namespace Corvendale::Traffic
