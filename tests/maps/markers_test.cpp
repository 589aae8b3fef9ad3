/*
 * Drives the maps' markers through simulated telemetry, service events and hand gestures, then
 * compares where the resulting objects stand, what they show and which events they sent with
 * expected values. A typical test sends its input, runs frames so that components can react, and
 * reads positions back in the map's own frame, where the small map is a disc of radius 0.25 around
 * zero. The marker tests share a fixture that starts the maps, and a second fixture builds on it
 * for markers that the user places by hand. The last tests need no map: they check the marker
 * text, the signs that face the head, and the tags on them.
 */
#include <fmt/format.h>

#include "core/records/telemetry_values.h"
#include "engine/text/shown_texts.h"
#include "engine/widgets/layout.h"
#include "engine/widgets/widgets.h"
#include "hud/indicator/detachable_panel.h"
#include "hud/indicator/elements.h"
#include "maps/behaviours.h"
#include "maps/markers/line_to_ground.h"
#include "maps/markers/location_markers.h"
#include "maps/markers/mission_markers.h"
#include "maps/scene/marker_templates.h"
#include "maps/world_markers/marker_managers.h"
#include "services/events/calibration_events.h"
#include "services/events/drone_events.h"
#include "services/events/status_events.h"
#include "tests/maps/support/map_test.h"
#include "tests/support/log_capture.h"
#include "ui/behaviours/hud_area.h"

namespace Corvendale::Maps {
namespace {

using namespace Engine;
using namespace Testing;
using testing::Contains;
using testing::ElementsAre;
using testing::HasSubstr;
using Action = WorldMarkerControlAction;
using Target = UIComponentVisibilityTarget;

// Positions in these tests are mostly given in the map's frame, x to the east and z to the north,
// so that an expectation holds wherever the map stands in the room. Under() turns such a point
// into a geographic location to send, and OnMap() into a world position to compare with or to
// touch.
class MarkersTest : public MapTest {
 public:
  MarkersTest() { StartMaps(); }

  // The place that lies at this point of the map's frame.
  Location Under(float x, float z) const { return places.front.WorldToGeo(OnMap(x, z)); }
  Vec3 OnMap(float x, float z) const { return places.front.Frame().TransformPoint({x, 0, z}); }
  // Looks below the owner of the tiles and dereferences the result at once, so the named object
  // must exist already, though it may be inactive, as the home marker is before the first home
  // location.
  Object& Symbol(std::string_view name) const { return *tiles.Owner().Find(name); }

  // Two waypoints `east` metres to either side, 100 m north and 40 m above the ground, seen on the big map as it opens
  // before the user.
  const auto& WaypointsOnTheBigMap(float east) {
    constexpr auto kAboveGround = AltitudeMode::AboveGroundLevel;
    SetMission({{At(-east, 100), 40, kAboveGround}, {At(east, 100), 40, kAboveGround}});
    Switch(Target::MissionWaypoints, true);
    user.PlaceHead({0, 1.7F, 0}, 0, 40);
    OpenBigMap();
    RunFrames(3);
    // This is the controller's own list, not a copy: after a later SetMission the same reference
    // shows the new markers, which the nudging test relies on.
    return scene.FindComponent<MissionMarkerController>()->Markers();
  }

