#pragma once

#include <cstdint>

#include "core/records/uuid.h"
#include "engine/math/vector.h"
#include "services/events/event.h"

// The drone indicator and what stands around it.

namespace Corvendale {

struct DroneAltitudeEvent {
  std::uint64_t Timestamp = 0;  // of the reading, Unix milliseconds
  float Value = 0;              // metres
  ORVANE_EVENT(DroneAltitudeEvent, Timestamp, Value);
  ORVANE_LABELS("Value", Value, "Timestamp", Timestamp);
  static constexpr bool kSkipEventLogging = true;
};

// Where a drone's indicator stands in the scene.
struct DroneSmoothedPositionEvent {
  Uuid Id;
  Engine::Vec3 Position{};
  ORVANE_EVENT(DroneSmoothedPositionEvent, Id, Position);
  ORVANE_LABELS("Position", Position, "Id", Id);
  static constexpr bool kSkipEventLogging = true;
};

// The drone that the maps follow.
struct DroneFocusEvent {
  Uuid Id;
  ORVANE_EVENT(DroneFocusEvent, Id);
};

// The pilot that the maps follow.
struct PilotFocusEvent {
  Uuid Id;
  ORVANE_EVENT(PilotFocusEvent, Id);
};

// The drone whose indicator has the focus.
struct IndicatorFocusEvent {
  Uuid Id;
  ORVANE_EVENT(IndicatorFocusEvent, Id);
};

struct PredictedIndicatorControlEvent {
  float FutureDeltaTime = 0;  // how far the prediction looks ahead, seconds
  ORVANE_EVENT(PredictedIndicatorControlEvent, FutureDeltaTime);
};

struct HazardWarningDistanceSettingEvent {
  static constexpr float kOff = -1;

  float Distance = 0;  // metres, or kOff
  ORVANE_EVENT(HazardWarningDistanceSettingEvent, Distance);
};

struct DroneLatLongDisplayEnabledEvent {
  bool IsEnabled = false;
  ORVANE_EVENT(DroneLatLongDisplayEnabledEvent, IsEnabled);
};

struct DronePanelCanDetachEvent {
  bool CanDetach = false;
  ORVANE_EVENT(DronePanelCanDetachEvent, CanDetach);
};

// The label of the distance from home to the drone.
struct HomeDroneDistanceTextEvent {
  float Distance = 0;  // metres
  bool IsVisible = false;
  ORVANE_EVENT(HomeDroneDistanceTextEvent, Distance, IsVisible);
  static constexpr bool kSkipEventLogging = true;

  explicit HomeDroneDistanceTextEvent(float distance) : HomeDroneDistanceTextEvent(distance, true) {}
  explicit HomeDroneDistanceTextEvent(bool isVisible) : HomeDroneDistanceTextEvent(0, isVisible) {}
};

// The same for one of several drones.
struct HomeDroneDistanceTextEvent2 {
  Uuid Id;
  float Distance = 0;  // metres
  bool IsVisible = false;
  ORVANE_EVENT(HomeDroneDistanceTextEvent2, Id, Distance, IsVisible);
  static constexpr bool kSkipEventLogging = true;

  HomeDroneDistanceTextEvent2(const Uuid& id, float distance) : HomeDroneDistanceTextEvent2(id, distance, true) {}
  HomeDroneDistanceTextEvent2(const Uuid& id, bool isVisible) : HomeDroneDistanceTextEvent2(id, 0, isVisible) {}
};

}  // namespace Corvendale
