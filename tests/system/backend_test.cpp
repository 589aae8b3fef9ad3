/*
 * Runs the whole program against a loopback backend, starting from a stored login, and checks
 * which calls arrive, what they carry and what the program logs. The fixture logs in before each
 * test body; the test then bends the backend, the token file or the launch environment before it
 * starts the program, so that even the first call meets the changed conditions. Positions go in
 * through the relay, and those that reach the backend are read back from its recorded requests.
 */
#include <csignal>

#include "proto/backend/data_log.pb.h"
#include "tests/support/tasks.h"
#include "tests/system/support/backend_fixture.h"
#include "tests/telemetry/support/envelope_sender.h"

namespace Corvendale::Testing {
namespace {

using testing::HasSubstr;
using testing::Not;

// Has to outlast the twenty seconds that pass between a failed send and the next one.
constexpr Duration kPatience = 90s;

// The program as an earlier login has left it.
class LoggedInTest : public BackendFixture {
 public:
  LoggedInTest() { LogIn(data.Path()); }

  // The count runs over the whole test, so calls that came in before this wait count too, as do
  // calls that the backend failed.
  bool Receives(const std::string& method, std::size_t count = 1) const {
    return PumpUntil([&] { return backend.Count(method) >= count; }, kPatience);
  }

  void SendPosition(int latitude) {
    // The doubled braces are fmt's escape: latitude 3 gives "location { latitude: 3 }".
    relay.Send(drone.Values(fmt::format("entity_type: UAV location {{ latitude: {} }}", latitude)));
  }

