#pragma once

#include "ui/scene/stage.h"

namespace Corvendale::Demo {

// The demo drone with its telemetry and clip, the debug drones, and the model of an emulated drone.
void BuildDemo(const Ui::Stage& stage);

}  // namespace Corvendale::Demo
