#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The part of the published MAVLink message set that Orvane speaks.
namespace Corvendale::Links::Mavlink {

constexpr std::size_t kLargestPayloadBytes = 255;

enum class MessageId : std::uint32_t {
  Heartbeat = 0,
  GpsRawInt = 24,
  GpsStatus = 25,
  Attitude = 30,
  GlobalPositionInt = 33,
  MissionCount = 44,
  RequestDataStream = 66,
  MissionItemInt = 73,
  CommandLong = 76,
  HighresImu = 105,
  Altitude = 141,
  BatteryStatus = 147,
  AutopilotVersion = 148,
  HomePosition = 242,
  CameraInformation = 259,  // asked for, never read
  CameraCaptureStatus = 262,
  CameraImageCaptured = 263,
  VideoStreamInformation = 269,
  BatteryInfo = 370,
  ComponentInformationBasic = 396,
  OpenDroneIdBasicId = 12900,
};

// A number at a byte offset of a payload.
template <class T>
struct Field {
  std::size_t offset;
};

// A fixed run of bytes or characters in a payload.
struct ArrayField {
  std::size_t offset;
  std::size_t size;
};

constexpr double kUnitsPerDegree = 1e7;  // of every integer latitude and longitude

namespace Heartbeat {
constexpr Field<std::uint8_t> kAutopilot{5}, kSystemStatus{7};
constexpr std::uint8_t kAutopilotInvalid = 8;
constexpr std::uint8_t kStateStandby = 3, kStateActive = 4;
}  // namespace Heartbeat

namespace Gps {
constexpr Field<std::uint8_t> kRawIntSatellitesVisible{29}, kStatusSatellitesVisible{0};
constexpr std::uint8_t kSatellitesUnknown = 255;
}  // namespace Gps

namespace Attitude {
constexpr Field<float> kRoll{4}, kPitch{8}, kYaw{12};  // radians
}

namespace GlobalPositionInt {
constexpr Field<std::int32_t> kLat{4}, kLon{8};
constexpr Field<std::int32_t> kAlt{12}, kRelativeAlt{16};  // millimetres
constexpr Field<std::int16_t> kVx{20}, kVy{22}, kVz{24};   // centimetres a second north, east and down
}  // namespace GlobalPositionInt

namespace MissionCount {
constexpr Field<std::uint16_t> kCount{0};
}

namespace RequestDataStream {
constexpr Field<std::uint16_t> kRate{0};
constexpr Field<std::uint8_t> kTargetSystem{2}, kTargetComponent{3}, kStreamId{4}, kStartStop{5};
}  // namespace RequestDataStream

namespace MissionItemInt {
constexpr Field<std::int32_t> kX{16}, kY{20};
constexpr Field<float> kZ{24};
constexpr Field<std::uint16_t> kSeq{28}, kCommand{30};
constexpr Field<std::uint8_t> kFrame{34};
constexpr std::uint8_t kFrameMission = 2, kFrameGlobalRelativeAltInt = 6;
}  // namespace MissionItemInt

namespace CommandLong {
constexpr Field<float> kParam1{0}, kParam2{4}, kParam7{24};
constexpr Field<std::uint16_t> kCommand{28};
constexpr Field<std::uint8_t> kTargetSystem{30}, kTargetComponent{31};
constexpr std::uint16_t kSetMessageInterval = 511, kRequestMessage = 512;
}  // namespace CommandLong

namespace HighresImu {
constexpr Field<float> kPressureAlt{52};
}

namespace Altitude {
constexpr Field<float> kAmsl{12}, kRelative{20};
}

namespace BatteryStatus {
constexpr Field<std::uint16_t> kFirstVoltage{10};  // millivolts
constexpr Field<std::int8_t> kRemaining{35};       // percent; negative when unknown
constexpr std::uint16_t kVoltageUnknown = 65535;
}  // namespace BatteryStatus

namespace AutopilotVersion {
constexpr Field<std::uint64_t> kUid{8};
constexpr Field<std::uint16_t> kVendorId{32}, kProductId{34};
constexpr ArrayField kUid2{60, 18};
}  // namespace AutopilotVersion

namespace HomePosition {
constexpr Field<std::int32_t> kLatitude{0}, kLongitude{4};
}

namespace CameraCaptureStatus {
constexpr Field<std::uint8_t> kVideoStatus{17};
constexpr std::uint8_t kCaptureInProgress = 1;
}  // namespace CameraCaptureStatus

namespace VideoStreamInformation {
constexpr ArrayField kUri{53, 160};
}

namespace BatteryInfo {
constexpr Field<float> kDischargeMinimumVoltage{0}, kChargingMinimumVoltage{4}, kChargingMaximumVoltage{12};
constexpr Field<std::uint8_t> kStateOfHealth{47};
}  // namespace BatteryInfo

namespace ComponentInformationBasic {
constexpr ArrayField kSerialNumber{128, 32};
}

namespace OpenDroneIdBasicId {
constexpr Field<std::uint8_t> kIdType{22};
constexpr ArrayField kUasId{24, 20};
}  // namespace OpenDroneIdBasicId

// Names of enumeration values, for the log. A value without a known name gives its number.
std::string DataStreamName(int value);
std::string FrameName(int value);
std::string CommandName(int value);
std::string OpenDroneIdTypeName(int value);

}  // namespace Corvendale::Links::Mavlink