  // How wide a waypoint's head is seen from `eye`, in radians.
  static float AcrossRad(const MissionMarker& marker, const Vec3& eye) {
    const auto& disc = dynamic_cast<const Graphic&>(*marker.HeadObject);
    const Object& sign = disc.Owner();
    // Width over distance is the angle itself as long as the angle is small: a disc 0.02 wide seen
    // from 1 away covers about 0.02 rad. The world scale has to be included because the size is
    // given in the sign's own units.
    return disc.size.x * sign.WorldScale().x / Distance(sign.Position(), eye);
  }
};

TEST_F(MarkersTest, SymbolsStandAtTheirPlacesAtAnyZoom) {
  EXPECT_FALSE(Symbol("Home marker").IsActiveSelf());
  telemetry.Send<HomeLocation>(Under(0.1F, 0));
  telemetry.Send<DroneLocation>(Under(0, -0.05F));
  telemetry.Send<DroneAttitude>(Attitude(90, 0, 0));
  Services::Send(DroneAltitudeEvent(1, 100));
  Services::Send(UserLocationEvent(Under(-0.1F, 0)));
  // An empty location must not move the pilot's symbol: the check below still expects it at -0.1,
  // where the previous event put it.
  Services::Send(UserLocationEvent(Location()));
  // True north lies 10° off here, and the head is turned by 30°, so the pilot's symbol must show
  // 30 - 10 = 20°. The drone's attitude of 90° is expected unchanged.
  Services::Send(TrueNorthDegEvent(10));
  user.PlaceHead({0, 1.7F, 0}, 30, 0);
  RunFrames(3);
  EXPECT_THAT(InFrame(Symbol("Pilot marker")), IsNear({-0.1F, 0.002F, 0}));
  EXPECT_NEAR(EulerAngles(Symbol("Pilot marker").LocalRotation()).y, 20, 0.01);
  EXPECT_NEAR(EulerAngles(Symbol("Drone marker").LocalRotation()).y, 90, 0.01);
  EXPECT_THAT(ShownTexts(), Contains("100 m"));

  // Zooming in doubles distances on the map: home moves from 0.1 to 0.2 and the drone from -0.05
  // to -0.1. The symbols themselves must not grow with it, hence the check of the home marker's
  // scale. No frame is run in between, so the event itself has to move them.
  Services::Send(MapZoomEvent(ZoomState::ZoomIn));
  EXPECT_THAT(InFrame(Symbol("Home marker")), IsNear({0.2F, 0.002F, 0}));
  EXPECT_FLOAT_EQ(Symbol("Home marker").LocalScale().x, 0.005F);
  EXPECT_THAT(InFrame(Symbol("Drone marker").Child(0)), IsNear({0, 0.072F, -0.1F}));
}

// The drone's height tag tells no height before the first report, nor from the moment the drone is lost until it
// reports again, even the same height.
TEST_F(MarkersTest, TheDronesHeightTagIsEmptyWhileItsHeightIsNotKnown) {
  telemetry.Send<DroneLocation>(Under(0, -0.05F));
  RunFrames(2);
  const Text& tag = *Symbol("Drone marker").Find("Height")->GetInChildren<Text>();
  EXPECT_EQ(tag.Get(), "-");
  Services::Send(DroneAltitudeEvent(1, 12.4F));
  // The tag is read straight after the event, without a frame in between, so the text has to
  // change while the event is being handled. The height is shown in whole metres: 12.4 becomes 12.
  EXPECT_EQ(tag.Get(), "12 m");
  for (const ConnectionStates lost : {ConnectionStates::Disconnected, ConnectionStates::Unknown}) {
    Services::Send(DroneConnectionStateEvent(lost));
    EXPECT_EQ(tag.Get(), "-") << ToString(lost);
    // Being connected again is not a report of height: the tag must not bring back the 12 m from
    // before the loss.
    Services::Send(DroneConnectionStateEvent(ConnectionStates::Connected));
    EXPECT_EQ(tag.Get(), "-") << "nothing new since it was lost, " << ToString(lost);
    Services::Send(DroneAltitudeEvent(2, 12.4F));
    EXPECT_EQ(tag.Get(), "12 m") << ToString(lost);
  }
}

// Its heading sign points nowhere before the first heading, nor from the moment the drone is lost until it tells one
// again, even the same: a plain round mark stands in its place.
TEST_F(MarkersTest, TheDronesHeadingSignPointsOnlyWhileItsHeadingIsKnown) {
  telemetry.Send<DroneLocation>(Under(0, -0.05F));
  RunFrames(2);
  const Object& symbol = *Symbol("Drone marker").Find("Heading symbol");
  // Runs a frame before looking, so that the symbol can swap its two signs, and checks on every
  // call that exactly one of them is active.
  const auto points = [&] {
    RunFrames();
    const bool arrow = symbol.Find("Icon")->IsActiveInHierarchy();
    EXPECT_NE(arrow, symbol.Find("No heading")->IsActiveInHierarchy()) << "one of the two, always";
    return arrow;
  };
  EXPECT_FALSE(points());
  telemetry.Send<DroneAttitude>(Attitude(90, 0, 0));
  EXPECT_TRUE(points());
  for (const ConnectionStates lost : {ConnectionStates::Disconnected, ConnectionStates::Unknown}) {
    Services::Send(DroneConnectionStateEvent(lost));
    EXPECT_FALSE(points()) << ToString(lost);
    Services::Send(DroneConnectionStateEvent(ConnectionStates::Connected));
    EXPECT_FALSE(points()) << "nothing new since it was lost, " << ToString(lost);
    telemetry.Send<DroneAttitude>(Attitude(90, 0, 0));
    EXPECT_TRUE(points()) << ToString(lost);
  }
}

// The pointer replaces the marker's mesh while the place lies outside the map and disappears when
// it lies inside again. The small map is round, so its pointer sits on a circle; the big map is
// tested against the edge of its extent.
TEST_F(MarkersTest, AMarkerOffTheMapBecomesAPointerOnTheRim) {
  const auto& switcher = *Symbol("Drone marker").Get<MarkerPointerSwitcher>();
  // The place is 0.5 from the centre, in the direction (0.6, 0.8). Cut back to the rim's radius of
  // 0.25 along that direction, it gives (0.15, 0.2), and the pointer looks outwards along the same
  // direction.
  telemetry.Send<DroneLocation>(Under(0.3F, 0.4F));
  RunFrames(2);
  ASSERT_TRUE(switcher.Pointer());
  EXPECT_FALSE(switcher.markerMesh->IsActiveSelf());
  EXPECT_THAT(InFrame(*switcher.Pointer()), IsNear({0.15F, 0.002F, 0.2F}));
  EXPECT_THAT(places.front.Frame().InverseTransformDirection(switcher.Pointer()->Forward()), IsNear({0.6F, 0, 0.8F}));

  // The drone has not moved, but the big map covers its place, so the pointer must give way to the
  // marker again.
  OpenBigMap();
  EXPECT_FALSE(switcher.Pointer());
  EXPECT_TRUE(switcher.markerMesh->IsActiveSelf());
  EXPECT_GT(InFrame(Symbol("Drone marker")).y, 0.004F) << "it is not on the terrain";

  // Far to the west, beyond the big map as well: the pointer stops at the western edge that the
  // last extent event reported, and is drawn at a scale of 4 there.
  telemetry.Send<DroneLocation>(Under(-30, 0));
  RunFrames(2);
  EXPECT_NEAR(InFrame(*switcher.Pointer()).x, events.Last<MapExtentEvent>().MinX, 1e-3);
  EXPECT_NEAR(switcher.Pointer()->WorldScale().x, 4, 1e-3);
}

// The horizontal line joins home and drone but may be drawn only inside the disc, so either end,
// both or the whole line can be cut away. The vertical line belongs to the drone's place alone.
TEST_F(MarkersTest, TheLineFromHomeIsCutAtTheRim) {
  const auto& lines = *Symbol("Drone marker").Get<LineToGround>();
  const LineRenderer& line = *lines.lineRendererHorizontal;
  telemetry.Send<DroneLocation>(kOrigin);
  RunFrames(2);
  // The drone's place is known but home is not, so there is nothing to draw a line from, and the
  // vertical line waits too.
  EXPECT_FALSE(line.IsShown() || lines.lineRendererVertical->IsShown());

  struct Case {
    float home, drone, north;
    std::optional<Vec2> drawn;  // from and to, along x
  };
  // At 0.2 north of the centre the disc of radius 0.25 is only sqrt(0.0625 - 0.04) = 0.15 wide to
  // either side, so a line from -1 to 1 is cut to -0.15 and 0.15. At 0.3 north it misses the disc,
  // and from 0.5 to 1 it lies wholly east of it; both draw nothing.
  for (const Case& c : {Case{-0.1F, 0.2F, 0, {{-0.1F, 0.2F}}}, Case{-0.4F, 0.2F, 0, {{-0.25F, 0.2F}}},
                        Case{-0.1F, 0.9F, 0, {{-0.1F, 0.25F}}}, Case{-1, 1, 0.2F, {{-0.15F, 0.15F}}},
                        Case{-1, 1, 0.3F, {}}, Case{0.5F, 1, 0, {}}}) {
    SCOPED_TRACE(fmt::format("{} to {} at {}", c.home, c.drone, c.north));
    telemetry.Send<HomeLocation>(Under(c.home, c.north));
    telemetry.Send<DroneLocation>(Under(c.drone, c.north));
    RunFrames();
    // Comparing x alone is enough for these cases, because those that lie north of the centre have
    // the drone at x = 1, well outside the disc.
    EXPECT_EQ(lines.lineRendererVertical->IsShown(), c.drone < 0.25F);
    ASSERT_EQ(line.IsShown(), c.drawn.has_value());
    if (!c.drawn) continue;
    // The order matters: the first point is the end towards home, the second the end towards the
    // drone.
    EXPECT_THAT(line.points,
                ElementsAre(IsNear(OnMap(c.drawn->x, c.north), 0.002F), IsNear(OnMap(c.drawn->y, c.north), 0.002F)));
  }
}

// Two recognitions by one sensor must become two objects, named after their id and the label
// exactly as it was sent, so "human" and "Human" give different names. Each is placed by its own
// location, twice as far out after zooming in.
TEST_F(MarkersTest, EachRecognitionKeepsItsOwnPlace) {
  const Uuid sensor{5, 5};
  telemetry.SendEntity(SensorEntity(sensor, 1, "Mast", "", ""));
  telemetry.SendRecord(SensorRecognition{
      .EntityId = sensor, .Id = 1, .Timestamp = 1, .Location = Under(0.1F, 0), .RecognizedAs = "human"});
  telemetry.SendRecord(SensorRecognition{.EntityId = sensor,
                                         .Id = 2,
                                         .Timestamp = 2,
                                         .Location = Under(0, 0.1F),
                                         .AltitudeAgl = 12.5,
                                         .RecognizedAs = "Human"});
  Services::Send(MapZoomEvent(ZoomState::ZoomIn));

  const auto& sensors = *scene.FindComponent<SensorDataMarker>();
  const Object& walker = Symbol("SensorRecognition_1_human");
  const Object& flier = Symbol("SensorRecognition_2_Human");
  EXPECT_THAT(InFrame(walker), IsNear({0.2F, 0.002F, 0}));
  // The height above ground is turned into map units by the tiles' scale, so the object floats at
  // its true proportion instead of lying just above the map like the first one.
  EXPECT_THAT(InFrame(flier), IsNear({0, 12.5F * tiles.WorldRelativeScale(), 0.2F}));
  EXPECT_EQ(walker.Get<MeshRenderer>()->mesh, sensors.humanMarker);
  // The reported height decides the mesh here: with 12.5 m above ground it gets the flying marker
  // although it was recognised as a human, while the one without a height gets the human marker.
  EXPECT_EQ(flier.Get<MeshRenderer>()->mesh, sensors.flyingVehicleMarker);
}

TEST_F(MarkersTest, RecognitionsAndSensorsBeyondTheirBoundPushOutTheOnesHeardOfLongestAgo) {
  const LogCapture log;
  const Uuid sensor{5, 5};
  telemetry.SendEntity(SensorEntity(sensor, 1, "Mast", "", ""));
  const auto recognise = [&](const Uuid& by, std::uint64_t id) {
    telemetry.SendRecord(SensorRecognition{
        .EntityId = by, .Id = id, .Timestamp = id, .Location = Under(0.1F, 0), .RecognizedAs = "human"});
  };
  const auto drawn = [&](std::uint64_t id) {
    return tiles.Owner().Find(fmt::format("SensorRecognition_{}_human", id)) != nullptr;
  };
  // The limits come from the component, so the test follows them when they change, as long as the
  // ids from 5000 on stay clear of those used in this loop.
  constexpr std::uint64_t kBound = SensorDataMarker::kMaxRecognitions;
  for (std::uint64_t id = 1; id <= kBound; ++id) recognise(sensor, id);
  recognise(sensor, 1);  // heard again, so the second is now the one heard of longest ago
  // One more than the bound: since 1 was renewed, 2 goes, and 1 and 3 stay. Had the order of first
  // arrival counted, 1 would have gone instead.
  recognise(sensor, kBound + 1);
  RunFrames(1);
  EXPECT_TRUE(drawn(1));
  EXPECT_FALSE(drawn(2));
  EXPECT_TRUE(drawn(3));
  EXPECT_TRUE(drawn(kBound + 1));
  int drawnCount = 0;
  // Counts the siblings of a known recognition by their name's prefix, so that one left behind
  // unnoticed, or one drawn twice, would show up as a number other than the bound.
  for (const Object& child : tiles.Owner().Find("SensorRecognition_1_human")->Parent()->Children()) {
    drawnCount += child.Name().starts_with("SensorRecognition_") ? 1 : 0;
  }
  EXPECT_EQ(drawnCount, static_cast<int>(kBound));

  // Each new sensor is followed; beyond the bound the one seen first is no longer, so that it can be forgotten.
  for (std::uint64_t i = 1; i <= SensorDataMarker::kMaxSensors; ++i) {
    telemetry.SendEntity(SensorEntity(Uuid(6, i), 1, "Mast", "", ""));
  }
  // The sensor from the start was pushed out by the last of the new ones, so what it recognises is
  // no longer drawn. The first and the last of the new ones are both still followed, which shows
  // that exactly one sensor had to go.
  recognise(sensor, 5000);
  recognise(Uuid(6, 1), 5001);
  recognise(Uuid(6, SensorDataMarker::kMaxSensors), 5002);
  RunFrames(1);
  EXPECT_FALSE(drawn(5000));
  EXPECT_TRUE(drawn(5001));
  EXPECT_TRUE(drawn(5002));
  // Ids 5001 and 5002 push out further recognitions, yet the message must appear once in all, so
  // that a steady stream does not fill the log.
  EXPECT_EQ(log.Count("each new one now pushes out the one heard of longest ago"), 1) << log.Text();
}

// Follows a mission from its first display to its removal. The list is held by reference, so its
// size tells directly when markers are built and when they are dropped.
TEST_F(MarkersTest, AMissionShowsAsAChainOfWaypoints) {
  const auto& controller = *scene.FindComponent<MissionMarkerController>();
  const auto& markers = controller.Markers();
  constexpr auto kAboveGround = AltitudeMode::AboveGroundLevel;
  // The three heights cover different cases: 100 m above ground stands at 0.07, 100 m without that
  // mode stays at 0 on the map, and 9000 m is held at 0.21, far below what its height would give
  // in proportion.
  const std::vector<LocationAlt> waypoints{
      {Under(0, 0), 100, kAboveGround}, {Under(0.1F, 0), 100}, {Under(0.1F, 0.1F), 9000, kAboveGround}};
  SetMission(waypoints);
  RunFrames(2);
  ASSERT_EQ(markers.size(), 3U);
  // The markers are built at once but stay inactive until the waypoints are switched on.
  EXPECT_FALSE(markers[0]->Owner().IsActiveSelf());

  Switch(Target::MissionWaypoints, true);
  RunFrames(2);
  EXPECT_THAT(InFrame(markers[0]->Owner()), IsNear({0, 0.07F, 0}));
  EXPECT_THAT(InFrame(markers[1]->Owner()), IsNear({0.1F, 0, 0}));
  EXPECT_THAT(InFrame(markers[2]->Owner()), IsNear({0.1F, 0.21F, 0.1F}));
  // The pole reaches the ground through its scale: one unit forward in its own space must land on
  // the map right below the waypoint.
  EXPECT_THAT(markers[0]->PoleScaler->TransformPoint(kForward), IsNear(OnMap(0, 0)));
  // A marker draws the line from its predecessor to itself, so the first one has none and a
  // mission of three waypoints has two lines. The numbers shown start at 1, hence "2" for the
  // marker at index 1.
  EXPECT_FALSE(markers[0]->lineRenderer->IsShown());
  EXPECT_THAT(markers[2]->lineRenderer->points,
              ElementsAre(markers[1]->Owner().Position(), markers[2]->Owner().Position()));
  EXPECT_EQ(markers[1]->NumberIndicator->Get(), "2");
  EXPECT_TRUE(markers[0]->startIcon->IsActiveSelf() && markers[2]->endIcon->IsActiveSelf());
  EXPECT_EQ(markers[2]->HeadObject->material.color, controller.markerEnd.color);

  // Makes the marker test against another layer, so that it finds no map beneath it. Its head and
  // the line that leads to it must then both be hidden.
  markers[1]->isOnMapRaycastLayers = Layers::GlobeMap;
  markers[1]->CheckIfMarkerOnMap();
  RunFrames();
  EXPECT_FALSE(markers[1]->HeadObject->IsShown() || markers[1]->lineRenderer->IsShown());

  // The reference turns false once its marker is destroyed, which tells a rebuilt marker from one
  // that was kept: the same waypoints with another state keep it, an empty mission destroys it.
  const Ref<MissionMarker> old = markers[0];
  SetMission(waypoints, MissionState::Running);
  EXPECT_TRUE(old) << "a mere change of state rebuilt the markers";
  SetMission({});
  EXPECT_TRUE(markers.empty());
  EXPECT_FALSE(old);
  // Waypoints alone do not make markers: with the state None the mission counts as absent.
  SetMission({{kOrigin}}, MissionState::None);
  EXPECT_TRUE(markers.empty());
}

// Two waypoints some 30 m apart, as close as the demo flight's closest two, seen from where the big map opens before
// the user: their heads keep the size they are read at, and must still not touch.
TEST_F(MarkersTest, WaypointsAPilotTellsApartStandApartOnTheBigMap) {
  const auto& markers = WaypointsOnTheBigMap(15);
  ASSERT_EQ(markers.size(), 2U);
  const Vec3 eye = Head().Position();
  const auto seen = [&](const MissionMarker& marker) { return glm::normalize(marker.Owner().Position() - eye); };
  const float apartRad = std::acos(glm::dot(seen(*markers[0]), seen(*markers[1])));
  // Both heads are equally wide, so their discs are clear of each other once the angle between
  // their centres exceeds one full width, that is, half a width for each.
  EXPECT_GT(apartRad, AcrossRad(*markers[0], eye));
}

// Closer together, their heads would touch as seen: each is nudged aside, across the line of sight, until they stand
// apart, and still stands over the top of its own pole.
TEST_F(MarkersTest, WaypointsWhoseHeadsWouldTouchAreNudgedApart) {
  constexpr auto kAboveGround = AltitudeMode::AboveGroundLevel;
  constexpr float kEast = 11;
  const auto& markers = WaypointsOnTheBigMap(kEast);
  ASSERT_EQ(markers.size(), 2U);
  const Vec3 eye = Head().Position();
  const auto angle = [&](const Vec3& a, const Vec3& b) {
    // Rounding can push the dot product of two unit vectors slightly past 1, and acos would then
    // return NaN, with which comparisons fail for no visible reason. Hence the clamp.
    return std::acos(std::clamp(glm::dot(glm::normalize(a - eye), glm::normalize(b - eye)), -1.0F, 1.0F));
  };
  const float acrossRad = AcrossRad(*markers[0], eye);
  const auto head = [&](int i) { return markers[i]->HeadObject->Owner().Position(); };
  const auto own = [&](int i) { return markers[i]->Owner().Position(); };
  // Makes sure the waypoints, 22 m apart, would really touch at their own places; without that the
  // next check would pass with no nudge at all.
  ASSERT_LT(angle(own(0), own(1)), acrossRad) << "their own places are too far apart to show the nudge";
  EXPECT_GT(angle(head(0), head(1)), acrossRad);
  // Each head may move by at most a quarter of its width as seen, so two heads gain at most half a
  // width between them. That keeps a head, whose radius is half a width, over the top of its pole.
  for (int i = 0; i < 2; ++i) EXPECT_LE(angle(head(i), own(i)), acrossRad / 4 + 1e-5F) << i;

  // Apart again, they stand at their own places.
  SetMission({{At(-4 * kEast, 100), 40, kAboveGround}, {At(4 * kEast, 100), 40, kAboveGround}});
  RunFrames(3);
  ASSERT_EQ(markers.size(), 2U);
  for (int i = 0; i < 2; ++i) EXPECT_THAT(head(i), IsNear(own(i))) << i;
}

// A mission's route in the world, such as the one the EFPV view looks out on from the drone, that passes behind a
// corner of the HUD: the corner yields to it, as to a drone's lines, and comes back once the route has passed.
TEST_F(MarkersTest, TheHudYieldsToAMissionsRoutePassingBehindIt) {
  constexpr auto kAboveGround = AltitudeMode::AboveGroundLevel;
  SetMission({{At(-30, 100), 40, kAboveGround}, {At(30, 100), 40, kAboveGround}});
  Switch(Target::MissionWaypoints, true);
  Widgets::Box(stage.hudStatus, {0.26F, 0.1F}, "Compass");
  const auto& column = *stage.hudStatus.Get<Ui::HudArea>();
  RunFor(500ms);
  // This is the controller of the world-size waypoints, looked up by its object's name because the
  // maps have a mission controller of their own.
  const auto& markers = scene.Root().Find("World-size waypoints")->Get<MissionMarkerController>()->Markers();
  ASSERT_EQ(markers.size(), 2U);
  const LineRenderer& route = *markers[1]->lineRenderer;
  ASSERT_TRUE(route.IsShown());
  const auto middle = [&] { return (route.points.front() + route.points.back()) / 2.0F; };
  // Measured once, before the head turns, and used for every later look: the corner is taken to
  // keep its place in the view while the head moves. The rectangle is in view coordinates,
  // sideways and up divided by the distance ahead.
  const auto seen = Ui::Seen(Head(), stage.hudStatus);
  ASSERT_TRUE(seen);
  // The head turned until it sees the route's middle at `inView`.
  const auto lookWith = [&](const Vec2& inView) {
    float yawDeg = 0;
    float pitchDeg = 0;
    // Turning and tilting influence each other, so a single correction would miss. Each step
    // measures the remaining error as an angle and adds it to the turn: a point too far right
    // increases the yaw, one too high decreases the pitch, which raises the gaze.
    for (int step = 0; step < 20; ++step) {
      const Vec3 at = Head().InverseTransformPoint(middle());
      yawDeg += glm::degrees(std::atan2(at.x, at.z) - std::atan(inView.x));
      pitchDeg -= glm::degrees(std::atan2(at.y, at.z) - std::atan(inView.y));
      user.PlaceHead({0, 1.7F, 0}, yawDeg, pitchDeg);
      RunFrames(3);
    }
    // Gives the corner time to yield or come back before its state is read.
    RunFor(500ms);
  };
  lookWith((seen->min + seen->max) / 2.0F);
  EXPECT_TRUE(column.IsYielding());
  lookWith(Vec2(0));
  EXPECT_FALSE(column.IsYielding());
}

// Samples the two motions over many frames and compares the span between the smallest and the
// largest value with the expected swing: 1.2 in height for the bobbing part, 0.2 in width for the
// pulsing ring. The raised speed lets the samples come close to both extremes.
TEST_F(MarkersTest, AnimatedPartsSwingWithinTheirLimits) {
  auto& bob = AddObject().Add<MissionMarkerAnimator>();
  bob.Owner().SetLocalRotation(Euler(-90, 0, 0));
  bob.objectNumber = MissionMarkerAnimator::Motion::Bob;
  auto& pulse = AddObject().Add<MissionMarkerAnimator>();
  pulse.objectNumber = MissionMarkerAnimator::Motion::RingPulse;
  bob.speedMulti = pulse.speedMulti = 50;
  RunFrames(100);

  std::set<float> heights;
  std::set<float> widths;
  for (int frame = 0; frame < 200; ++frame) {
    RunFrames();
    heights.insert(bob.Owner().Position().y);
    widths.insert(pulse.Owner().LocalScale().x);
  }
  // The set is sorted, so its last and first entries are the extremes. The tolerance allows for
  // frames that fall just short of the turning points.
  EXPECT_NEAR(*heights.rbegin() - *heights.begin(), 1.2, 0.04);
  EXPECT_NEAR(*widths.rbegin() - *widths.begin(), 0.2, 0.02);
}

TEST_F(MarkersTest, APinnedObjectFollowsTheMapAndAViewHidesWithItsMarkers) {
  auto& view = AddObject().Add<MapViewManager>();
  auto& display = view.Owner().AddChild().Add<WaypointMarker>();
  auto& pinned = AddObject().Add<WorldLocationMarker>();
  view.Markers = pinned.Owner();
  pinned.map = places.front;
  pinned.markerLat = kOrigin.Latitude;
  pinned.markerLong = kOrigin.Longitude;
  // The map's centre moves 0.1 east while the pinned place stays, so on the map the object must
  // slide to -0.1.
  places.front.SetCentre(Under(0.1F, 0));
  RunFrames();
  EXPECT_THAT(InFrame(pinned.Owner()), IsNear({-0.1F, 0, 0}));
  // One call has to hide two things: the object assigned as the view's markers, and the waypoint
  // display found below the view itself.
  view.ToggleVisibility();
  EXPECT_FALSE(pinned.Owner().IsActiveSelf() || display.Owner().IsActiveSelf());

  // Four of the five states share one object, so the single check that it is inactive covers all
  // of them, while the one for the next waypoint stands alone.
  display.StartPointGO = display.EndPointGO = display.PastGO = display.AheadGO = AddObject();
  display.NextGO = AddObject();
  display.waypointState = WaypointMarker::State::Next;
  display.UpdateState();
  EXPECT_TRUE(display.NextGO->IsActiveSelf() && !display.AheadGO->IsActiveSelf());
}

// Adds what placing markers needs: marker information switched on, a user location to measure
// distance and direction from, and the open marker menu with its waiting marker. Events from this
// setup are cleared, so a test sees just those it causes itself.
class WorldMarkersTest : public MarkersTest {
 public:
  static constexpr Uuid kId{0x1234, 0xABCD};

