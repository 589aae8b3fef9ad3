#pragma once

#include <cstdint>
#include <string>

#include "core/records/status.h"
#include "core/records/telemetry_enums.h"
#include "core/records/uuid.h"
#include "services/events/event.h"

// Alarms of the drone and warnings of other aircraft. SystemStatusEvent and SafeSkyTrafficEvent come with this header.

namespace Corvendale {

// Numbered as on the wire.
ORVANE_ENUM(DiagnosticType, Unknown, Other, Air1860, Battery, Camera, CenterBoard, OnScreenDisplay, FlightController,
            Gimbal, Lightbridge, RemoteController, Vision, Rtk, DeviceHealthInformation);

// A fault that the drone reports.
struct DiagnosticsEvent {
  std::uint64_t Instant = 0;  // Unix milliseconds
  Uuid VehicleId;
  DiagnosticType Type{};
  int ComponentIndex = 0;
  int Code = 0;
  std::string Reason;
  std::string Solution;
  ORVANE_EVENT(DiagnosticsEvent, Instant, VehicleId, Type, ComponentIndex, Code, Reason, Solution);
  ORVANE_FIXED_TEXT("Corvendale.Std.Data.DiagnosticsEvent");

  // The caller decides whether the telemetry carries a diagnostic.
  static DiagnosticsEvent FromTelemetry(const Wire::VehicleTelemetry& telemetry);
};

using Diagnostic = DiagnosticsEvent;

// An aircraft that the drone's own receiver hears.
struct AdsbWarningEvent {
  std::uint64_t Instant = 0;  // Unix milliseconds
  Uuid VehicleId;
  std::string IcaoCode;
  AdsbWarningLevel WarningLevel{};
  AdsbRelativeDirection RelativeDirection{};
  float HeadingDeg = 0;
  int DistanceMeter = 0;
  double Latitude = 0;
  double Longitude = 0;
  ORVANE_EVENT(AdsbWarningEvent, Instant, VehicleId, IcaoCode, WarningLevel, RelativeDirection, HeadingDeg,
               DistanceMeter, Latitude, Longitude);
  ORVANE_LABELS("Instant", Instant, "WarningLevel", WarningLevel, "IcaoCode", IcaoCode, "RelativeDirection",
                RelativeDirection, "DistanceMeter", DistanceMeter, "Latitude", Latitude);

  // The caller decides whether the telemetry carries a warning.
  static AdsbWarningEvent FromTelemetry(const Wire::VehicleTelemetry& telemetry);
};

using AdsbWarning = AdsbWarningEvent;

struct AdsbWarningInfoEvent {
  AdsbRelativeDirection Target{};
  AdsbWarningLevel Level{};
  bool Flag = false;  // a warning is active in that direction
  ORVANE_TARGETED_EVENT(AdsbWarningInfoEvent, Target, Level, Flag);
};

// The gravest level among the aircraft in a direction and how many have it, sent when either changes, and Unknown with
// 0 once the last has gone. The bus keeps the latest of each direction.
struct CompassRingWarningEvent {
  AdsbRelativeDirection Dir{};
  AdsbWarningLevel Level{};
  int Count = 0;  // warnings in that direction
  ORVANE_EVENT(CompassRingWarningEvent, Dir, Level, Count);

  ORVANE_KEYED_BY(Dir);

  CompassRingWarningEvent(AdsbRelativeDirection dir, int count)
      : CompassRingWarningEvent(dir, AdsbWarningLevel::Unknown, count) {}
};

// Sent when the lines of a direction change. The bus keeps the latest of each direction.
struct PlaneInfoEvent {
  AdsbRelativeDirection Dir{};
  std::string Builder;  // the warning lines for that direction
  ORVANE_EVENT(PlaneInfoEvent, Dir, Builder);

  ORVANE_KEYED_BY(Dir);
};

}  // namespace Corvendale
