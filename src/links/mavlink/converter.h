#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "core/logging/logger.h"
#include "core/records/uuid.h"
#include "core/wire/schemas.h"
#include "links/mavlink/families.h"
#include "links/mavlink/frame.h"

namespace Corvendale::Links {

// The drone's autopilot; its other components share the system id.
constexpr Mavlink::Address kMavlinkDrone{1, 1};

// The charge of a six-cell pack, 0 at 21 V and 1 at 25 V and not clamped, as the mean of the latest readings.
class BatteryMovingAverager {
 public:
  // Nothing until the window has been filled and one more reading has come.
  std::optional<float> TryCalculateMovingAverage(std::uint16_t millivolts);

 private:
  static constexpr int kWindow = 20;

  std::array<float, kWindow> levels{};  // oldest first
  int positionsToFill = kWindow;
};

// Turns the messages of one family's link into envelopes, once its drone has been found.
class MavlinkConverter {
 public:
  explicit MavlinkConverter(const MavlinkFamily& family);

  // Fills an empty envelope. False drops the message; an accepted one may leave the envelope without payload.
  bool TryConvertMavlinkToProtobuf(const Mavlink::Message& message, std::uint64_t timestamp, DataEnvelope& envelope);
  // For a drone that comes back, perhaps with another battery.
  void RestartBatteryAverage() { batteryAverager = {}; }

  const Uuid& VehicleId() const { return vehicleId; }
  // The serial number or remote id that the drone last gave for itself.
  const std::string& ReportedId() const { return reportedId; }

 private:
  // A message on its way into an envelope.
  struct Conversion;

  struct MissionItem {
    std::uint8_t frame;
    double latitude;
    double longitude;
    float altitude;
  };

  struct Mission {
    Uuid id;
    std::size_t count;
    std::map<std::uint16_t, MissionItem> items;  // by sequence number
  };

  bool ConvertDroneState(const Conversion& conversion);
  void ConvertHeartbeat(const Conversion& conversion);
  void ConvertPosition(const Conversion& conversion) const;
  void ConvertBattery(const Conversion& conversion);
  bool ConvertCamera(const Conversion& conversion) const;
  void BeginMission(const Conversion& conversion);
  bool AddMissionItem(const Conversion& conversion);
  void ConvertMissionPoints(const Conversion& conversion, const Mission& mission) const;
  void LogMissionItem(const Mavlink::Message& item) const;
  void LogBatteryInfo(const Mavlink::Message& info) const;
  void ReadIdentity(const Mavlink::Message& message);

  const MavlinkFamily& family;
  Logger log;
  Uuid vehicleId;
  std::string reportedId;
  bool flying = false;
  BatteryMovingAverager batteryAverager;
  std::optional<Mission> currentMission;
};

}  // namespace Corvendale::Links
