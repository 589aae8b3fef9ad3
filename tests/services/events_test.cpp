/*
 * Checks the event records as plain values: when one counts as empty, what short constructors fill
 * in, how records compare and how they print. Events that carry protobuf messages compare the
 * contents, not the pointers. The last tests cover the geometry of MapExtentEvent, whose four
 * numbers are the lower and upper bounds of x, then of z.
 */
#include <gmock/gmock.h>

#include "proto/entity.pb.h"
#include "services/events/airspace_events.h"
#include "services/events/alarm_events.h"
#include "services/events/application_events.h"
#include "services/events/button_events.h"
#include "services/events/calibration_events.h"
#include "services/events/demo_events.h"
#include "services/events/drone_events.h"
#include "services/events/entity_events.h"
#include "services/events/map_events.h"
#include "services/events/marker_events.h"
#include "services/events/panel_events.h"
#include "services/events/status_events.h"
#include "services/events/video_events.h"
#include "services/events/view_events.h"

namespace Corvendale {
namespace {

using Engine::Vec2;
using Engine::Vec3;

TEST(Events, OnlyTheDefaultRecordIsEmpty) {
  EXPECT_FALSE(FloorLevelEvent().HasValue);
  EXPECT_TRUE(FloorLevelEvent(0).HasValue);
  // The two differ by HasValue, so a real level 0 is not mistaken for "nothing sent yet".
  EXPECT_NE(FloorLevelEvent(), FloorLevelEvent(0));
  // Zeros and empty texts everywhere still make a record with a value, since a constructor with
  // arguments was used.
  EXPECT_TRUE(AdsbWarningEvent(0, {}, "", {}, {}, 0, 0, 0, 0).HasValue);
  EXPECT_TRUE(WorldMarkerControlEvent(WorldMarkerControlAction::None).HasValue);
}

TEST(Events, ShortConstructorsFillInTheRest) {
  const Guid id = Uuid{1, 2}.ToGuid();
  EXPECT_EQ(WorldAnchorOrientationSetEvent(90.0), WorldAnchorOrientationSetEvent(AnchorState::Set, 90));
  EXPECT_EQ(WorldAnchorPositionSetEvent(Vec3(1, 2, 3)).State, AnchorState::Set);
  EXPECT_EQ(NetworkReachabilityEvent(true), NetworkReachabilityEvent(true, false, -1));
  // The float and bool arguments pick different constructors: 8.0F sets the distance, while true
  // sets the flag and leaves the distance at 0.
  EXPECT_EQ(HomeDroneDistanceTextEvent(8.0F), HomeDroneDistanceTextEvent(8, true));
  EXPECT_EQ(HomeDroneDistanceTextEvent(true), HomeDroneDistanceTextEvent(0, true));
  EXPECT_EQ(WorldMarkerControlEvent(Location(60, 25), id).Action, WorldMarkerControlAction::Place);
  // Destroying takes an id and no place, so the location stays empty, not at zero coordinates.
  EXPECT_FALSE(WorldMarkerControlEvent(WorldMarkerControlAction::Destroy, id).CreateLocation.HasValue());
  EXPECT_EQ(EntityControlEvent(id, std::make_shared<Wire::EntityValues>()).Action, EntityControlAction::Place);
}

TEST(Events, CompareTheMessagesThatTheyCarryByTheirContents) {
  const Guid id = Uuid{1, 2}.ToGuid();
  // Makes a new message on each call, so two results are never the same pointer and equality has
  // to come from the contents.
  const auto at = [](double latitude) {
    auto values = std::make_shared<Wire::EntityValues>();
    values->mutable_location()->set_latitude(latitude);
    return values;
  };
  EXPECT_EQ(EntityControlEvent(id, at(60)), EntityControlEvent(id, at(60)));
  EXPECT_EQ(EntityControlEvent(id, at(NAN)), EntityControlEvent(id, at(NAN)));
  // The bits decide here, so the two zeros differ and a NaN equals itself. An EventProperty<float>
  // treats the zeros as equal.
  EXPECT_NE(EntityControlEvent(id, at(0.0)), EntityControlEvent(id, at(-0.0)));
  // Both have the action Place; what differs is that the second carries no values.
  EXPECT_NE(EntityControlEvent(id, at(60)), EntityControlEvent(id, EntityControlAction::Place));
}

template <class T>
std::string Logged(const T& event) {
  // Returns a string of its own, so the table below can outlive the temporary events passed in.
  return kEventType<T>.text(&event);
}

TEST(Events, PrintWithTheirLabels) {
  // Labels need not follow the order of the constructor: MapInitialisationEvent takes the target
  // first and prints the state first. A null texture, null values and an empty battery level print
  // as nothing after the equals sign. The null airspace does not appear at all. Coordinates get
  // two decimals, and the last two events print just their full type name.
  const std::pair<std::string, std::string> cases[] = {
      {Logged(VideoProjectionToggleEvent(true)), "VideoProjectionToggleEvent(Enable = True)"},
      {Logged(ButtonToggleEvent(ButtonTarget::MapSource3, false)),
       "ButtonToggleEvent(Target = MapSource3, Toggle = False)"},
      {Logged(ButtonIconEvent(ButtonTarget::ErrorFilterBtn, nullptr)),
       "ButtonIconEvent(Target = ErrorFilterBtn, Texture = )"},
      {Logged(MapInitialisationEvent(MapTarget::BigMap, InitState::Ready)),
       "MapInitialisationEvent(State = Ready, Target = BigMap)"},
      {Logged(InAppRequestQuitEvent(InAppRequestQuitEvent::QuitReason::EulaRejected)),
       "InAppRequestQuitEvent(QuitReason = EulaRejected)"},
      {Logged(TargetEngageEvent({1, 2, 3})), "TargetEngageEvent(Position = (1.00, 2.00, 3.00))"},
      {Logged(BatteryLevelEvent(BatteryLevelTarget::RC, std::nullopt)),
       "BatteryLevelEvent(BatteryLevel = , Target = RC)"},
      {Logged(AirspaceLoadedEvent(nullptr, AirspaceClass::Danger)), "AirspaceLoadedEvent(Type = Danger)"},
      {Logged(MissionVisualiserSpawnEvent({1, 2}, nullptr)),
       "MissionVisualiserSpawnEvent(VehicleId = Uuid(Hi = 1, Lo = 2), Type = Waypoint)"},
      {Logged(EntityControlEvent({}, EntityControlAction::Destroy)),
       "EntityControlEvent(Values = , Action = Destroy, Id = 00000000-0000-0000-0000-000000000000)"},
      {Logged(DiagnosticsEvent()), "Corvendale.Std.Data.DiagnosticsEvent"},
      {Logged(SystemStatusEvent()), "Corvendale.Std.Data.SystemStatusEvent"},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(text, expected);
}

TEST(MapExtentEvent, TellsWhatIsOnTheMap) {
  const MapExtentEvent extent(-1, 2, -3, 4);
  // The bounds belong to the extent, and the height, here 100, does not matter.
  EXPECT_TRUE(extent.IsWithinExtent({2, 100, -3}, true));
  EXPECT_FALSE(extent.IsWithinExtent({2.01F, 0, 0}, true));
  EXPECT_FALSE(extent.IsWithinExtent({0, 0, -3.01F}, true));
  // With false the four bounds are not used. The cases fit a distance from the origin below 0.25,
  // in which the height counts: (0.2, 0.2, 0) is about 0.28 away and falls outside.
  EXPECT_TRUE(extent.IsWithinExtent({0.2F, 0, 0}, false));
  EXPECT_FALSE(extent.IsWithinExtent({0.25F, 0, 0}, false));
  EXPECT_FALSE(extent.IsWithinExtent({0.2F, 0.2F, 0}, false));
}

TEST(MapExtentEvent, FindsTheNearestEdge) {
  const MapExtentEvent extent(-1, 2, -3, 4);
  // Results hold x and z. Outside the extent, each coordinate is clamped by itself: -5 becomes -1
  // and 9 becomes 4.
  EXPECT_EQ(extent.ClosestPointOnBigMap({-5, 0, 9}), Vec2(-1, 4));
  EXPECT_EQ(extent.ClosestPointOnBigMap({5, 0, 1}), Vec2(2, 1));
  EXPECT_EQ(extent.ClosestPointOnBigMap({1, 0, -9}), Vec2(1, -3));
  // A point inside is also moved to an edge: x stays 1 and z goes to its upper bound, 4.
  EXPECT_EQ(extent.ClosestPointOnBigMap({1, 0, 0}), Vec2(1, 4));
  // The small map ends at 0.25 from its centre, and the height of 7 is ignored, so z goes from -2
  // to -0.25. The centre has no direction and stays where it is.
  EXPECT_EQ(extent.ClosestPointOnSmallMap({0, 7, -2}), Vec2(0, -0.25F));
  EXPECT_EQ(extent.ClosestPointOnSmallMap({0, 7, 0}), Vec2(0, 0));
}

TEST(MapExtentEvent, ComparesApproximately) {
  // The two numbers differ as floats, so this needs a tolerance; 0.001 is already beyond it.
  EXPECT_EQ(MapExtentEvent(-1, 2, -3, 4), MapExtentEvent(-1, 2.000001F, -3, 4));
  EXPECT_NE(MapExtentEvent(-1, 2, -3, 4), MapExtentEvent(-1, 2, -3, 4.001F));
  // Four zeros are still a value, so the tolerance does not make them equal to the empty record.
  EXPECT_NE(MapExtentEvent(0, 0, 0, 0), MapExtentEvent());
}

}  // namespace
}  // namespace Corvendale
