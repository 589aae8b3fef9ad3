#pragma once

#include "maps/flat/flat_map.h"
#include "services/events/calibration_events.h"

// The front map as the small map on the belt and as the big map in the room.

namespace Corvendale::Ui {
class HudClearance;
}

namespace Corvendale::Maps {

// Moves the map's frame between its two anchors, switches its layers, and levels the big map.
class MapModeChangeManager : public Engine::Component {
 public:
  Engine::Ref<MapKit::TileMap> map;
  Engine::Ref<Engine::Object> bigMapPivotPoint;
  Engine::Ref<Engine::Object> smallMapPivotPoint;
  Engine::Ref<Engine::Object> worldRoot;
  Engine::Ref<Engine::Object> smallMapComponents;
  Engine::Ref<Engine::Object> bigMapComponents;
  Engine::Ref<Engine::Object> bigMapLabels;
  Engine::LayerMask mask{Engine::Layers::Map, Engine::Layers::GlobeMap};  // the ground to level by
  bool isSatellitemode = false;

 private:
  void Start() override;

  Engine::Object& MapRoot() const { return *map->Owner().Parent(); }
  void SwitchMode();
  void ToggleFeature();
  Task<> Level();
  // Brings the ground at the centre to the anchor's height; false if there is none yet.
  bool RaiseToAnchor();
  void AlignToNorth();
  void SetAdjusting(bool value);

  BigMapWatcher bigMap;
  bool isAdjusting = false;
  Engine::Routine levelling{*this};
  Listeners listeners;
};

// Puts its object before the user whenever the big-map mode comes on.
class BigMapAnchor : public Engine::Component {
 public:
  Engine::Vec3 offset{};  // from the head, along its heading

 private:
  void OnCreated() override;

  bool wasOn = false;
  Listeners listeners;
};

// Brings controls that stand on the belt to the big map's far edge while it is shown, where they stand clear of it and
// in view, raised and turned to the eyes, and puts them back when it goes. There they stand in one row, left to right,
// scaled to read as they do on the belt.
class BigMapControls : public Engine::Component {
 public:
  Engine::Ref<MapSurface> map;
  Engine::Ref<Ui::HudClearance> hud;  // which the controls join, for the HUD to give way to them at the edge too
  // Each laid out, with an element on itself or its first child; or a column, whose content goes once it is built.
  struct Control {
    Engine::Ref<Engine::Object> object;
    bool isColumn = false;
  };
  std::vector<Control> controls;

 private:
  struct Home {
    Engine::Ref<Engine::Object> parent;
    Engine::Vec3 position;
    Engine::Quat rotation;
    Engine::Vec3 scale;
  };

  void Start() override;
  void LateUpdate() override;
  void Carry(bool toMap);
  void LayOut();

  BigMapWatcher bigMap;
  std::vector<Engine::Ref<Engine::Object>> carried;
  std::vector<Home> homes;
  float height = 0;  // of the row, in metres of the belt
  bool isCarried = false;
};

// Shows its object while the big map is being levelled.
class BigMapLoadingReceiver : public Engine::Component {
 private:
  void Start() override;

  Listeners listeners;
};

// Widens the area that the map covers with tiles while the big-map mode is on.
class CameraAspect : public Engine::Component {
 public:
  Engine::Ref<MapKit::TileMap> map;

 private:
  void Start() override;

  Listeners listeners;
};

// Publishes the big map's extent, and shapes the clip volume: the small map's disc, or that extent.
class TilesToClipMap : public Engine::Component {
 public:
  Engine::Ref<FlatMapSurface> map;
  Engine::Ref<Engine::ClipVolume> clippingSphere;  // on a child of the map's frame

 private:
  void Update() override;

  MapExtentEvent MeasureExtent() const;

  MapExtentEvent lastSentExtentEvent;
};

// Only clips a map's tiles, and puts them where casts for the map find them.
class TilesToClipMapSim : public Engine::Component {
 public:
  Engine::Ref<MapKit::TileMap> map;
  Engine::Ref<Engine::ClipVolume> clippingSphere;

 private:
  void OnCreated() override {
    map->clip = clippingSphere;
    map->tileLayer = Engine::Layers::Map;
  }
};

// Stretches its object, a unit box with the pivot at a corner, over the big map's extent.
class MapExtentReceiver : public Engine::Component {
 private:
  void Start() override;

  Listeners listeners;
};

// Keeps its object, a child of the map's frame, at the height of the ground at the centre.
class GroundLevelFollower : public Engine::Component {
 public:
  Engine::Ref<MapSurface> map;

 private:
  void LateUpdate() override { Owner().SetLocalPosition(Engine::kUp * map->GroundLevel()); }
};

}  // namespace Corvendale::Maps
