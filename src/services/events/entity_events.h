/*
 * Defines the records that spawn, remove, place and label the visualisers of entities on the maps.
 * Apart from EntityPositionSourceEvent they have no Key, so the bus keeps a single latest event
 * per type, not one per Id: after spawns of A and then B, a new subscriber is replayed only B.
 */
#pragma once

#include <memory>
#include <string>
#include <utility>

#include "core/geo/location.h"
#include "core/records/mission.h"
#include "core/records/uuid.h"
#include "core/wire/schemas.h"
#include "core/wire/shared_message.h"
#include "services/events/event.h"

// The visualisers of drones, pilots, homes and missions on the maps.

namespace Corvendale {

ORVANE_ENUM(EntityVisualiserType, None, Drone, Pilot, Worldmarker, Waypoint, Plane, Home);
ORVANE_ENUM(MarkerPointerType, None, Drone, Pilot, Worldmarker, Waypoint, Plane);
ORVANE_ENUM(MapType, None, Front, Worldsize, All);
ORVANE_ENUM(PositionSource, None, Direct, Kalman, Smoothed);
ORVANE_ENUM(EntityControlAction, None, Place, PlaceFromAPI, Destroy, DestroyFromAPI, DestroyAll);

struct EntityVisualiserSpawnEvent {
  Uuid Id;
  Location Loc;
  EntityVisualiserType Type{};
  ORVANE_EVENT(EntityVisualiserSpawnEvent, Id, Loc, Type);
  ORVANE_LABELS("Id", Id, "Location", Loc, "Type", Type);

  // Leaves Loc default-constructed; HasValue is still true, so it does not tell whether a location
  // was given.
  EntityVisualiserSpawnEvent(const Uuid& id, EntityVisualiserType type) : EntityVisualiserSpawnEvent(id, {}, type) {}
};

struct MissionVisualiserSpawnEvent {
  // A constant, not a field: it is neither passed to the constructor nor compared, but the text
  // still shows it.
  static constexpr EntityVisualiserType Type = EntityVisualiserType::Waypoint;

  Uuid Id;  // of the mission
  std::shared_ptr<const Corvendale::Mission> Mission;
  ORVANE_EVENT(MissionVisualiserSpawnEvent, Id, Mission);
  ORVANE_LABELS("VehicleId", Id, "Type", Type);
};

struct EntityVisualiserRemoveEvent {
  Uuid Id;
  bool Remove = false;
  ORVANE_EVENT(EntityVisualiserRemoveEvent, Id, Remove);
};

// Which position the visualisers of a map show.
struct EntityPositionSourceEvent {
  // Also the bus key, so All is stored beside the single maps, not over them: When(MapType::Front)
  // passes key 1 but not an event sent for All, which has key 3.
  MapType Target{};
  PositionSource Source{};
  ORVANE_TARGETED_EVENT(EntityPositionSourceEvent, Target, Source);
};

struct EntityInfoVisibilityEvent {
  Uuid Target;  // the empty id addresses every info panel
  bool IsVisible = false;
  ORVANE_EVENT(EntityInfoVisibilityEvent, Target, IsVisible);

  // Explicit, so that a bare bool does not silently turn into an event that addresses all panels.
  explicit EntityInfoVisibilityEvent(bool isVisible) : EntityInfoVisibilityEvent({}, isVisible) {}
};

struct EntityIsOnMapEvent {
  Uuid Target;
  bool IsOnMap = false;
  ORVANE_EVENT(EntityIsOnMapEvent, Target, IsOnMap);
  static constexpr bool kSkipEventLogging = true;
};

struct EntityMarkerPointerSpawnEvent {
  Uuid Id;
  MarkerPointerType Type{};
  ORVANE_EVENT(EntityMarkerPointerSpawnEvent, Id, Type);
};

// Places or removes a drone that the backend reports.
struct EntityControlEvent {
  Guid Id;
  EntityControlAction Action{};
  SharedMessage<Wire::EntityValues> Values;  // none when it is removed
  ORVANE_EVENT(EntityControlEvent, Id, Action, Values);
  ORVANE_LABELS("Values", ValuesText(), "Action", Action, "Id", Id);

  EntityControlEvent(const Guid& id, EntityControlAction action) : EntityControlEvent(id, action, nullptr) {}
  // Implies Place; sending values with PlaceFromAPI needs the constructor that takes all three
  // fields.
  EntityControlEvent(const Guid& id, std::shared_ptr<const Wire::EntityValues> values)
      : EntityControlEvent(id, EntityControlAction::Place, std::move(values)) {}

  std::string ValuesText() const;
};

}  // namespace Corvendale
