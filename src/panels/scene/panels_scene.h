#pragma once

#include "ui/scene/stage.h"

namespace Corvendale::Panels {

// The start-up panel, the belt's panels and the view modes. Build it after the head-up display and the maps, whose
// drone indicator and terrain the view modes look for.
void BuildPanels(const Ui::Stage& stage);

// Its parts.
void BuildMapPanels(const Ui::Stage& stage);
void BuildTabbedPanels(const Ui::Stage& stage);
void BuildViewModes(const Ui::Stage& stage);

}  // namespace Corvendale::Panels
