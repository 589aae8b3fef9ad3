#pragma once

#include "engine/math/vector.h"
#include "services/events/event.h"

// Demo mode and the emulated drone. Positions are in the scene.

namespace Corvendale {

ORVANE_ENUM(DemoModeState, DemoOff, DemoOnStop, DemoOnPlay, RealDroneConnected);

struct DemoModeControlEvent {
  DemoModeState State{};
  ORVANE_EVENT(DemoModeControlEvent, State);

  bool IsDemomode() const { return State == DemoModeState::DemoOnStop || State == DemoModeState::DemoOnPlay; }
};

struct DemoAnimationPlayEvent {
  bool IsPlaying = false;
  ORVANE_EVENT(DemoAnimationPlayEvent, IsPlaying);
};

struct DroneModelPositionEvent {
  int PositionTransformId = 0;  // the object that reports
  bool HasPosition = false;     // false once it stops reporting
  Engine::Vec3 Position{};
  ORVANE_EVENT(DroneModelPositionEvent, PositionTransformId, HasPosition, Position);
  static constexpr bool kSkipEventLogging = true;
};

// Where the emulated drone steers to.
struct EmulatedDroneTargetEvent {
  Engine::Vec3 PositionTarget{};
  ORVANE_EVENT(EmulatedDroneTargetEvent, PositionTarget);
};

// The user has pointed at a place to engage.
struct EngageLocationSetEvent {
  Engine::Vec3 Position{};
  ORVANE_EVENT(EngageLocationSetEvent, Position);
};

// Sends the emulated drone to the engaged place.
struct TargetEngageEvent {
  Engine::Vec3 Position{};
  ORVANE_EVENT(TargetEngageEvent, Position);
};

}  // namespace Corvendale
