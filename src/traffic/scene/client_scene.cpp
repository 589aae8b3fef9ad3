#include "traffic/scene/traffic_parts.h"

namespace Corvendale::Traffic {

void BuildTrafficClient(const Ui::Stage& /*stage*/) {}

}  // namespace Corvendale::Traffic
