/*
 * Runs the whole program as a separate process, sends it UDP datagrams and judges it by its log
 * and exit code. Data goes out only after a first Run has succeeded, and as the tests read no
 * answer to a datagram, WaitForLog is what tells that it was handled. One test instead takes the
 * ports before the program starts, and the last keeps sending while it shuts down.
 */
#include <csignal>
#include <thread>

#include "links/mavlink/families.h"
#include "tests/system/support/calibration.h"
#include "tests/system/support/program.h"
#include "tests/telemetry/support/envelope_sender.h"

namespace Corvendale::Testing {
namespace {

using testing::HasSubstr;

const Launch kLoggingEvents = {.settings = R"({"LogSetting": {"MinimumLogLevel": 1, "LogEvents": true}})",
                               .size = "320x180"};

TEST(TelemetryPort, GivesAlarmsAfterBadDatagramsAndReportsAfterAMinute) {
  Program orvane(kLoggingEvents);
  ASSERT_TRUE(orvane.Run("wait 0"));
  EnvelopeSender sender;
  // The bytes FF FF 20, the last being the space, read as one protobuf tag: 127 + 127 * 128 + 32 *
  // 16384 = 540671, which is field 67583 (540671 / 8) with the wire type 7 in the low three bits.
  // The message expected below has these numbers and the length of 10 bytes.
  sender.SendBytes("\xFF\xFF garbage");
  sender.SendBytes("");
  sender.Send(Envelope("entity_values { timestamp { seconds: 1 } entity_type: UAV location { latitude: 60 } }"));
  sender.Send(EnvelopeBuilder().FullTelemetry());

  ASSERT_TRUE(orvane.WaitForLog("Event: Corvendale.Std.Data.DiagnosticsEvent"));
  // The checks below read this one copy, so what they look for must be logged by the time of the
  // event awaited above.
  const std::string log = orvane.Log();
  EXPECT_THAT(log, HasSubstr("Event: Corvendale.Std.Data.SystemStatusEvent"));
  EXPECT_THAT(log, HasSubstr("WarningLevel = Level2, IcaoCode = 461F32, RelativeDirection = NorthEast"));
  // Exactly one such error: the garbage gives it, and the empty datagram must add none.
  EXPECT_EQ(Occurrences(log, "[E] [TelemetrySourceUdp]"), 1) << log;
  EXPECT_THAT(log,
              HasSubstr("[E] [TelemetrySourceUdp] Failed to parse incoming data\nstd::invalid_argument: Malformed "
                        "DataEnvelope of 10 bytes: field 67583 at byte 0 has the wire type 7, which does not exist"));
  EXPECT_THAT(log, HasSubstr("[E] [TelemetryService] Telemetry callback failed!\nstd::invalid_argument: The entity "
                             "message has no id"));

  ASSERT_TRUE(orvane.WaitForLog("VehicleTelemetry: 1 events in ", 180s));
  EXPECT_THAT(orvane.Log(), HasSubstr("Udp packets < 10ms: "));
  EXPECT_EQ(orvane.Quit(), 0);
}

TEST(TelemetryPort, AnnouncesAMissionSentInPartsOutOfOrderAndTheNextOne) {
  constexpr Uuid kSurvey{7, 1};
  constexpr Uuid kInspection{7, 2};
  const LocationAlt waypoint{{60.17, 24.94}, 30, AltitudeMode::AboveGroundLevel};
  Program orvane(kLoggingEvents);
  ASSERT_TRUE(orvane.Run("wait 0"));
  EnvelopeSender sender;
  EnvelopeBuilder drone;
  sender.Send(drone.Points(kSurvey, {waypoint, waypoint}, 1, 2));
  sender.Send(drone.Mission(kSurvey, "name: 'Survey' state: READY_TO_RUN"));
  // Part 0 completes the list: 1 waypoint here and the 2 of part 1 make the 3 that are announced.
  sender.Send(drone.Points(kSurvey, {waypoint}, 0, 2));
  ASSERT_TRUE(orvane.WaitForLog("You have new mission named: Survey with 3 waypoints"));

  // Both lists have the points_id 0, as a MAVLink drone sends them.
  sender.Send(drone.Mission(kInspection, "name: 'Inspection' state: READY_TO_RUN"));
  sender.Send(drone.Points(kInspection, {waypoint}));
  ASSERT_TRUE(orvane.WaitForLog("You have new mission named: Inspection with 1 waypoints"));
  EXPECT_EQ(orvane.Quit(), 0);
}

// So is a drone's port: its source says so, and that its decay loop began and ended at once.
TEST(TelemetryPort, TheProgramRunsOnWhenItIsTaken) {
  const UdpSocket squatter(EnvelopeSender::kTelemetryPort);
  const UdpSocket droneSquatter(Links::kDeltaQuad.localPort);
  Program orvane(InFlight(kLoggingEvents));
  ASSERT_TRUE(orvane.WaitForLog("[TelemetrySourceUdp] Caught SocketException while trying to create UdpClient"));
  ASSERT_TRUE(orvane.WaitForLog("[TelemetrySourceDeltaQuad] Could not run ReadAndParseUdp because UdpClient is null"));
  EXPECT_TRUE(orvane.WaitForLog("[TelemetrySourceDeltaQuad] Starting heartbeat decay"));
  EXPECT_TRUE(orvane.Run("wait 0.2"));
  EXPECT_EQ(orvane.Quit(), 0);
}

TEST(TelemetryPort, TheProgramQuitsUnderAFlood) {
  Program orvane(kLoggingEvents);
  ASSERT_TRUE(orvane.Run("wait 0"));
  // Declared after the program, so it is stopped and joined first. Until the test ends it keeps
  // sending, also while the program handles SIGTERM.
  const std::jthread flood([](const std::stop_token& stop) {
    EnvelopeSender sender;
    const std::string datagram = EnvelopeBuilder().Telemetry("altitude_agl: 42").SerializeAsString();
    while (!stop.stop_requested()) sender.SendBytes(datagram);
  });
  ASSERT_TRUE(orvane.Run("wait 1"));
  orvane.Process().SendSignal(SIGTERM);
  EXPECT_EQ(orvane.Process().WaitForExit(), 0);
}

}  // namespace
}  // namespace Corvendale::Testing
