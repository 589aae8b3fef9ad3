#pragma once

#include "engine/text/text.h"
#include "maps/flat/flat_map.h"
#include "maps/map_scroller.h"

// What stands on and around the small map.

namespace Corvendale::Maps {

// The map's scale: a bar of a round length on the ground, with its label. Zoom levels outside 4 to 20 have none.
class DistanceMeasurement : public Engine::Component {
 public:
  Engine::Ref<MapKit::TileMap> map;
  Engine::Ref<Engine::Object> distanceLabel;
  Engine::Ref<Engine::Object> bar;  // one unit long; its x scale becomes its length in the map's frame
  Engine::Ref<Engine::Text> text;
  float longestBar = 1;  // in the map's frame

  void ZoomChanged(int zoomLevel);

 private:
  void Start() override;

  double shownMetres = 0;
  Subscriptions subscriptions;
};

// Opens and closes the map panel.
class FrontPanelToggleReceiver : public Engine::Component {
 public:
  Engine::Ref<Engine::Object> open;
  Engine::Ref<Engine::Object> distanceLabels;
  Engine::Ref<MapScroller> touchPanel;

 private:
  void Start() override;

  Listeners listeners;
};

// Shows a text in place of the map until there is a drone with a known origin, or a demo.
class InfoTextManager : public Engine::Component {
 public:
  Engine::Ref<Engine::Text> text;

 private:
  void Start() override;
  void Refresh();

  Listeners listeners;
};

}  // namespace Corvendale::Maps
