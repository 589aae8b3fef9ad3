#pragma once

#include <functional>
#include <optional>

#include "core/records/entities.h"
#include "maps/globe/globe_surface.h"
#include "maps/markers/pointers.h"

// What every visualiser shares, and those of homes and pilots. A visualiser subscribes in Initialise and not at its
// start, since its map may be inactive for a long time.

namespace Corvendale::Maps {

// Finds where something stands on a front map. On a 3D one the terrain's height comes later, with `onMeasured`.
class GroundPoint {
 public:
  explicit GroundPoint(
      MapSurface& surface, std::function<void()> onMeasured = [] {});

  // In world space, and just clear of the ground.
  Engine::Vec3 At(const Location& location);
  bool IsOnGlobe() const { return terrain.has_value(); }

 private:
  Engine::Ref<MapSurface> map;
  std::optional<TerrainPoint> terrain;
  KeptGeoPoint kept;
};

// Shows one entity on one map, from when both the map and the entity's location are there.
class EntityVisualiser : public Engine::Component {
 public:
  virtual void Initialise(const Uuid& entityId, MapSurface& surface);
  const Uuid& Id() const { return id; }

 protected:
  // `target` is the map whose start-up it waits for.
  explicit EntityVisualiser(MapTarget target) : target(target) {}

  // Hears only this entity, so that a report costs the same however many there are.
  template <class Reading, class Callback>
  void OnOwn(Callback callback) {
    listeners.OnTelemetryOf<Reading>(EntityRecord(id, 0), std::move(callback));
  }
  template <class Reading>
  void FollowLocation() {
    OnOwn<Reading>([this](const Reading& reading) { OnLocationChange(reading.Value); });
  }

  void OnLocationChange(const Location& value);
  bool IsPlaced() const { return hasMapInitialised && location.HasValue(); }
  // Places and shows it, or hides it, as things stand now.
  void Refresh();
  // Called only while IsPlaced.
  virtual void UpdateLocation() = 0;
  virtual void ToggleVisibility() = 0;

  Engine::Ref<MapSurface> map;
  Uuid id;
  Location location;
  Listeners listeners;

 private:
  MapTarget target;
  bool hasMapInitialised = false;
};

// On a front map, flat or 3D: a marker while the entity is within the visible map, else a pointer on the rim. Both hide
// with the map panel.
class SmallMapEntityVisualiser : public EntityVisualiser {
 public:
  SmallMapEntityVisualiser() : EntityVisualiser(MapTarget::SmallMap) {}

  Engine::Ref<Engine::Object> marker;
  Engine::Ref<MapLocationMarkerPointer> pointer;  // optional

  void Initialise(const Uuid& entityId, MapSurface& surface) override;

 protected:
  void LateUpdate() override { CheckIfOnMap(); }
  void UpdateLocation() override;
  void ToggleVisibility() override;
  virtual void CheckIfOnMap();
  bool IsShown() const { return isActive && IsPlaced(); }
  // A metre of height, in world space. It grows with the zoom.
  Engine::Vec3 MetreUp() const;

  bool isOnMap = false;

 private:
  std::optional<GroundPoint> ground;
  Engine::Vec3 defaultScale = Engine::kOne;
  bool isActive = true;
};

// In the real surroundings: a model on the terrain.
class WorldSizeEntityVisualiser : public EntityVisualiser {
 public:
  WorldSizeEntityVisualiser() : EntityVisualiser(MapTarget::WorldsizeMap) {}

  Engine::Ref<Engine::Object> model;

 protected:
  // Every frame, as the terrain's heights arrive late.
  void Update() override;
  void UpdateLocation() override { Owner().SetPosition(place.On(*map, location, true)); }
  void ToggleVisibility() override { model->SetActive(IsPlaced()); }

 private:
  KeptGeoPoint place;
};

// A drone's home on the front map.
class SmallMapHomeEntityVisualiser : public SmallMapEntityVisualiser {
 public:
  void Initialise(const Uuid& entityId, MapSurface& surface) override;
};

// A drone's home in the real surroundings.
class WorldSizeHomeEntityVisualiser : public WorldSizeEntityVisualiser {
 public:
  void Initialise(const Uuid& entityId, MapSurface& surface) override;
};

// A remote controller on the front map. Once it has had the focus it stands for the user, and turns with the head.
class SmallMapPilotEntityVisualiser : public SmallMapEntityVisualiser {
 public:
  Engine::Ref<Engine::Object> fieldOfView;  // a part of the marker that shows from then on

  void Initialise(const Uuid& entityId, MapSurface& surface) override;

 private:
  void LateUpdate() override;

  bool isFocused = false;
};

// A remote controller in the real surroundings, which turns with the head.
class WorldSizePilotEntityVisualiser : public WorldSizeEntityVisualiser {
 public:
  void Initialise(const Uuid& entityId, MapSurface& surface) override;

 private:
  void LateUpdate() override;
};

}  // namespace Corvendale::Maps
