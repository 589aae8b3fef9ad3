/*
 * Runs the three builders in turn on one stage; the last two also get the maps.
 */
#include "traffic/scene/traffic_scene.h"

#include "traffic/scene/traffic_parts.h"

namespace Corvendale::Traffic {

void BuildTraffic(const Ui::Stage& stage, const Maps::AllMaps& maps) {
  BuildTrafficClient(stage);
  BuildAircraft(stage, maps);
  BuildDistanceIndicators(stage, maps);
}

}  // namespace Corvendale::Traffic
