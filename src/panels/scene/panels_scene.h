#pragma once

#include "ui/scene/stage.h"

namespace Corvendale::MapKit {
class Tileset;
}

namespace Corvendale::Panels {

// The start-up panel and the belt's panels.
void BuildPanels(const Ui::Stage& stage);
// Two of its parts.
void BuildMapPanels(const Ui::Stage& stage);
void BuildTabbedPanels(const Ui::Stage& stage);

// The view modes, and their bar on the belt, which also holds Play. EFPV looks from `drone`; `terrain` is shown
// there and in the sky view, and loads, hidden, in the others.
void BuildViewModes(const Ui::Stage& stage, Engine::Object& drone, MapKit::Tileset& terrain);

}  // namespace Corvendale::Panels
