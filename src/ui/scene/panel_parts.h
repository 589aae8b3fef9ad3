#pragma once

#include "ui/behaviours/slider_handler.h"
#include "ui/behaviours/status_icons.h"

// Ready-made parts for any panel. Each adds one child to a row or column.

namespace Corvendale::Ui {

// Its name and value above, the ends of its range beside it; 0.05 m high.
SliderHandler& AddSlider(Engine::Object& parent, const SliderSettings& settings);
// The slider that dims the surroundings. Any number of them keep in step.
PassthroughDimmingControlPanel& AddDimmingControl(Engine::Object& parent);
// Blank until it is given a status.
StatusIcons& AddStatusIcon(Engine::Object& parent);

}  // namespace Corvendale::Ui
