#pragma once

#include "maps/flat/flat_map.h"
#include "ui/scene/stage.h"

namespace Corvendale::Ui {
class HudClearance;
}  // namespace Corvendale::Ui

namespace Corvendale::Maps {

// The places of the flat maps, for whatever else stands on or around them.
struct MapPlaces {
  // The front map: small on the belt, or big in the room. On the belt it may be inactive for a long time, so whatever
  // must listen belongs under `managers` and puts only its symbols on the map.
  FlatMapSurface& front;
  Engine::ClipVolume& clip;  // the front map's disc or rectangle
  FlatMapSurface& worldSize;

  Engine::Object& managers;        // always active
  Engine::Object& classicMarkers;  // under `managers`: drone, home, pilot and mission, as the older system shows them

  // These two lie like the front map's frame on the belt and have its units, but never turn. The map reaches to
  // MapExtentEvent::Radius, and up to kRimRadius there is room for a compass ring.
  static constexpr float kRimRadius = 0.29F;
  Engine::Object& panel;          // shown while the map panel is open
  Engine::Object& smallMapParts;  // and that only while the flat map is on it
  // Carries the small map. The compass ring takes it over, and turns it.
  Engine::Object& smallMapPivot;
  // Where the ground in the middle of any big map belongs. It moves before the user as the big-map mode comes on,
  // ahead of all who subscribe from Start.
  Engine::Object& bigMapPivot;
  // What the belt has the HUD and the drones' panels keep clear of, which the map's parts beside it join.
  Ui::HudClearance& belt;
};

// Has a marker's information panel stand beside the small map, with a line to the marker. `text` is the panel's.
void DockInfoPanel(const MapPlaces& places, Engine::Object& panel, Engine::Object& text, Engine::Color leaderColor);

// The small, big and world-size map with their markers.
MapPlaces BuildFlatMaps(const Ui::Stage& stage);

}  // namespace Corvendale::Maps
