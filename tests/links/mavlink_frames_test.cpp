/*
 * Compares the MAVLink codec with recorded frames in both directions. PinnedMessages builds each
 * message through the field setters, ReadRecorded loads the frames from a text file, and the name
 * of the message joins the two. The test decodes every recorded frame and compares id, sender and
 * payload, then encodes the message again and compares all the bytes. Because a name without a
 * frame is passed over, the counts at the end are what notices missing data.
 */
#include <algorithm>
#include <map>
#include <set>
#include <sstream>

#include <gmock/gmock.h>

#include "links/mavlink/frame.h"
#include "tests/links/support/hex.h"
#include "tests/support/files.h"

// Each message that we read or send, against frames that an encoder written elsewhere made of the same values
// (tests/links/data/README.md). A wrong checksum extra, length or field offset shows here.

namespace Corvendale::Links::Mavlink {
namespace {

constexpr Address kDrone{1, 1};
constexpr Address kOrvane{124, 93};

// Read by nobody, but it tells an empty payload from a full one.
constexpr Field<std::int32_t> kImageIndex{44};

// The sequence number is part of the frame's header and its checksum, so it must match the
// recorded one for the bytes to agree.
struct Pinned {
  std::string name;  // as in the data file
  std::uint8_t sequence;
  Message message;
};

std::vector<Pinned> PinnedMessages() {
  using enum MessageId;
  // Inside this function a bare Heartbeat is the enumerator, while before a double colon the
  // compiler looks for a type or namespace, so Heartbeat::kAutopilot still finds the field. The
  // sender is the drone unless another is given, and the second heartbeat shows that the sender is
  // really read from the frame.
  const auto from = [](MessageId id, Address sender = kDrone) { return Message{id, sender}; };
  return {
      {"HEARTBEAT", 1, from(Heartbeat).Set(Heartbeat::kAutopilot, 3).Set(Heartbeat::kSystemStatus, 4)},
      {"HEARTBEAT_OF_ORVANE", 2,
       from(Heartbeat, kOrvane)
           .Set(Heartbeat::kAutopilot, Heartbeat::kAutopilotInvalid)
           .Set(Heartbeat::kSystemStatus, Heartbeat::kStateActive)},
      {"GPS_RAW_INT", 3, from(GpsRawInt).Set(Gps::kRawIntSatellitesVisible, 14)},
      {"GPS_STATUS", 4, from(GpsStatus).Set(Gps::kStatusSatellitesVisible, 9)},
      {"ATTITUDE", 5,
       from(MessageId::Attitude).Set(Attitude::kRoll, 0.25).Set(Attitude::kPitch, -0.5).Set(Attitude::kYaw, 1.5)},
      {"GLOBAL_POSITION_INT", 6,
       from(MessageId::GlobalPositionInt)
           .Set(GlobalPositionInt::kLat, 601700000)
           .Set(GlobalPositionInt::kLon, 249400000)
           .Set(GlobalPositionInt::kAlt, 70000)
           .Set(GlobalPositionInt::kRelativeAlt, 50000)
           .Set(GlobalPositionInt::kVx, 150)
           .Set(GlobalPositionInt::kVy, -250)
           .Set(GlobalPositionInt::kVz, 30)},
      {"MISSION_COUNT", 7, from(MessageId::MissionCount).Set(MissionCount::kCount, 3)},
      {"REQUEST_DATA_STREAM", 8,
       from(MessageId::RequestDataStream)
           .Set(RequestDataStream::kRate, 10)
           .Set(RequestDataStream::kTargetSystem, 1)
           .Set(RequestDataStream::kTargetComponent, 1)
           .Set(RequestDataStream::kStreamId, 6)
           .Set(RequestDataStream::kStartStop, 1)},
      {"MISSION_ITEM_INT", 9,
       from(MessageId::MissionItemInt)
           .Set(MissionItemInt::kX, 601712345)
           .Set(MissionItemInt::kY, 249412345)
           .Set(MissionItemInt::kZ, 35.5)
           .Set(MissionItemInt::kSeq, 2)
           .Set(MissionItemInt::kCommand, 16)
           .Set(MissionItemInt::kFrame, MissionItemInt::kFrameGlobalRelativeAltInt)},
      {"COMMAND_LONG_REQUEST_MESSAGE", 10,
       from(CommandLong, kOrvane)
           .Set(CommandLong::kCommand, CommandLong::kRequestMessage)
           .Set(CommandLong::kTargetSystem, 1)
           .Set(CommandLong::kTargetComponent, 1)
           .Set(CommandLong::kParam1, 259)
           .Set(CommandLong::kParam7, 1)},
      {"COMMAND_LONG_SET_MESSAGE_INTERVAL", 11,
       from(CommandLong, kOrvane)
           .Set(CommandLong::kCommand, CommandLong::kSetMessageInterval)
           .Set(CommandLong::kTargetSystem, 1)
           .Set(CommandLong::kTargetComponent, 1)
           .Set(CommandLong::kParam1, 262)
           .Set(CommandLong::kParam2, 1'000'000)
           .Set(CommandLong::kParam7, 1)},
      {"HIGHRES_IMU", 12, from(MessageId::HighresImu).Set(HighresImu::kPressureAlt, 123.25)},
      {"ALTITUDE", 13, from(MessageId::Altitude).Set(Altitude::kAmsl, 85.5).Set(Altitude::kRelative, 42.25)},
      {"BATTERY_STATUS", 14,
       from(MessageId::BatteryStatus).Set(BatteryStatus::kFirstVoltage, 23100).Set(BatteryStatus::kRemaining, -1)},
      {"AUTOPILOT_VERSION", 15,
       from(MessageId::AutopilotVersion)
           .Set(AutopilotVersion::kUid, 0x0102030405060708)
           .Set(AutopilotVersion::kVendorId, 0x26AC)
           .Set(AutopilotVersion::kProductId, 0x0011)
           .Set(AutopilotVersion::kUid2, "\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0A\x0B\x0C\x0D\x0E\x0F\x10\x11\x12")},
      {"HOME_POSITION", 16,
       from(MessageId::HomePosition).Set(HomePosition::kLatitude, 601690000).Set(HomePosition::kLongitude, 249410000)},
      {"CAMERA_CAPTURE_STATUS", 17,
       from(MessageId::CameraCaptureStatus)
           .Set(CameraCaptureStatus::kVideoStatus, CameraCaptureStatus::kCaptureInProgress)},
      {"CAMERA_IMAGE_CAPTURED", 18, from(CameraImageCaptured).Set(kImageIndex, 7)},
      {"VIDEO_STREAM_INFORMATION", 19,
       from(MessageId::VideoStreamInformation).Set(VideoStreamInformation::kUri, "rtsp://192.168.53.1:8554/live")},
      {"COMPONENT_INFORMATION_BASIC", 20,
       from(ComponentInformationBasic).Set(ComponentInformationBasic::kSerialNumber, "DQ-2026-00042")},
      {"OPEN_DRONE_ID_BASIC_ID", 21,
       from(MessageId::OpenDroneIdBasicId)
           .Set(OpenDroneIdBasicId::kIdType, 1)
           .Set(OpenDroneIdBasicId::kUasId, "1581F5FKD2250013")},
  };
}

// A message may lack a frame in one of the versions, so look frames up with find.
struct Recorded {
  std::map<std::pair<std::string, int>, std::string> frames;  // by name, then version (1 or 2)
  std::map<std::string, std::size_t> baseLengths;             // of the messages that version 1 can carry
};

// Each line holds a name, a kind and a value, parted by white space. For the kind "base" the value
// is a decimal length; any other kind is the version number and the value is the frame in hex. A
// kind that does not start with a number makes stoi throw, which fails the test.
Recorded ReadRecorded() {
  Recorded recorded;
  std::istringstream lines(Testing::ReadFile(Testing::SourcePath("tests/links/data/mavlink_frames.txt")));
  for (std::string line; std::getline(lines, line);) {
    // Blank lines and lines that start with # carry no data.
    if (line.empty() || line.front() == '#') continue;
    std::istringstream fields(line);
    std::string name;
    std::string kind;
    std::string value;
    fields >> name >> kind >> value;
    if (kind == "base") {
      recorded.baseLengths[name] = std::stoul(value);
    } else {
      recorded.frames[{name, std::stoi(kind)}] = Testing::FromHex(value);
    }
  }
  return recorded;
}

TEST(MavlinkFrames, ReadAndWriteEveryMessageAsAnotherEncoderDoes) {
  const auto [recorded, baseLengths] = ReadRecorded();
  std::set<MessageId> pinned;
  for (const Pinned& expected : PinnedMessages()) {
    if (const auto base = baseLengths.find(expected.name); base != baseLengths.end()) {
      // Version 1 leaves off the extension fields, also where they are not zero.
      Message full = expected.message;
      // Fills the whole payload, extensions included, with a byte that is not zero, so that
      // leaving them off must come from the message's base length and not from trailing zeros.
      std::ranges::fill(full.payload, 0xA5);
      const std::string frame = EncodeFrame(full, Version::One, expected.sequence);
      // A version 1 frame has six bytes before the payload and two of checksum after it, so a
      // heartbeat with its base of 9 makes 17 bytes.
      EXPECT_EQ(frame.size(), 6 + base->second + 2) << expected.name;
      // The second byte of the frame is the payload's length. The cast is needed because char may
      // be signed, and lengths above 127 would then come out negative.
      EXPECT_EQ(static_cast<std::uint8_t>(frame[1]), base->second) << expected.name;
    }
    for (const auto& [version, kind] : {std::pair{1, Version::One}, std::pair{2, Version::Two}}) {
      const auto frame = recorded.find({expected.name, version});
      // A version that was not recorded is skipped in silence; a misspelt name would be too, were
      // it not for the count of ids below.
      if (frame == recorded.end()) continue;
      SCOPED_TRACE(expected.name + " in version " + std::to_string(version));
      pinned.insert(expected.message.id);

      const auto read = DecodeFrame(AsBytes(frame->second));
      ASSERT_TRUE(read);
      EXPECT_EQ(read->id, expected.message.id);
      EXPECT_EQ(read->sender, expected.message.sender);
      // Version 2 cuts zero bytes off the end of a payload, so this holds only if decoding fills
      // them in again up to the full length.
      EXPECT_EQ(read->payload, expected.message.payload);
      // Compared as hex so that a mismatch can be read in the test's output. Equal bytes cover the
      // header, the sequence and the checksum as well.
      EXPECT_EQ(Testing::ToHex(EncodeFrame(expected.message, kind, expected.sequence)), Testing::ToHex(frame->second));
    }
  }
  // All but BATTERY_INFO, which that encoder does not know.
  EXPECT_EQ(pinned.size(), 19U);
  EXPECT_EQ(recorded.size(), 29U);
  // Five of the twenty-one names have no base length, because their ids are above 255 and version
  // 1 has a single byte for the id.
  EXPECT_EQ(baseLengths.size(), 16U);
}

}  // namespace
}  // namespace Corvendale::Links::Mavlink