  EnvelopeBuilder drone;
  EnvelopeSender relay;
};

TEST_F(LoggedInTest, SendsHeartbeatsAndAfterAFailureTheNewestStateTwentySecondsLater) {
  backend.Fail("EntityValuesSend", Backend::StatusCode::Internal);
  Program orvane(Online());
  ASSERT_TRUE(orvane.WaitForLog("Successfully refreshed current authorization"));
  const Instant beforeFailure = Clock::Now();
  SendPosition(0);
  // The failure has to be in the log before the backend is restored, or the first send might
  // succeed and there would be nothing to wait out.
  ASSERT_TRUE(orvane.WaitForLog("[E] [BrumwickTelemetrySender] Failure"));
  backend.Restore("EntityValuesSend");
  // These all arrive while the sender holds back after the failure, so only the last of them
  // should go out.
  for (int latitude = 1; latitude <= 10; ++latitude) SendPosition(latitude);

  ASSERT_TRUE(Receives("EntityValuesSend", 2));
  EXPECT_GE(Clock::Now() - beforeFailure, 20s);
  ASSERT_TRUE(Receives("HeartbeatSend"));
  // Leaves time for a surplus send to show up before the exact count below.
  ASSERT_TRUE(orvane.Run("wait 1.5"));
  EXPECT_EQ(orvane.Quit(), 0);

  ASSERT_EQ(backend.Count("EntityValuesSend"), 2U);
  // Index 0 is the call that failed with latitude 0; index 1 is the one after the pause, which
  // skips 1 to 9.
  EXPECT_EQ(backend.Requests<Wire::EntityValues>("EntityValuesSend")[1].location().latitude(), 10);
  EXPECT_EQ(backend.Calls("EntityValuesSend")[1].authorization, "Bearer access-secret-2");
  const auto heartbeat = backend.Requests<Wire::UsageHeartbeat>("HeartbeatSend")[0];
  EXPECT_EQ(heartbeat.user_id().hi(), LoopbackBackend::kAccountId.MostSignificantBits);
  EXPECT_EQ(heartbeat.platform(), Wire::QUEST) << "Linux runs as Quest";
}

TEST_F(LoggedInTest, AnEntityMessageThatTheHoldersRefuseStillReachesTheUplink) {
  Program orvane(Online());
  ASSERT_TRUE(orvane.WaitForLog("Successfully refreshed current authorization"));
  DataEnvelope untimed = drone.Values("entity_type: UAV location { latitude: 7 }");
  // The missing timestamp is what the holders refuse; the uplink has to pass the message on
  // regardless.
  untimed.mutable_entity_values()->clear_timestamp();
  relay.Send(untimed);

  ASSERT_TRUE(Receives("EntityValuesSend"));
  EXPECT_EQ(backend.Requests<Wire::EntityValues>("EntityValuesSend")[0].location().latitude(), 7);
  EXPECT_TRUE(orvane.WaitForLog("[E] [TelemetryService] Telemetry callback failed!"));
  EXPECT_EQ(orvane.Quit(), 0);
}

TEST_F(LoggedInTest, QuitsWhileEveryCallIsStalled) {
  for (const char* method : {"RefreshTokenAuth", "EntityValuesSend", "HeartbeatSend"}) backend.Stall(method);
  Program orvane(Online());
  // Each call is seen to arrive before the signal is sent, so the program really has all three
  // open when it is told to end.
  ASSERT_TRUE(Receives("RefreshTokenAuth"));
  SendPosition(1);
  ASSERT_TRUE(Receives("EntityValuesSend") && Receives("HeartbeatSend"));

  orvane.Process().SendSignal(SIGTERM);

  EXPECT_EQ(orvane.Process().WaitForExit(20s), 0);
  // The closing line at the very end of the log shows that the shutdown ran through in order and
  // was not cut short.
  EXPECT_THAT(orvane.Log(), testing::EndsWith("Closing down logging...\n"));
  // A refresh that never got its answer must not cost the user the stored login.
  EXPECT_TRUE(std::filesystem::exists(tokenFile));
}

TEST_F(LoggedInTest, StaysAuthorizedButSendsNothingToAnUntrustedServer) {
  const CertificateAuthority another;
  Launch launch = Online();
  // The program now trusts only an authority that did not sign the backend's certificate, so the
  // TLS handshake fails and no call gets as far as being counted.
  launch.environment["SSL_CERT_FILE"] = another.File();
  Program orvane(launch);

  ASSERT_TRUE(orvane.WaitForLog("Auto-refresh was not successful"));
  EXPECT_THAT(orvane.Log(), HasSubstr("Message = The device is authorized"));
  EXPECT_EQ(backend.Count("RefreshTokenAuth"), 0U);
}

TEST_F(LoggedInTest, CorruptTokenFileMeansNotAuthorized) {
  // Overwrites the good token file that the fixture's login left.
  WriteFile(tokenFile, "garbage");
  Program orvane(Online());

  EXPECT_TRUE(orvane.WaitForLog("Id = AuthService, Message = The device is not authorized, Level = 2"));
  // Looked at right after the log line, so the file has to be gone by the time the program reports
  // the device as not authorized.
  EXPECT_FALSE(std::filesystem::exists(tokenFile));
}

TEST_F(LoggedInTest, WithoutABackendHostItIsAuthorizedLocallyAndCallsNobody) {
  Launch launch = Online();
  launch.environment.erase("ORVANE_BACKEND_HOST");
  Program orvane(launch);
  ASSERT_TRUE(orvane.WaitForLog("Message = The device is authorized"));
  SendPosition(1);
  // Gives the position and a heartbeat time to go out, if they wrongly would, before the counts
  // are read.
  ASSERT_TRUE(orvane.Run("wait 4"));
  EXPECT_EQ(orvane.Quit(), 0);

  EXPECT_THAT(orvane.Log(), testing::AllOf(HasSubstr("Running offline"), Not(HasSubstr("[E] [Brumwick")),
                                           Not(HasSubstr("send heartbeat"))));
  EXPECT_EQ(backend.Count("RefreshTokenAuth") + backend.Count("EntityValuesSend") + backend.Count("HeartbeatSend"), 0U);
}

// Offline the panel says that there is no backend and offers only the local login, which works.
TEST_F(LoggedInTest, WithoutABackendHostDeauthorizedItOffersOnlyTheLocalLogin) {
  Launch launch = Online();
  launch.environment.erase("ORVANE_BACKEND_HOST");
  const auto calls = [&] { return backend.Count("UserAuth") + backend.Count("PinLoginSessionCreate"); };
  // The fixture's own login may already have called the backend, so the test compares with this
  // count rather than with zero.
  const std::size_t callsBefore = calls();
  Program orvane(launch);
  ASSERT_TRUE(orvane.Run("click Authorization\nexpect There is no backend: the device is authorized locally"));
  ASSERT_TRUE(
      orvane.Run("click Deauthorize\nclick Deauthorize\nexpect There is no backend: this program runs offline"));
  orvane.Screenshot("login_offline");
  EXPECT_TRUE(orvane.WaitForLog("Message = The device is not authorized"));
  for (const std::string& text : orvane.Texts()) {
    EXPECT_THAT(text, Not(HasSubstr("Log in with"))) << "only the local login works offline";
  }
  ASSERT_TRUE(orvane.Run("click Authorize locally\nexpect The device was successfully authorized"));
  ASSERT_TRUE(orvane.Run("expect Account ID: "));
  EXPECT_EQ(orvane.Quit(), 0);
  EXPECT_EQ(calls(), callsBefore);
}

}  // namespace
}  // namespace Corvendale::Testing
