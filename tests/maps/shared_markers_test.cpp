/*
 * Runs SharedMarkersManager against a loopback backend and checks both directions of the exchange:
 * local marker events that become EntityValuesSend requests, and the EntityValuesQuery stream
 * whose replies become marker and drone events. Start registers the auth service and the entity
 * API before it adds the manager, and StartWatch announces the small map, which sets off the
 * query. Calls travel in real time while frames run on the test clock, so the tests wait for a
 * count or a log line before they compare.
 */
#include "maps/world_markers/shared_markers.h"

#include "backend/api_services.h"
#include "backend/auth/editor_test_auth_service.h"
#include "core/records/wire_conversions.h"
#include "proto/backend/entity_api.pb.h"
#include "services/events/entity_events.h"
#include "services/events/map_events.h"
#include "tests/backend/support/loopback_backend.h"
#include "tests/services/support/services_test.h"
#include "tests/support/log_capture.h"

namespace Corvendale::Maps {
namespace {

using namespace Testing;
using testing::ElementsAre;
using Action = WorldMarkerControlAction;

// The first half is the same for these ids, so the number alone tells them apart; the send test
// prints it back as lo().
Guid Id(std::uint64_t number) { return Uuid{1, number}.ToGuid(); }

// Number 0 leaves the id unset and an empty latitude leaves the location unset, which is how
// incomplete values are made. Longitude is not set here, so it reads as 0.
Wire::EntityValues Value(Wire::EntityType type, std::uint64_t number, std::optional<double> latitude) {
  Wire::EntityValues values;
  values.set_entity_type(type);
  if (number != 0) *values.mutable_id() = ToId(Id(number));
  if (latitude) values.mutable_location()->set_latitude(*latitude);
  return values;
}

// Carries an id but no location, so a deletion must be recognised by its flag.
Wire::EntityValues Deleted(Wire::EntityType type, std::uint64_t number) {
  Wire::EntityValues values = Value(type, number, {});
  values.set_is_deleted(true);
  return values;
}

class SharedMarkersTest : public ServicesTest {
 public:
  // Without authorisation the same services are registered, but the auth service starts without a
  // token.
  void Start(bool authorized = true) {
    backend.Authority().Trust();
    backend.Play("EntityValuesSend", {.replies = {""}});
    services->Add<Backend::IAuthService>(std::make_shared<Backend::EditorTestAuthService>(
        Backend::EditorTestAuthService::Settings{.authorizeFromStart = authorized}));
    services->Add(std::make_shared<Backend::EntityApiService>(backend.Address()));
    AddObject().Add<SharedMarkersManager>();
    RunFrames();
  }

  // The wait is just over five seconds, the same that the reconnecting test gives the second
  // connection.
  void StartWatch() {
    Services::Send(MapInitialisationEvent(MapTarget::SmallMap, InitState::Initialised));
    RunFor(5100ms);
  }

