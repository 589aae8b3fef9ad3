#pragma once

#include "engine/math/vector.h"
#include "services/events/event.h"

// The video feed, its displays and its projection.

namespace Corvendale {

ORVANE_ENUM(VideoDisplayId, None, DroneIndicatorDisplay);
ORVANE_ENUM(GimbalAdjustmentType, Pitch = 1, Yaw, Roll, FOV);

// The empty record reads Connected: test HasValue first.
struct VideoConnectionStateEvent {
  ORVANE_NESTED_ENUM(ConnectionStates, Connected, Disconnected);

  ConnectionStates State{};
  ORVANE_EVENT(VideoConnectionStateEvent, State);
};

struct VideoDisplaySizeEvent {
  VideoDisplayId Target{};
  float Size = 0;  // scale factor
  ORVANE_TARGETED_EVENT(VideoDisplaySizeEvent, Target, Size);
};

// One step of moving the video panel by hand.
struct VideoPositioningEvent {
  Engine::Quat RotationDelta;
  float PositionDelta = 0;
  bool AdjustingStarted = false;
  ORVANE_EVENT(VideoPositioningEvent, RotationDelta, PositionDelta, AdjustingStarted);
  ORVANE_LABELS("RotationDelta", RotationDelta);
};

struct VideoTouchEvent {
  Engine::Vec2 Uv{};
  Engine::Vec2 PixelCoords{};  // whole pixels of the video
  Engine::Vec3 WorldPoint{};
  ORVANE_EVENT(VideoTouchEvent, Uv, PixelCoords, WorldPoint);
  static constexpr bool kSkipEventLogging = true;
};

struct VideoProjectionToggleEvent {
  bool Enable = false;
  ORVANE_EVENT(VideoProjectionToggleEvent, Enable);
};

// A correction to the projector's aim or field of view.
struct GimbalAdjustmentEvent {
  GimbalAdjustmentType Type{};
  float Value = 0;  // signed step
  ORVANE_EVENT(GimbalAdjustmentEvent, Type, Value);
};

struct VideoDebugIntervalEvent {
  int Interval = 0;
  ORVANE_EVENT(VideoDebugIntervalEvent, Interval);

  int Key() const { return Interval; }
};

}  // namespace Corvendale
