#pragma once

#include "ui/scene/stage.h"

namespace Corvendale::Hud {

// The monitors, the message feed, the status icons, the compasses, and the drone's indicator unless each drone gets
// its own. Needs the peer discovery and the mission provider among the services.
void BuildHud(const Ui::Stage& stage);

}  // namespace Corvendale::Hud
