/*
 * Tests the uploads to the backend, drone positions and usage heartbeats, against a loopback
 * server that records what arrives. The tests set the login directly through SetLogin, send
 * telemetry or events, move the clock and then read the recorded requests. Network replies take
 * real time, so beside stepping the clock the tests pump until an upload or a log line shows up.
 */
#include <gmock/gmock.h>
#include <malloc.h>

#include "backend/auth/auth_service_base.h"
#include "backend/brumwick_telemetry_sender.h"
#include "backend/heartbeat_manager.h"
#include "core/records/telemetry_values.h"
#include "core/records/wire_conversions.h"
#include "proto/backend/data_log.pb.h"
#include "services/events/status_events.h"
#include "telemetry/telemetry_service.h"
#include "tests/backend/support/loopback_backend.h"
#include "tests/services/support/services_test.h"
#include "tests/support/log_capture.h"
#include "tests/support/waiting.h"
#include "tests/telemetry/support/envelope_builder.h"

namespace Corvendale::Backend {
namespace {

using testing::ElementsAre;
using Testing::LoopbackBackend;
using Testing::PumpUntil;

// A login that the test sets directly.
class SetLogin final : public AuthServiceBase {
 public:
  SetLogin() : AuthServiceBase(Logger("SetLogin"), kControlSessionTimeout) {}
  // Uses the bare access token, which the loopback backend accepts without a login call.
  void As(const Uuid& account) { SetCurrentAuthToken(AuthToken{account.ToGuid(), LoopbackBackend::kAccessToken}); }
  Result Deauthorize() override {
    SetCurrentAuthToken(std::nullopt);
    return Result::Succeeded();
  }

 private:
  Task<Result> AuthorizeWithPin(ReportPinCallback) override { std::abort(); }
  Task<Result> AuthorizeWithCredentials(std::string, std::string) override { std::abort(); }
  Task<Result> RefreshCurrentAuthorization(bool) override { std::abort(); }
  Task<> TestTask(int) override { std::abort(); }
};

class UploadsTest : public Testing::ServicesTest {
 public:
  // The authority must be trusted before a client is made. Derived fixtures create theirs after
  // this constructor has run.
  UploadsTest() { backend.Authority().Trust(); }

  Testing::LogCapture log;
  LoopbackBackend backend;
  const std::shared_ptr<SetLogin> login = std::make_shared<SetLogin>();
};

class UplinkTest : public UploadsTest {
 public:
  UplinkTest() { uplink.Start(); }

  void Receive(const std::string& values) { hub.OnData.Send(Testing::Envelope("entity_values {" + values + "}")); }
  void ReceiveDrone(int id) { Receive(fmt::format("entity_type: UAV id {{ lo: {} }}", id)); }

  // Lets time pass until so many uploads have arrived in all; gives their drones.
  std::vector<std::uint64_t> Uploaded(std::size_t count) {
    // More than count may have arrived by then; all are returned, in order of arrival, so a
    // surplus upload fails an exact comparison.
    EXPECT_TRUE(RunInRealTimeUntil([&] { return backend.Count("EntityValuesSend") >= count; }));
    std::vector<std::uint64_t> ids;
    for (const auto& values : backend.Requests<Wire::EntityValues>("EntityValuesSend")) ids.push_back(values.id().lo());
    return ids;
  }

