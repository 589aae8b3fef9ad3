/*
 * Tests the backend's API clients over real connections to a loopback server that can play
 * scripted replies, stall, fail or stop. They cover streamed sequences and their cancellation,
 * reply limits, the status codes of failures and the check of the server's certificate. A sequence
 * is read one item at a time with Next, and an empty item marks its end. The last test compares
 * encoded messages byte by byte without a server.
 */
#include "backend/api_services.h"

#include <gmock/gmock.h>

#include "proto/backend/entity_api.pb.h"
#include "proto/backend/log_api.pb.h"
#include "proto/backend/training_api.pb.h"
#include "proto/compliance/compliance.pb.h"
#include "tests/backend/support/loopback_backend.h"
#include "tests/support/tasks.h"

namespace Corvendale::Backend {
namespace {

using Testing::Await;
using Testing::LoopbackBackend;
using Testing::PumpUntil;

constexpr const char* kToken = LoopbackBackend::kAccessToken;

Wire::EntityValues State(std::uint64_t id) {
  Wire::EntityValues values;
  values.mutable_id()->set_lo(id);
  return values;
}

// Protobuf's base-128 form: seven bits a byte, lowest first, with the high bit set while more
// follow. 300 becomes AC 02.
std::string Varint(std::size_t value) {
  std::string bytes;
  for (; value >= 0x80; value >>= 7) bytes += static_cast<char>((value & 0x7F) | 0x80);
  return bytes + static_cast<char>(value);
}

// The message padded to `bytes` in all with a field that this program does not know and keeps.
std::string Padded(const std::string& message, std::size_t bytes) {
  const std::string tag = "\xC2\x3E";  // field 1000, length-delimited
  // The length prefix takes room from the padding whose length it states, so its size is tried
  // until both agree. For 200 bytes and an empty message, one byte would leave 197, which needs
  // two; two leave 196, and 2 + 2 + 196 = 200.
  for (std::size_t lengthBytes = 1;; ++lengthBytes) {
    const std::size_t padding = bytes - message.size() - tag.size() - lengthBytes;
    if (Varint(padding).size() == lengthBytes) return message + tag + Varint(padding) + std::string(padding, 'x');
  }
}

// Only RpcError becomes a code; another exception passes through and fails the test.
template <class T>
StatusCode StatusOf(Task<T> task) {
  try {
    Await(std::move(task));
    return StatusCode::OK;
  } catch (const RpcError& failure) {
    return failure.Code();
  }
}

class ApiServicesTest : public testing::Test {
 public:
  // Runs while `entities` is being initialized, so the authority is trusted before the client
  // exists. `backend` must stay declared before `entities` for this.
  static std::string TrustedAddress(const LoopbackBackend& server) {
    server.Authority().Trust();
    return server.Address();
  }

  StatusCode Send(std::string_view token = kToken) const {
    return StatusOf(entities.EntityValuesSend(token, State(1)));
  }