  WorldMarkersTest() {
    Switch(Target::MarkerInfos, true);
    Services::Send(UserLocationEvent(kOrigin));
    Services::Send(MarkersMenuEvent(MarkerButtonState::Marker));
    RunFrames(2);
    events.Clear();
  }

  static Vec3 PinOf(const Object& marker) { return marker.Find("Head")->Position(); }
  void Carry(const Object& marker, const Vec3& to) { user.DragBetween(PinOf(marker), to); }
  // Places the marker under the fixed id as a command would, not by hand. A second call with a new
  // location moves the existing marker instead of adding one. The two frames let both managers and
  // the panel catch up before the panel is returned.
  MarkerInfoManager& Place(const Location& location) {
    Services::Send(WorldMarkerControlEvent(location, kId.ToGuid()));
    RunFrames(2);
    return *front.Find(kId.ToGuid())->Get<MarkerInfoManager>();
  }

  // These are initialised after the base fixture has started the maps and before this
  // constructor's body runs. Both lookups are dereferenced straight away, so that order is
  // essential.
  MarkerSpawnManager& front = *scene.FindComponent<MarkerSpawnManager>();
  WorldMarkersManager& worldSize = *scene.FindComponent<WorldMarkersManager>();
};

// Walks one marker through its whole life: dropped beside the map it returns to the plate, dropped
// on the map it is placed, and carried off the map again it is destroyed on both maps.
TEST_F(WorldMarkersTest, AMarkerGoesFromThePlateToTheMapAndOffIt) {
  const Ref<WorldMarkerPointerSwitcher> marker = front.WaitingMarker();
  const Vec3 beside = OnMap(0.6F, 0.3F);
  Carry(marker->Owner(), beside);
  EXPECT_THAT(marker->Owner().Position(), IsNear(front.spawner->Position()));
  // Taking hold of the marker sends the first event and letting go the second, so the lock
  // button's first flag is off just while the hand carries something.
  EXPECT_THAT(events.All<LockButtonControlEvent>(),
              ElementsAre(LockButtonControlEvent(false, true), LockButtonControlEvent(true, true)));

  events.Clear();
  Carry(marker->Owner(), OnMap(0.1F, -0.1F));
  EXPECT_THAT(marker->MarkerLocation(), IsNearLocation(Under(0.1F, -0.1F), 2e-5));
  EXPECT_THAT(events.All<WorldMarkerControlEvent>(),
              ElementsAre(WorldMarkerControlEvent(marker->MarkerLocation(), marker->Id())));
  // The plate must hold a fresh marker with an id of its own, or the next one placed would take
  // over this one.
  EXPECT_NE(front.WaitingMarker()->Id(), marker->Id());
  EXPECT_EQ(worldSize.Count(), 1U);
  // The marker lies 0.1 east and 0.1 south of the user, and the direction is counted clockwise
  // from north, hence 135°.
  EXPECT_THAT(ShownTexts(), Contains(HasSubstr("Direction: 135°")));

  Carry(marker->Owner(), beside);
  EXPECT_FALSE(marker);
  // The waiting marker on the plate is not included in the count, so zero is reached although one
  // still stands there.
  EXPECT_EQ(front.Count() + worldSize.Count(), 0U);
}

TEST_F(WorldMarkersTest, AMarkerCanBeDroppedOnTheFarSideOfTheBigMap) {
  OpenBigMap();
  const Ref<WorldMarkerPointerSwitcher> marker = front.WaitingMarker();
  Carry(marker->Owner(), places.front.Place(At(40, 40)));
  EXPECT_THAT(marker->MarkerLocation(), IsNearLocation(At(40, 40), 1e-4));
}

TEST_F(WorldMarkersTest, EachMapObeysItsOwnCommands) {
  // Commands without a location place nothing on either map, with or without an id.
  Services::Send(WorldMarkerControlEvent(Action::PlaceOnDrone, Location()));
  Services::Send(WorldMarkerControlEvent(Location(), kId.ToGuid()));
  EXPECT_EQ(front.Count() + worldSize.Count(), 0U);

  Services::Send(WorldMarkerControlEvent(Action::PlaceOnDrone, At(20, 0)));
  Services::Send(WorldMarkerControlEvent(Action::PlaceOnDrone, At(20, 0)));
  Services::Send(WorldMarkerControlEvent(Action::PlaceFromAPI, At(30, 0), kId.ToGuid()));
  Services::Send(WorldMarkerControlEvent(Action::PlaceFromAPI, Under(0.1F, 0), kId.ToGuid()));
  // The two drone markers at the same spot stay separate, while the two commands under one id make
  // one marker, moved to the later place: 2 + 1 = 3. The world-size map took only the two from the
  // drone.
  EXPECT_EQ(front.Count(), 3U);
  EXPECT_EQ(worldSize.Count(), 2U);
  EXPECT_THAT(InFrame(*front.Find(kId.ToGuid())), IsNear({0.1F, 0, 0}));

  // The world-size map takes no orders from the backend: what was placed here stays until it is removed here.
  Place(kOrigin);
  EXPECT_EQ(worldSize.Count(), 3U);
  Services::Send(WorldMarkerControlEvent(Action::DestroyFromAPI, kId.ToGuid()));
  EXPECT_EQ(front.Count(), 2U);
  EXPECT_EQ(worldSize.Count(), 3U);
  Services::Send(WorldMarkerControlEvent(Action::Destroy, kId.ToGuid()));
  EXPECT_EQ(worldSize.Count(), 2U);
  Services::Send(WorldMarkerControlEvent(Action::DestroyAll));
  EXPECT_EQ(front.Count() + worldSize.Count(), 0U);
  // Clearing everything must leave the waiting marker alone, or the user would have nothing to
  // place next.
  EXPECT_TRUE(front.WaitingMarker());
}

// Both markers stand at the same place, so the panels would cover each other if they simply stood
// by their pins. The first goes beyond the rim on the right, the second on the left.
TEST_F(WorldMarkersTest, PanelsStandApartBesideTheMap) {
  const MarkerInfoManager& first = Place(kOrigin);
  Services::Send(WorldMarkerControlEvent(kOrigin, Guid()));
  RunFrames(2);
  const auto& second = *front.Find(Guid())->Get<MarkerInfoManager>();
  EXPECT_GT(InFrame(*first.infoText).x, MapPlaces::kRimRadius);
  EXPECT_LT(InFrame(*second.infoText).x, -MapPlaces::kRimRadius);
}

TEST_F(WorldMarkersTest, AWorldSizeMarkerFindsItsPlaceOnceTheMapExists) {
  Place(At(30, 20));
  RunFor(2s);
  // The height is set to zero before comparing, since the marker may stand on terrain at a height
  // this test does not care about.
  EXPECT_THAT(WithY(worldSize.Find(kId.ToGuid())->Position(), 0), IsNear({30, 0, 20}, 0.05F));
}

// A marker far ahead whose information a panel nearer the eye stands before, such as a drone's, which comes first:
// the information moves aside, far enough that the sign it stands on would face the head from elsewhere and at another
// size, and stays there, frame after frame, as large as it is seen by its pin, tied to the pin by a line from beside
// the pin to the information's nearest edge.
TEST_F(WorldMarkersTest, TheInformationOfAMarkerThatMovesAsideStaysPut) {
  Place(At(0, 40));
  RunFor(1s);
  const Object& marker = *worldSize.Find(kId.ToGuid());
  const Object& information = *marker.Find("Information");
  const Object& panel = *information.Find("Row");
  const auto seenPanel = [&] { return Ui::Seen(Head(), panel).value_or(Ui::SeenRect{}); };
  const Ui::SeenRect unmoved = seenPanel();
  // An unseen panel comes back as an empty rectangle, against which the later comparisons of size
  // would mean nothing, so its width is checked first.
  ASSERT_GT(unmoved.max.x, unmoved.min.x);
  const Object* leader = information.Find("Leader");
  ASSERT_NE(leader, nullptr);
  EXPECT_FALSE(leader->IsActiveInHierarchy()) << "it stands by its pin";

  // Ten metres along the line from the head to the information, well short of the marker at 40 m,
  // so the blocking panel covers it in view but stands much nearer.
  const Vec3 before = Head().Position() + glm::normalize(information.Position() - Head().Position()) * 10.0F;
  Object& content = scene.Root().AddChild("Panel before it", before);
  content.SetRotation(Head().Rotation());
  auto& clearance = content.AddChild("Clear of the HUD").Add<Hud::DetachablePanelHudClearance>();
  clearance.keepsApart = true;
  clearance.focused = true;
  Object& wing = clearance.Owner().AddChild("Wing");
  // Five wide at 10 m covers 0.25 to either side in view coordinates, so the information has to
  // move a long way to get clear.
  wing.Add<Element>().SetFixedSize({5, 2});
  clearance.wings = {wing};
  RunFor(1s);

  const Ui::SeenRect aside = seenPanel();
  const Ui::SeenRect blocker = *Ui::Seen(Head(), wing);
  EXPECT_FALSE(aside.Intersects(blocker));
  // Seen a little from aside.
  EXPECT_NEAR(aside.max.x - aside.min.x, unmoved.max.x - unmoved.min.x, 0.01F * (unmoved.max.x - unmoved.min.x));
  for (int frame = 0; frame < 6; ++frame) {
    // Moving aside changes the sign's own turn and size, which could feed back into where it is
    // placed. Comparing both corners over several frames catches drift as well as flicker.
    RunFrames();
    const Ui::SeenRect now = seenPanel();
    EXPECT_THAT(Vec3(now.min, 0), IsNear(Vec3(aside.min, 0), 1e-4F)) << frame;
    EXPECT_THAT(Vec3(now.max, 0), IsNear(Vec3(aside.max, 0), 1e-4F)) << frame;
  }

  ASSERT_TRUE(leader->IsActiveInHierarchy());
  const auto& line = leader->Get<Hud::RimmedLine>()->Core();
  ASSERT_EQ(line.points.size(), 2U);
  // Line points are in the leader's own space. They go to world space, then into the head's, and
  // are divided by the distance ahead, which gives the same view coordinates as the seen
  // rectangles.
  const auto seen = [&](const Vec3& point) {
    const Vec3 fromHead = Head().InverseTransformPoint(leader->TransformPoint(point));
    return Vec2(fromHead) / fromHead.z;
  };
  const Vec2 pin = seen(leader->InverseTransformPoint(marker.Find("Pin")->Position()));
  const Vec2 start = seen(line.points[0]);
  const Vec2 end = seen(line.points[1]);
  const float unmovedSize = unmoved.max.x - unmoved.min.x;
  EXPECT_LT(glm::distance(start, pin), unmovedSize) << "it starts beside the pin";
  // Clamping the pin to the rectangle gives the rectangle's nearest point: for a pin at (0, 0) and
  // a panel from (0.3, -0.1) to (0.5, 0.1) that is (0.3, 0).
  EXPECT_THAT(Vec3(end, 0), IsNear(Vec3(glm::clamp(pin, aside.min, aside.max), 0), 0.02F * unmovedSize))
      << "it ends at the information's nearest edge";
}

TEST(MarkerText, RoundsTiesToEven) {
  const Guid id = Uuid{1, 0xABCD}.ToGuid();
  // Two ties are needed to tell the rule: 1234.5 goes down to 1234 and 89.5 goes up to 90, both to
  // the even neighbour. Coordinates keep six decimals at most and drop trailing zeros.
  EXPECT_EQ(CompileMarkerText(id, {60.12345678, -24.5}, Bearing{1234.5, 89.5}, {}),
            "ID: abcd\nLat: 60.123457\nLon: -24.5\nDistance: 1234 m\nDirection: 90°\n");
  // Without a bearing, distance and direction show a dash, and the line for the extra text appears
  // only when there is such text.
  EXPECT_EQ(CompileMarkerText(id, {0, 1}, {}, "Gate"),
            "ID: abcd\nLat: 0\nLon: 1\nDistance: -\nDirection: -\nMeta: Gate");
}

TEST_F(WorldMarkersTest, ThePanelKeepsUpWhileHiddenAndShowsOutsideTextLiterally) {
  Switch(Target::ToggleMapPanel, false);
  const MarkerInfoManager& info = Place(At(-30, 40));
  Services::Send(WorldMarkerMetaInfoEvent(kId.ToGuid(), "<size=900>Gate"));
  Services::Send(WorldMarkerMetaInfoEvent(Guid(), "Another's"));
  EXPECT_FALSE(info.text->IsShown());
  // The switch concerns the panel at the map alone: the same marker's panel in the world stays
  // visible.
  EXPECT_TRUE(worldSize.Find(kId.ToGuid())->Get<MarkerInfoManager>()->text->IsShown());

  Switch(Target::ToggleMapPanel, true);
  RunFrames(2);
  EXPECT_TRUE(info.text->IsShown());
  // 30 m west and 40 m north give a distance of 50 m and a direction of 360 - 36.9, about 323°.
  // The text arrived while the panel was hidden, and the other marker's text must not have
  // replaced it.
  EXPECT_THAT(info.text->Plain(), HasSubstr("Distance: 50 m\nDirection: 323°\nMeta: <size=900>Gate"));
  // The user now stands due south of the marker, and the text must follow the event without
  // waiting for a frame.
  Services::Send(UserLocationEvent(At(-30, 0)));
  EXPECT_THAT(info.text->Plain(), HasSubstr("Distance: 40 m\nDirection: 0°"));

  Switch(Target::MarkerInfos, false);
  EXPECT_FALSE(info.text->IsShown());
  Switch(Target::MarkerInfos, true);
  Place(Under(1, 0));
  EXPECT_FALSE(info.text->IsShown()) << "it is off the map";
}

TEST_F(WorldMarkersTest, OnlyALongTouchFlipsThePanelAndItsButtonRemovesTheMarker) {
  MarkerInfoManager& info = Place(kOrigin);
  // The indicator is read while the finger is still on the pin, since it is about the touch in
  // progress. The second that follows lets a flip finish before the next step.
  const auto touchFor = [&](Duration duration) {
    user.Touch(PinOf(info.Owner()));
    RunFor(duration);
    const bool indicated = info.touchMarker->IsActiveSelf();
    user.Touch(std::nullopt);
    RunFor(1s);
    return indicated;
  };
  // Half a second already shows the indicator but must not flip the panel; 1.2 s must.
  EXPECT_TRUE(touchFor(500ms));
  EXPECT_TRUE(info.text->IsShown());
  touchFor(1200ms);
  EXPECT_FALSE(info.text->IsShown());
  touchFor(1200ms);
  user.Click("Remove marker");
  EXPECT_EQ(front.Count() + worldSize.Count(), 0U);
}

// A sign turns its front to the head and looks as large as at reading distance, wherever it stands, however its
// parents are turned and scaled, and however the head is tilted: it stays upright. Where it meets the head it keeps its
// turn.
TEST_F(ServicesTest, ASignFacesTheHeadAtTheSizeThatItHasAtReadingDistance) {
  Object& parent = scene.Root().AddChild("Parent", {1, 2, 3});
  parent.SetLocalRotation(Euler(10, 70, 0));
  parent.SetLocalScale(2.5F);
  Object& sign = AddSign(parent, "Sign", 0);
  Head().SetRotation(Euler(20, 30, 15));
  // The directions cover a sign straight ahead, far to the side, below and behind, and almost
  // overhead, where keeping it upright is hardest.
  for (const Vec3& fromHead : {Vec3(0, 0, 4), Vec3(-30, 5, 2), Vec3(0, -2, -0.5F), Vec3(0.2F, 3, 1)}) {
    sign.SetPosition(Head().Position() + fromHead);
    RunFrames();
    const float distance = glm::length(fromHead);
    // The size in the world has to grow in proportion to the distance, which makes the parent's
    // scale of 2.5 something the sign must cancel out.
    EXPECT_NEAR(sign.WorldScale().x, distance / Theme::kReadingDistance, 1e-4F * distance) << fromHead.x;
    // The sign's forward axis points away from the head, along the line of sight, so its readable
    // side is the one turned back to the viewer.
    EXPECT_NEAR(glm::dot(sign.Forward(), fromHead / distance), 1, 1e-4F) << fromHead.x;
    EXPECT_NEAR(sign.Right().y, 0, 1e-4F) << fromHead.x;
  }
  const Quat turned = sign.Rotation();
  sign.SetPosition(Head().Position());
  RunFrames();
  // With no distance there is no direction to face, so the last turn must remain. The absolute
  // value is taken because a quaternion and its negative stand for the same turn.
  EXPECT_NEAR(std::abs(glm::dot(sign.Rotation(), turned)), 1, 1e-6F);
}

// A sign that nothing moves is left as it is, but whatever it follows may change between frames: the head, the
// parent's place, turn and scale, its own place, and its own turn or size, given by something else.
TEST_F(ServicesTest, ASignFollowsWhateverItsTurnAndSizeDependOn) {
  Object& parent = scene.Root().AddChild("Parent", {1, 2, 3});
  Object& sign = AddSign(parent, "Sign", 0);
  sign.SetLocalPosition({0, 0, 4});
  // The changes add up: each one starts from the state the previous ones left, so the parent is
  // already turned and scaled when the sign's own place changes. The last two overwrite what the
  // sign itself had set, and it has to put that right.
  const std::vector<std::pair<const char*, std::function<void()>>> changes{
      {"nothing", [] {}},
      {"the head",
       [] {
         Head().SetPosition({0.5F, 1.9F, -1});
       }},
      {"the parent's place",
       [&] {
         parent.SetLocalPosition({-2, 1, 5});
       }},
      {"the parent's turn", [&] { parent.SetLocalRotation(Euler(10, 70, 0)); }},
      {"the parent's scale", [&] { parent.SetLocalScale(2.5F); }},
      {"its place",
       [&] {
         sign.SetLocalPosition({1, 0, 6});
       }},
      {"its turn", [&] { sign.SetLocalRotation(Euler(0, 90, 0)); }},
      {"its size", [&] { sign.SetLocalScale(7); }},
  };
  for (const auto& [what, change] : changes) {
    change();
    RunFrames();
    const Vec3 fromHead = sign.Position() - Head().Position();
    const float distance = glm::length(fromHead);
    EXPECT_NEAR(sign.WorldScale().x, distance / Theme::kReadingDistance, 1e-4F * distance) << what;
    EXPECT_NEAR(glm::dot(sign.Forward(), fromHead / distance), 1, 1e-4F) << what;
  }
}

// A tag is one object, whose pill must follow its text as a row with the tag's padding around a caption does.
TEST_F(ServicesTest, ATagsPillFollowsItsTextAsARowWould) {
  Object& holder = scene.Root().AddChild("Holder");
  Object& row = Widgets::Row(holder, {.padding = kTagPadding});
  Text& inRow = Widgets::Label(row, {}, {.size = Theme::kCaptionSize, .align = TextAlign::Center});
  Text& tag = AddTagToSign(AddSign(holder, "Sign", 0), "Tag");
  const Shape& pill = *tag.Owner().Get<Shape>();
  // The order makes the pill grow and shrink, from empty to the longest text and back to empty, so
  // a pill that only ever grew would fail. The sizes must match exactly, with both texts set
  // before the same frame.
  for (const char* text : {"", "5 m", "-12 m", "12345 m", "7 m", ""}) {
    inRow.Set(text);
    tag.Set(text);
    RunFrames();
    EXPECT_EQ(pill.size, row.Get<Engine::Element>()->Size()) << '"' << text << '"';
  }
}

}  // namespace
}  // namespace Corvendale::Maps
