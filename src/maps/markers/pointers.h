#pragma once

#include "maps/map_surface.h"

// A marker that leaves the visible map gives way to an arrow on the rim.

namespace Corvendale::Maps {

// The arrow: slides along the rim and turns its z axis towards its marker. Whatever its parent, it is drawn in the
// units of the map's frame, and four times as large on a big map. Its children hide with the map panel.
class MapLocationMarkerPointer : public Engine::Component {
 public:
  Engine::Ref<MapSurface> Map;
  Engine::Ref<Engine::Object> marker;
  float Offset = 0.002F;  // above the ground at the centre

  // Leaves the arrow where it is while the marker is over the map.
  void Aim();

 private:
  void Start() override;
  void LateUpdate() override { Aim(); }

  Listeners listeners;
};

// Decides late in every frame whether its object is on the map, and shows the symbol or an arrow accordingly.
class MarkerPointerSwitcher : public Engine::Component {
 public:
  Engine::Ref<MapSurface> Map;
  Engine::Template pointerPrefab;  // adds a MapLocationMarkerPointer
  Engine::Ref<Engine::Object> markerMesh;
  Engine::Ref<Engine::Object> markerOrigin;  // the arrow's parent and aim; this object, unless set
  bool isPlaced = false;                     // nothing is switched until it is

  bool IsOnMap() const { return isOnMap; }
  // Empty while the marker is on the map.
  const Engine::Ref<Engine::Object>& Pointer() const { return pointer; }

 protected:
  void Start() override;
  void LateUpdate() override;
  virtual void IsWithinMap();
  virtual void IsOutSideMap();
  virtual void OnPointerCreated(Engine::Object& /*created*/) {}
  void RemovePointer();

  bool hasOrigin = false;
  bool isOnMap = false;
  Engine::Ref<Engine::Object> pointer;
  Listeners listeners;
};

using DroneMarkerPointerSwitcher = MarkerPointerSwitcher;

}  // namespace Corvendale::Maps
