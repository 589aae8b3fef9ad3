#pragma once

#include "engine/scene/object.h"

namespace Corvendale::MapKit {
class TileMap;
}

namespace Corvendale::Maps {

// The airspace loader, and a zone marker for the belt's map and for the world-size one. `managers` is always active.
void BuildAirspace(Engine::Object& managers, MapKit::TileMap& panelMap, MapKit::TileMap& worldSizeMap);

}  // namespace Corvendale::Maps
