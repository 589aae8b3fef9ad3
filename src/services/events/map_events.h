#pragma once

#include "core/geo/location.h"
#include "engine/math/vector.h"
#include "services/events/event.h"

// The maps: start-up, mode, centre, zoom and extent.

namespace Corvendale {

ORVANE_ENUM(MapTarget, None, SmallMap, BigMap, WorldsizeMap);
ORVANE_ENUM(InitState, None, Ready, Init, Initialised, Force);
ORVANE_ENUM(LocationSource, None, Drone, Pilot, Home, WorldOrigin, UserInteraction, Mission);
ORVANE_ENUM(ZoomState, ZoomIn, ZoomOut);
// Source1 is the flat map, the others are globes.
ORVANE_ENUM(BigMapSource, None, Source1, Source2, Source3);

struct MapInitialisationEvent {
  MapTarget Target{};
  InitState State{};
  ORVANE_TARGETED_EVENT(MapInitialisationEvent, Target, State);
  ORVANE_LABELS("State", State, "Target", Target);
};

// What the centre of the map follows.
struct MapLocationSourceEvent {
  LocationSource Source{};
  ORVANE_EVENT(MapLocationSourceEvent, Source);
  ORVANE_LABELS("LocationSource", Source);
};

// The centre that the user chose by moving the map.
struct CustomLocationEvent {
  Corvendale::Location Location;
  ORVANE_EVENT(CustomLocationEvent, Location);
  static constexpr bool kSkipEventLogging = true;
};

struct BigMapSourceEvent {
  BigMapSource Source{};
  ORVANE_EVENT(BigMapSourceEvent, Source);
};

struct BigMapAdjustmentEvent {
  bool IsAdjusting = false;  // the big map is being placed and levelled
  ORVANE_EVENT(BigMapAdjustmentEvent, IsAdjusting);
  static constexpr bool kSkipEventLogging = true;
};

// Asks for one step of zoom.
struct MapZoomEvent {
  ZoomState State{};
  ORVANE_EVENT(MapZoomEvent, State);
  ORVANE_LABELS("ZoomState", State);
};

// Whether a further step in that direction is possible.
struct ZoomButtonActivityEvent {
  ZoomState State{};
  bool IsActive = false;
  ORVANE_EVENT(ZoomButtonActivityEvent, State, IsActive);
  ORVANE_LABELS("ZoomState", State, "IsActive", IsActive);
};

struct MapScrollerLockEvent {
  bool IsLocked = false;
  ORVANE_EVENT(MapScrollerLockEvent, IsLocked);
  ORVANE_FIXED_TEXT("Corvendale.UI.Event.MapScrollerLockEvent");
};

// The output of the map's virtual joystick.
struct MapControllerEvent {
  Engine::Vec3 Velocity{};
  Engine::Vec3 Rotation{};
  ORVANE_EVENT(MapControllerEvent, Velocity, Rotation);
  ORVANE_FIXED_TEXT("Corvendale.Mapbox.Event.MapControllerEvent");
};

struct WorldSizeBuildingsVisibleEvent {
  bool Visible = false;
  ORVANE_EVENT(WorldSizeBuildingsVisibleEvent, Visible);
};

// The visible part of the front map, in the space of the map's parent: the big map's rectangle, or the small map's
// disc around the origin.
struct MapExtentEvent {
  static constexpr float Radius = 0.25f;

  float MinX = 0;
  float MaxX = 0;
  float MinZ = 0;
  float MaxZ = 0;
  bool HasValue = false;
  ORVANE_RECORD(MapExtentEvent, MinX, MaxX, MinZ, MaxZ);

  MapExtentEvent() = default;
  MapExtentEvent(float minX, float maxX, float minZ, float maxZ)
      : MinX(minX), MaxX(maxX), MinZ(minZ), MaxZ(maxZ), HasValue(true) {}

  bool IsWithinExtent(const Engine::Vec3& position, bool isBigMapVisible) const;
  // The edges count as inside.
  bool IsWithinExtent(float x, float z) const;
  // The height counts towards the distance.
  static bool IsWithinSmallMap(const Engine::Vec3& position);

  // Points (x, z) on the map's edge, for a position outside it.
  static Engine::Vec2 ClosestPointOnSmallMap(const Engine::Vec3& position);
  Engine::Vec2 ClosestPointOnBigMap(const Engine::Vec3& position) const;

  // Bounds that differ only by rounding are equal.
  bool operator==(const MapExtentEvent& other) const;
};

}  // namespace Corvendale
