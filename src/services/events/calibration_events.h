#pragma once

#include "core/geo/location.h"
#include "engine/math/vector.h"
#include "services/events/event.h"

// Aligning the scene with the world: the anchor, the origin, north and the floor.

namespace Corvendale {

ORVANE_ENUM(GenericEnumTarget, None, SetInitialDronePosition, SetInitialDroneHeading, AdjustWorldHeading, EyeTracking,
            TriggerPosHeadingRecalibration);
ORVANE_ENUM(AnchorState, None, Set, Setting, Reset);
ORVANE_ENUM(SubCalibrationStates, WaitingCalibration, Calibrating, IsValid, Failed);
ORVANE_ENUM(SpatialMeshDisplayOption, None, Visible, Occlusion);

// The step that a calibration control asks for.
struct GenericEnumEvent {
  GenericEnumTarget Target{};
  ORVANE_TARGETED_EVENT(GenericEnumEvent, Target);
};

struct WorldAnchorPositionSetEvent {
  AnchorState State{};
  Engine::Vec3 Position{};
  ORVANE_EVENT(WorldAnchorPositionSetEvent, State, Position);

  explicit WorldAnchorPositionSetEvent(const Engine::Vec3& position)
      : WorldAnchorPositionSetEvent(AnchorState::Set, position) {}
  explicit WorldAnchorPositionSetEvent(AnchorState state) : WorldAnchorPositionSetEvent(state, {}) {}
};

struct WorldAnchorOrientationSetEvent {
  AnchorState State{};
  double Orientation = 0;  // heading for the world origin, degrees
  ORVANE_EVENT(WorldAnchorOrientationSetEvent, State, Orientation);

  explicit WorldAnchorOrientationSetEvent(double orientation)
      : WorldAnchorOrientationSetEvent(AnchorState::Set, orientation) {}
  explicit WorldAnchorOrientationSetEvent(AnchorState state) : WorldAnchorOrientationSetEvent(state, 0) {}
};

struct WorldAnchorPositionStatusEvent {
  SubCalibrationStates State{};
  ORVANE_EVENT(WorldAnchorPositionStatusEvent, State);
};

struct WorldAnchorOrientationStatusEvent {
  SubCalibrationStates State{};
  ORVANE_EVENT(WorldAnchorOrientationStatusEvent, State);
};

struct AdjustingHeadingEvent {
  bool Adjusting = false;  // the user is turning the world
  ORVANE_EVENT(AdjustingHeadingEvent, Adjusting);
};

struct WorldOriginPositionEvent {
  Engine::Vec3 Position{};  // in the scene
  ORVANE_EVENT(WorldOriginPositionEvent, Position);
};

struct WorldOriginHeadingEvent {
  float HeadingAngle = 0;  // degrees
  ORVANE_EVENT(WorldOriginHeadingEvent, HeadingAngle);
};

// Where on earth the world origin lies.
struct OriginLocationEvent {
  Location Origin;
  ORVANE_EVENT(OriginLocationEvent, Origin);
};

// The yaw that aligns the world root with true north.
struct TrueNorthDegEvent {
  float Degrees = 0;
  ORVANE_EVENT(TrueNorthDegEvent, Degrees);
  ORVANE_LABELS("Heading", Degrees);
};

struct FloorLevelEvent {
  float Level = 0;  // scene height, metres
  ORVANE_EVENT(FloorLevelEvent, Level);
};

struct UserLocationEvent {
  Corvendale::Location Location;
  ORVANE_EVENT(UserLocationEvent, Location);
  static constexpr bool kSkipEventLogging = true;
};

// How the room mesh is drawn, and whether it is being scanned.
struct SpatialMeshEvent {
  SpatialMeshDisplayOption VisibilityOption{};
  bool IsOberving = false;
  ORVANE_EVENT(SpatialMeshEvent, VisibilityOption, IsOberving);
};

}  // namespace Corvendale
