#include "traffic/scene/traffic_parts.h"

namespace Corvendale::Traffic {

void BuildDistanceIndicators(const Ui::Stage& /*stage*/, const Maps::AllMaps& /*maps*/) {}

}  // namespace Corvendale::Traffic