  Telemetry::TelemetryService hub;
  EntityApiService entities{backend.Address()};
  // Refers to the hub and the entity service, so it is declared after them and destroyed before
  // them.
  BrumwickTelemetrySender uplink{hub, *login, entities};
};

TEST_F(UplinkTest, UploadsOnlyTheNewestPoseOfEachDroneOnceLoggedIn) {
  // Neither of the first two may be uploaded: one is no drone, the other has no id.
  Receive("entity_type: SENSOR id { lo: 9 }");
  Receive("entity_type: UAV");
  Receive("entity_type: UAV id { lo: 1 } orientation { heading_deg: 90 }");
  for (int i = 2; i <= 10; ++i) {
    Receive(fmt::format(
        "entity_type: UAV id {{ lo: 1 }} timestamp {{ seconds: {0} }} location {{ latitude: {0} }} battery_level: 1",
        i));
  }
  RunFor(5s);
  login->As({1, 1});
  Uploaded(1);
  ReceiveDrone(2);

  EXPECT_THAT(Uploaded(2), ElementsAre(1, 2));
  // The upload is merged: the heading comes from the first message for drone 1, time and location
  // from the last of the nine after it, and the battery level is left out.
  EXPECT_EQ(backend.Requests<Wire::EntityValues>("EntityValuesSend")[0].ShortDebugString(),
            "timestamp { seconds: 10 } id { lo: 1 } entity_type: UAV location { latitude: 10 } orientation { "
            "heading_deg: 90 }");
  EXPECT_EQ(backend.Calls("EntityValuesSend")[0].authorization, "Bearer access-secret-");
}

TEST_F(UplinkTest, WhatAFailedPassDidNotDeliverGoesOutTwentySecondsLater) {
  backend.Fail("EntityValuesSend", StatusCode::Internal);
  login->As({1, 1});
  for (const int id : {1, 2, 3}) ReceiveDrone(id);
  RunFor(1100ms);
  ASSERT_TRUE(PumpUntil([&] { return log.Contains("[E] [BrumwickTelemetrySender] Failure"); }));
  backend.Restore("EntityValuesSend");

  RunFor(19s);
  EXPECT_FALSE(PumpUntil([&] { return backend.Count("EntityValuesSend") > 1; }, 100ms));
  RunFor(1100ms);
  ASSERT_TRUE(PumpUntil([&] { return backend.Count("EntityValuesSend") == 4; }));
  // The leading 1 is the refused upload, which the backend records as well. That failure ended the
  // pass and put drone 1 behind the others, so the next pass sends 2, 3, 1.
  EXPECT_THAT(Uploaded(4), ElementsAre(1, 2, 3, 1));
}

TEST_F(UplinkTest, LogOutEndsThePassAndTheRestWaitsForTheNextLogin) {
  login->As({1, 1});
  for (const int id : {1, 2}) ReceiveDrone(id);
  clock.Advance(1s);
  // A single pump lets the first upload start but not the second, so the logout falls in the
  // middle of a pass.
  Dispatcher::Pump();
  login->Deauthorize();
  EXPECT_THAT(Uploaded(1), ElementsAre(1));
  EXPECT_FALSE(PumpUntil([&] { return backend.Count("EntityValuesSend") > 1; }, 100ms));

  login->As({1, 1});
  EXPECT_THAT(Uploaded(2), ElementsAre(1, 2));
  EXPECT_FALSE(log.Contains("Failure"));
}

TEST_F(UplinkTest, KeepsTheDronesHeardOfLastAndUploadsThemOnceLoggedIn) {
  constexpr int kDrones = 3 * BrumwickTelemetrySender::kMaxDrones;
  DataEnvelope drone = Testing::Envelope("entity_values { entity_type: UAV id { lo: 1 } location { latitude: 60 } }");
  std::size_t heapAtCap = 0;
  for (int id = 1; id <= kDrones; ++id) {
    drone.mutable_entity_values()->mutable_id()->set_lo(id);
    hub.OnData.Send(drone);
    if (id == BrumwickTelemetrySender::kMaxDrones) heapAtCap = mallinfo2().uordblks;
  }
  // All drones past the cap, twice as many as it holds, may together add less than 1 MiB, as each
  // new one replaces an old one.
  EXPECT_LT(mallinfo2().uordblks - heapAtCap, 1U << 20U);
  EXPECT_EQ(log.Count("[W] [BrumwickTelemetrySender] More than 10000 drones: each new one now pushes out the one heard "
                      "of longest ago"),
            1);

  login->As({1, 1});
  // With a cap of 10000, ids 1 to 30000 leave 20001 to 30000, and the one heard of longest ago
  // goes first.
  EXPECT_EQ(Uploaded(1).front(), kDrones - BrumwickTelemetrySender::kMaxDrones + 1);
}

class HeartbeatTest : public UploadsTest {
 public:
  HeartbeatTest() {
    services->Add<IAuthService>(login);
    services->Add(std::make_shared<LogApiService>(backend.Address()));
    AddObject().Add<HeartbeatManager>();
  }

  // The one beat that is due within this time.
  Wire::UsageHeartbeat BeatAfter(Duration time) {
    const std::size_t before = backend.Count("HeartbeatSend");
    // Without this the line of an earlier beat would end the wait below at once.
    log.Clear();
    RunFor(time);
    EXPECT_TRUE(PumpUntil([&] { return log.Contains("Sent heartbeat") || log.Contains("Failed to send heartbeat"); }));
    EXPECT_EQ(backend.Count("HeartbeatSend"), before + 1);
    // A failed beat is recorded too, and the number of earlier beats is the index of the new one.
    return backend.Requests<Wire::UsageHeartbeat>("HeartbeatSend").at(before);
  }
};

TEST_F(HeartbeatTest, BeatsEveryMinuteWithTheCurrentUserAndModePastFailures) {
  using Ops = Wire::UsageHeartbeat::OpsUsage;
  RunFor(10s);
  login->As({1, 1});
  Services::Send(DroneConnectionStateEvent(ConnectionStates::Connected));
  telemetry.Send<IsFlying>(true);
  backend.Fail("HeartbeatSend", StatusCode::Internal);

  const Wire::UsageHeartbeat first = BeatAfter(6s);
  EXPECT_EQ(first.ops().mode(), Ops::FLYING);
  EXPECT_EQ(ToUuid(first.user_id()), (Uuid{1, 1}));
  EXPECT_EQ(first.entity_type(), Wire::HEADSET);
  EXPECT_EQ(first.platform(), Wire::QUEST) << "Linux runs as Quest";
  EXPECT_NE(ToUuid(first.entity_id()), Uuid());

  backend.Restore("HeartbeatSend");
  login->Deauthorize();
  // One beat falls due in these 61 seconds and the next one checked in the 60 after, hence the 120
  // seconds between the two timestamps.
  RunFor(61s);
  login->As({2, 2});
  Services::Send(DroneConnectionStateEvent(ConnectionStates::Disconnected));

  const Wire::UsageHeartbeat second = BeatAfter(60s);
  // Reading the mode of an absent ops gives a default value, so its presence is checked first.
  EXPECT_TRUE(second.has_ops());
  // IsFlying was last sent as true; the lost connection alone makes the mode GROUNDED.
  EXPECT_EQ(second.ops().mode(), Ops::GROUNDED);
  EXPECT_EQ(ToUuid(second.user_id()), (Uuid{2, 2}));
  EXPECT_NEAR(second.timestamp().seconds() - first.timestamp().seconds(), 120, 2);
}

}  // namespace
}  // namespace Corvendale::Backend
