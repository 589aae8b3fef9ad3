#pragma once

#include <span>

#include "engine/render/renderers.h"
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

// Moves a marker's information panel, on which it sits, to the first free place on the map panel, with a line
// to the marker. There it hides neither the map nor another panel.
class InfoPanelDock : public Engine::Component {
 public:
  Engine::Ref<Engine::Object> face;      // the map panel, in metres
  std::span<const Engine::Vec3> places;  // on the face; with more panels than places, they share
  Engine::Ref<Engine::LineRenderer> leader;
  Engine::Ref<Engine::Object> leaderEnd;

 private:
  void OnEnabled() override;
  void OnDisabled() override;
  void BeforeRender() override;

  std::size_t slot = 0;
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