  LoopbackBackend backend;
  LogCapture log;
};

// Id 1 is placed twice but sent once, with its first latitude. Ids 2 and 3 came from the API and
// are not sent back; 3 is also destroyed from there, so DestroyAll has 1 and 2 left to delete.
// Destroying the unknown 4 sends nothing. That makes three requests.
TEST_F(SharedMarkersTest, SendsAMarkerOnceAndEveryKnownOneAtRemoveAll) {
  Start();
  Services::Send(WorldMarkerControlEvent(Location(60, 25), Id(1)));
  Services::Send(WorldMarkerControlEvent(Location(61, 25), Id(1)));
  Services::Send(WorldMarkerControlEvent(Action::PlaceFromAPI, Location(62, 25), Id(2)));
  Services::Send(WorldMarkerControlEvent(Action::PlaceFromAPI, Location(63, 25), Id(3)));
  Services::Send(WorldMarkerControlEvent(Action::DestroyFromAPI, Id(3)));
  Services::Send(WorldMarkerControlEvent(Action::Destroy, Id(4)));
  Services::Send(WorldMarkerControlEvent(Action::DestroyAll));
  ASSERT_TRUE(
      RunInRealTimeUntil([this] { return backend.Count("EntityValuesSend") >= 3 && backend.OpenCalls() == 0; }));

  // Sorted, so the order in which the calls arrive does not matter.
  std::multiset<std::string> sent;
  for (const auto& values : backend.Requests<Wire::EntityValues>("EntityValuesSend")) {
    EXPECT_TRUE(values.entity_type() == Wire::MARKER && values.has_timestamp() && values.has_location());
    sent.insert(fmt::format("{} {} {}", values.id().lo(), values.location().latitude(), values.is_deleted()));
  }
  EXPECT_THAT(sent, ElementsAre("1 0 true", "1 60 false", "2 0 true"));
  // Four placements name three different ids.
  EXPECT_EQ(events.Count<HeightAdjustedMarkerSetEvent>(), 3U);
  EXPECT_EQ(backend.Count("EntityValuesQuery"), 0U) << "the map has not started";
}

TEST_F(SharedMarkersTest, AnnouncesTheUsableValuesAndReconnects) {
  // The first five replies must leave no event: no id, no location, a latitude that is not a
  // number, a type that is not shown, and the deletion of a marker that was not placed. The stream
  // then ends with Unavailable, which the manager logs as a watcher error.
  Wire::EntityValues described = Value(Wire::MARKER, 1, 60);
  described.mutable_metadata()->set_description("Gate");
  LoopbackBackend::Script history{.status = Backend::StatusCode::Unavailable};
  for (const auto& values : {Value(Wire::MARKER, 0, 60), Value(Wire::MARKER, 7, {}), Value(Wire::UAV, 7, NAN),
                             Value(Wire::HEADSET, 7, 60), Deleted(Wire::MARKER, 7), described, Value(Wire::UAV, 2, 61),
                             Deleted(Wire::UAV, 2), Deleted(Wire::MARKER, 1)}) {
    history.replies.push_back(values.SerializeAsString());
  }
  backend.Play("EntityValuesQuery", history);
  const std::uint64_t startedAt = Clock::UnixMilliseconds();
  Start();
  StartWatch();
  ASSERT_TRUE(RunInRealTimeUntil([this] { return log.Contains("Watcher error"); }));

  EXPECT_THAT(events.All<WorldMarkerControlEvent>(),
              ElementsAre(WorldMarkerControlEvent(Action::PlaceFromAPI, Location(60, 0), Id(1)),
                          WorldMarkerControlEvent(Action::DestroyFromAPI, Id(1))));
  EXPECT_THAT(events.All<WorldMarkerMetaInfoEvent>(), ElementsAre(WorldMarkerMetaInfoEvent(Id(1), "Gate")));
  const auto drones = events.All<EntityControlEvent>();
  ASSERT_EQ(drones.size(), 2U);
  EXPECT_EQ(drones[0].Values->location().latitude(), 61);
  EXPECT_EQ(drones[1], EntityControlEvent(Id(2), EntityControlAction::Destroy));
  // What came from the backend is not echoed to it.
  EXPECT_EQ(backend.Count("EntityValuesSend"), 0U);

  // 86'400'000 ms is 24 hours. The query goes out about 5 s after startedAt, so the difference
  // comes out that much short of a day, within the 6 s allowed.
  EXPECT_NEAR(startedAt - ToTimestampMillis(backend.Requests<Wire::EntityQuery>("EntityValuesQuery")[0].since()),
              86'400'000, 6000);

  // Hours later the next connection asks for the last day as it stands then.
  clock.Advance(3h);
  RunFor(5100ms);
  ASSERT_TRUE(RunInRealTimeUntil([this] { return backend.Count("EntityValuesQuery") >= 2; }));
  EXPECT_NEAR(Clock::UnixMilliseconds() -
                  ToTimestampMillis(backend.Requests<Wire::EntityQuery>("EntityValuesQuery")[1].since()),
              86'400'000, 6000);
}

// The marker event is refused with a log line, and the started map does not open the watcher.
TEST_F(SharedMarkersTest, WithoutATokenNothingIsSentOrWatched) {
  Start(false);
  StartWatch();
  Services::Send(WorldMarkerControlEvent(Location(60, 25), Id(1)));
  EXPECT_TRUE(log.Contains("No auth token, abort sending!"));
  EXPECT_FALSE(log.Contains("Calling watcher api"));
}

}  // namespace
}  // namespace Corvendale::Maps
