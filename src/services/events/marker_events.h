#pragma once

#include <string>

#include "core/geo/location.h"
#include "core/records/uuid.h"
#include "engine/math/vector.h"
#include "services/events/event.h"

// World markers. All markers share one key, so the bus replays only the last event of any of them.

namespace Corvendale {

// The FromAPI actions come from the backend and are never sent back to it.
ORVANE_ENUM(WorldMarkerControlAction, None, Spawn, Place, PlaceFromAPI, PlaceOnDrone, Destroy, DestroyFromAPI,
            DestroyAll);
ORVANE_ENUM(MarkerSetType, Create = 1, Delete, Move);

// The one command stream that every map and the backend link obey.
struct WorldMarkerControlEvent {
  WorldMarkerControlAction Action{};
  Location CreateLocation;
  Guid Id;
  ORVANE_EVENT(WorldMarkerControlEvent, Action, CreateLocation, Id);
  ORVANE_LABELS("CreateLocation", CreateLocation, "Action", Action, "Id", Id);

  explicit WorldMarkerControlEvent(WorldMarkerControlAction action) : WorldMarkerControlEvent(action, {}, {}) {}
  WorldMarkerControlEvent(WorldMarkerControlAction action, const Guid& id) : WorldMarkerControlEvent(action, {}, id) {}
  WorldMarkerControlEvent(WorldMarkerControlAction action, const Location& location)
      : WorldMarkerControlEvent(action, location, {}) {}
  WorldMarkerControlEvent(const Location& location, const Guid& id)
      : WorldMarkerControlEvent(WorldMarkerControlAction::Place, location, id) {}
};

// A marker has found its height above the ground, or is gone.
struct HeightAdjustedMarkerSetEvent {
  Guid Id;
  Engine::Vec3 Position{};  // in the scene
  Corvendale::MarkerSetType MarkerSetType{};
  ORVANE_EVENT(HeightAdjustedMarkerSetEvent, Id, Position, MarkerSetType);
  ORVANE_LABELS("Position", Position);

  HeightAdjustedMarkerSetEvent(const Guid& id, Corvendale::MarkerSetType type)
      : HeightAdjustedMarkerSetEvent(id, {}, type) {}
};

struct WorldMarkerInfoEvent {
  Guid Id;
  std::string Builder;  // the text of the marker's information panel
  ORVANE_EVENT(WorldMarkerInfoEvent, Id, Builder);
};

struct WorldMarkerInfoVisibilityEvent {
  Guid Id;
  bool IsVisible = false;
  ORVANE_EVENT(WorldMarkerInfoVisibilityEvent, Id, IsVisible);
};

// The text that the backend holds for a shared marker.
struct WorldMarkerMetaInfoEvent {
  Guid Id;
  std::string Meta;
  ORVANE_EVENT(WorldMarkerMetaInfoEvent, Id, Meta);
};

}  // namespace Corvendale