  LoopbackBackend backend;
  EntityApiService entities{TrustedAddress(backend)};
};

TEST_F(ApiServicesTest, WatchGivesAllStoredStatesThenAnotherClientsLiveOnes) {
  constexpr std::uint64_t kStored = 1000;
  for (std::uint64_t id = 0; id < kStored; ++id) backend.Publish(State(id));
  auto states = entities.EntityValuesWatch(kToken, {});

  for (std::uint64_t id = 0; id < kStored; ++id) ASSERT_EQ(Await(states.Next()).value().id().lo(), id);
  Testing::Running live(states.Next());
  // The state is sent only when the watch has reached the backend, so that it arrives as a live
  // one and not among the stored ones.
  ASSERT_TRUE(PumpUntil([&] { return backend.Count("EntityValuesWatch") == 1; }));
  const EntityApiService other(backend.Address());
  Await(other.EntityValuesSend(kToken, State(kStored)));

  EXPECT_EQ(live.Result().value().id().lo(), kStored);
  EXPECT_EQ(backend.Calls("EntityValuesWatch")[0].authorization, "Bearer access-secret-");
}

TEST_F(ApiServicesTest, FailureFollowsTheDeliveredItemsAndEndsTheSequence) {
  // The stored states come from a query that precedes the watch. Here it gives one state and then
  // fails, so the watch is never opened.
  backend.Play("EntityValuesQuery", {{State(1).SerializeAsString()}, StatusCode::DataLoss});
  auto states = entities.EntityValuesWatch(kToken, {});

  EXPECT_EQ(StatusOf(states.Next()), StatusCode::OK);
  EXPECT_EQ(StatusOf(states.Next()), StatusCode::DataLoss);
  EXPECT_FALSE(Await(states.Next()).has_value());
  EXPECT_EQ(backend.Count("EntityValuesWatch"), 0U);
}

// States that come faster than they are read wait in the backend: the watch holds only about a megabyte of them.
TEST_F(ApiServicesTest, AWatchOfLargeStatesReadsOnlyAFewAheadAndDeliversThemAll) {
  constexpr std::uint64_t kStates = 200;
  constexpr std::size_t kMostAhead = 16;  // a megabyte's worth, and one or two in the transport
  std::vector<std::string> replies;
  // At half a megabyte each, two states fill the megabyte that may be held, and all 200 make 100
  // MB.
  for (std::uint64_t id = 0; id < kStates; ++id) replies.push_back(Padded(State(id).SerializeAsString(), 512 * 1024));
  backend.Play("EntityValuesQuery", {replies});
  auto states = entities.EntityValuesWatch(kToken, {});

  ASSERT_EQ(Await(states.Next()).value().id().lo(), 0U);
  // Expected to time out: for the full five seconds the count written must not pass the bound.
  EXPECT_FALSE(PumpUntil([&] { return backend.Written("EntityValuesQuery") > kMostAhead; }, 5s))
      << backend.Written("EntityValuesQuery") << " states were taken while one was read";
  // Holding back must lose nothing and keep the order.
  for (std::uint64_t id = 1; id < kStates; ++id) ASSERT_EQ(Await(states.Next()).value().id().lo(), id);
}

// A reply that no record of the backend's needs is refused, however the call goes on.
TEST_F(ApiServicesTest, AReplyLargerThanTheLimitFailsItsCall) {
  constexpr auto kLimit = static_cast<std::size_t>(kMaxReplyBytes);
  const std::pair<std::size_t, StatusCode> cases[] = {{kLimit, StatusCode::OK},
                                                      {kLimit + 1, StatusCode::ResourceExhausted},
                                                      {100 * kLimit, StatusCode::ResourceExhausted}};
  for (const auto& [bytes, status] : cases) {
    // The reply holds nothing but an unknown field, so its size is the only thing that can make it
    // fail.
    backend.Play("EntityValuesSend", {{Padded("", bytes)}});
    EXPECT_EQ(Send(), status) << bytes;
  }
}

TEST_F(ApiServicesTest, ReleasingAHalfReadSequenceCancelsItsCall) {
  Wire::TrainingScenario scenario;
  scenario.set_name("Hover");
  // After its 1000 replies the server leaves the call open, so the call can end only from the
  // client's side.
  backend.Play("ScenarioList", {.replies = std::vector(1000, scenario.SerializeAsString()), .stall = true});
  const TrainingApiService training(backend.Address());
  {
    // The sequence is destroyed at the end of this block with 999 items unread, which must cancel
    // the call.
    auto scenarios = training.ListScenario(kToken, {});
    EXPECT_EQ(Await(scenarios.Next()).value().name(), "Hover");
  }
  EXPECT_TRUE(PumpUntil([&] { return backend.OpenCalls() == 0; }));
}

TEST_F(ApiServicesTest, BadTokensAndRepliesFailOnlyTheirCall) {
  // A line break cannot stand in a header value, yet the caller sees the same code as for an
  // expired token.
  EXPECT_EQ(Send("line\nbreak"), StatusCode::Unauthenticated);
  EXPECT_EQ(Send("expired"), StatusCode::Unauthenticated);
  // No reply, one that does not parse, and two where one is expected.
  for (const std::vector<std::string>& replies : {std::vector<std::string>{}, {"\xFF"}, {"", ""}}) {
    backend.Play("EntityValuesSend", {replies});
    EXPECT_EQ(Send(), StatusCode::Internal);
  }
  backend.Restore("EntityValuesSend");
  EXPECT_EQ(Send(), StatusCode::OK);
}

TEST_F(ApiServicesTest, FirstCallAfterAnOutageGetsThrough) {
  backend.Stop();
  EXPECT_EQ(Send(), StatusCode::Unavailable);
  backend.Start();
  // The same client is used again, so it must reconnect by itself without passing on another
  // failure.
  EXPECT_EQ(Send(), StatusCode::OK);
}

TEST_F(ApiServicesTest, DisposeEndsAStalledCall) {
  backend.Stall("EntityValuesSend");
  Testing::Running stalled(entities.EntityValuesSend(kToken, State(1)));
  // Waits until the call is open at the backend, so that Dispose meets a call under way.
  ASSERT_TRUE(PumpUntil([&] { return backend.OpenCalls() == 1; }));

  entities.Dispose();

  EXPECT_THROW(stalled.Result(), RpcError);
  // A disposed client refuses new calls with Cancelled.
  EXPECT_EQ(Send(), StatusCode::Cancelled);
}

TEST_F(ApiServicesTest, TalksOnlyToATrustedServerOfTheRightName) {
  const LoopbackBackend stranger;
  // Its authority is trusted below, so only the name in its certificate is wrong, while the
  // stranger's authority is not trusted.
  const LoopbackBackend misnamed(0, "DNS:elsewhere.test");
  const EntityApiService toStranger(stranger.Address());
  const EntityApiService toMisnamed(TrustedAddress(misnamed));

  EXPECT_EQ(StatusOf(toStranger.EntityValuesSend(kToken, State(1))), StatusCode::Unavailable);
  EXPECT_EQ(StatusOf(toMisnamed.EntityValuesSend(kToken, State(1))), StatusCode::Unavailable);
  // Both connections fail before a call is made, so neither server gets to see the token.
  EXPECT_EQ(stranger.Count("EntityValuesSend") + misnamed.Count("EntityValuesSend"), 0U);
  // An address without TLS is refused when the client is made, not at its first call.
  EXPECT_THROW(EntityApiService("http://127.0.0.1:80"), std::invalid_argument);
}

TEST(BackendSchemasTest, EncodeAsTheBackendExpects) {
  using namespace std::string_literals;
  Wire::UsageHeartbeat heartbeat;
  heartbeat.set_entity_type(Wire::HEADSET);
  heartbeat.set_platform(Wire::QUEST);
  // Touching the empty message makes it present: A2 01 is the tag of field 20 (20 * 8 + 2 = 162),
  // and 00 its length. The `s` suffix keeps the zero bytes in the expected string.
  heartbeat.mutable_ops();
  EXPECT_EQ(heartbeat.SerializeAsString(), "\x20\x02\x28\x05\xA2\x01\x00"s);

  Wire::EntityQuery query;
  query.mutable_since();
  // A zero that was set is still written, as 50 00 for field 10, and so differs from a limit left
  // unset.
  query.set_limit(0);
  query.set_sort_direction(corvendale::rpc::std::SORT_ASC);
  EXPECT_EQ(query.SerializeAsString(), "\x12\x00\x50\x00\x58\x00"s);

  Wire::TrainingVehicle vehicle;
  vehicle.set_min_speed(0);
  EXPECT_EQ(vehicle.SerializeAsString(), "\xA8\x01\x00"s);

  corvendale::proto::compliance::Flight flight;
  flight.set_weather("rain");
  EXPECT_EQ(flight.SerializeAsString(), "\xC2\x02\x04rain"s);
}

}  // namespace
}  // namespace Corvendale::Backend
