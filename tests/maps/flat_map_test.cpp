/*
 * Drives the flat maps from outside, by sending events, telemetry and simulated hand or head
 * input, and then reads back the tile maps, the shown texts and the recorded events. StartMaps
 * brings the maps up, so whatever has to hold at start-up is set before it. Inputs often take
 * effect over later frames, which makes the place of RunFor and RunFrames between an input and its
 * check part of the test. Recorded events pile up until Clear, so a count covers everything since
 * then. The last tests, on MapBehaviourTest, try small components on bare objects without building
 * the maps.
 */
#include "core/records/telemetry_values.h"
#include "core/settings/user_data.h"
#include "engine/text/shown_texts.h"
#include "engine/widgets/layout.h"
#include "maps/behaviours.h"
#include "maps/flat/world_size_map.h"
#include "maps/map_scroller.h"
#include "services/events/calibration_events.h"
#include "services/events/demo_events.h"
#include "services/events/drone_events.h"
#include "tests/maps/support/map_test.h"

namespace Corvendale::Maps {
namespace {

using namespace Engine;
using namespace Testing;
using testing::Contains;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::Not;
using Target = UIComponentVisibilityTarget;

// Adds shorthands for the small or big map in front. The world-size map is reached through
// places.worldSize instead.
class FlatMapTest : public MapTest {
 public:
  static void Follow(LocationSource source) { Services::Send(MapLocationSourceEvent(source)); }
  // Takes a point on the map's ground plane in the frame's own units, so hand positions stay right
  // when the frame is turned, scaled or moved to the big map's pivot.
  Vec3 OnMap(float x, float z) const { return places.front.Frame().TransformPoint({x, 0, z}); }
  // A drag shifts the tiles' owner away from zero, and the shift is folded into a new centre or
  // dropped at the end. An exact zero therefore means that no drag or glide is pending.
  bool IsAtRest() const { return tiles.Owner().LocalPosition() == kZero; }
};

TEST_F(FlatMapTest, StartsTheSmallMapFirstAndTheWorldSizeMapTwoSecondsLater) {
  // With the belt off, a second of running creates no small map, yet the big-map mode has been
  // announced as off exactly once.
  stage.belt.SetActive(false);
  RunFor(1s);
  EXPECT_FALSE(tiles.IsCreated());
  EXPECT_THAT(events.All<UIComponentVisibilityEvent>(Target::BigMapMode),
              ElementsAre(UIComponentVisibilityEvent(Target::BigMapMode, false)));

  StartMaps();
  EXPECT_EQ(tiles.Centre(), kOrigin);
  EXPECT_FALSE(places.worldSize.Tiles().IsCreated());
  // The origin moves while the world-size map is still waiting for its start. Its centre must be
  // the origin of that later moment, not the one the small map started with.
  Services::Send(OriginLocationEvent(At(10, 0)));
  RunFor(1500ms);
  EXPECT_EQ(places.worldSize.Centre(), At(10, 0));
  EXPECT_EQ(events.Last<MapInitialisationEvent>(MapTarget::WorldsizeMap).State, InitState::Initialised);

  events.Clear();
  // A repeated Init must go unanswered: the one event counted is the request itself, and a second
  // creation would add its own.
  Services::Send(MapInitialisationEvent(MapTarget::SmallMap, InitState::Init));
  EXPECT_EQ(events.Count<MapInitialisationEvent>(), 1U) << "it was created again";
}

TEST_F(FlatMapTest, FollowsOnlyTheChosenSourceAndOnlyRealMoves) {
  StartMaps();
  telemetry.Send<DroneLocation>(At(100, 0));
  telemetry.Send<HomeLocation>(At(0, 100));
  Services::Send(UserLocationEvent(At(-100, 0)));
  // The three waypoints tell the middle of the bounds from the average: the bounds give ((10 + 12)
  // / 2, (20 + 24) / 2) = (11, 22), while the average longitude would be 22.33.
  SetMission({{{10, 20}}, {{12, 24}}, {{11, 23}}});
  EXPECT_EQ(tiles.Centre(), kOrigin);

  // The order of the rows matters. UserInteraction and None have no place of their own and must
  // leave the centre where Pilot put it, and Drone comes last because the steps below start from
  // its place.
  for (const auto& [source, centre] : {std::pair{LocationSource::Home, At(0, 100)},
                                       {LocationSource::Mission, {11, 22}},
                                       {LocationSource::Pilot, At(-100, 0)},
                                       {LocationSource::UserInteraction, At(-100, 0)},
                                       {LocationSource::None, At(-100, 0)},
                                       {LocationSource::Drone, At(100, 0)}}) {
    Follow(source);
    EXPECT_EQ(tiles.Centre(), centre) << ToString(source);
  }

  const Location here = At(100, 0);
  // A step of 5e-6 degrees of latitude is about half a metre and is ignored as jitter; 2e-5
  // degrees, a little over two metres, moves the map.
  telemetry.Send<DroneLocation>(Location(here.Latitude + 5e-6, here.Longitude));
  EXPECT_EQ(tiles.Centre(), here);
  telemetry.Send<DroneLocation>(Location(here.Latitude + 2e-5, here.Longitude));
  EXPECT_NE(tiles.Centre(), here);

  // An empty mission has no middle, so choosing it must leave the map near the drone. The
  // tolerance of 1e-4 degrees covers the 2e-5 step just taken.
  SetMission({});
  Follow(LocationSource::Mission);
  EXPECT_THAT(tiles.Centre(), IsNearLocation(here, 1e-4));
}

TEST_F(FlatMapTest, WithTheNewMarkerSystemFollowsOnlyTheFocusedDrone) {
  // Written before StartMaps, so that the maps come up with the setting already in place.
  UserDataFile::Update([](UserData& settings) { settings.ExperimentalNewMarkerSystemUsed = true; });
  StartMaps();
  Follow(LocationSource::Drone);
  telemetry.Send<DroneLocation>(At(100, 0));
  EXPECT_EQ(tiles.Centre(), kOrigin);

  Services::Send(DroneFocusEvent(TelemetryFeed::kDroneId));
  telemetry.Send<DroneLocation>(At(200, 0));
  // A report from another id arrives last, so a map that followed any drone would end at 300 m
  // instead of 200 m.
  telemetry.Send<DroneLocation>(At(300, 0), Uuid{7, 7});
  EXPECT_EQ(tiles.Centre(), At(200, 0));
}

TEST_F(FlatMapTest, ZoomStopsAtItsLimitAndTheScaleFollows) {
  StartMaps();
  // Lowers the limit so that a single step reaches it: the first ZoomIn turns its own button off,
  // and the second changes nothing. One level doubles the size of the ground, which is why the
  // label halves from 100 m to 50 m.
  scene.FindComponent<MapDriver>()->maxZoom = 17;
  EXPECT_THAT(ShownTexts(), Contains("100 m"));
  Services::Send(MapZoomEvent(ZoomState::ZoomIn));
  EXPECT_THAT(events.All<ZoomButtonActivityEvent>(), ElementsAre(ZoomButtonActivityEvent(ZoomState::ZoomIn, false),
                                                                 ZoomButtonActivityEvent(ZoomState::ZoomOut, true)));
  Services::Send(MapZoomEvent(ZoomState::ZoomIn));
  EXPECT_EQ(tiles.Zoom(), 17);
  EXPECT_THAT(ShownTexts(), Contains("50 m"));
  // The bar has to be as long as the distance its label names, so 50 m is converted by the tiles
  // and brought to the frame's scale.
  EXPECT_NEAR(scene.Find("Bar")->LocalScale().x, tiles.GeoToLocal(At(50, 0)).x * places.front.Scale(), 1e-4);
}

TEST_F(FlatMapTest, ADragGlidesToANewCentre) {
  StartMaps();
  // A pinch without movement already makes the user the source, but it must not report a custom
  // location, since the centre has not changed.
  user.PinchAt(OnMap(0.1F, 0.1F));
  RunFor(1s);
  EXPECT_EQ(events.Last<MapLocationSourceEvent>().Source, LocationSource::UserInteraction);
  EXPECT_EQ(events.Count<CustomLocationEvent>(), 0U);

  // The hand moves 0.1 units and the ground ends 0.16 away, so the glide carries the map 1.6 times
  // as far as the hand. The new centre is reported once, after the glide, not during it.
  user.DragBetween(OnMap(-0.05F, 0), OnMap(0.05F, 0), 3);
  ASSERT_TRUE(RunUntil([this] { return IsAtRest(); }));
  EXPECT_THAT(tiles.GeoToLocal(kOrigin), IsNear({0.16F, 0, 0}, 0.015F));
  EXPECT_THAT(events.All<CustomLocationEvent>(), ElementsAre(CustomLocationEvent(tiles.Centre())));
  EXPECT_FALSE(events.Last<UIInteractableStateEvent>(UIComponentStateTarget::SmallMap).IsGrabbed);

  const Location centre = tiles.Centre();
  // Pinches at another spot than the drag's end, so any leftover drag distance would show as a
  // changed centre.
  user.PinchAt(OnMap(0, 0), 0.5F);
  RunFor(1s);
  EXPECT_EQ(tiles.Centre(), centre) << "a plain pinch replayed the last drag";
}

TEST_F(FlatMapTest, AnotherSourceCancelsAGlideAndTheLockCommitsIt) {
  StartMaps();
  user.DragBetween(OnMap(-0.2F, 0), OnMap(0.2F, 0));
  ASSERT_FALSE(IsAtRest());
  // Choosing another source drops the pending shift, so the map comes to rest without a custom
  // location. The lock further down also ends the glide, but keeps its result and reports it.
  Follow(LocationSource::WorldOrigin);
  RunFrames(5);
  EXPECT_TRUE(IsAtRest());
  EXPECT_EQ(events.Count<CustomLocationEvent>(), 0U);

  user.DragBetween(OnMap(-0.2F, 0), OnMap(0.2F, 0));
  // The check follows without a frame in between, so the lock has to commit the glide within the
  // call itself.
  scene.FindComponent<MapScrollerLockManager>()->ToggleScrollerLock();
  EXPECT_TRUE(IsAtRest());
  EXPECT_EQ(events.Count<CustomLocationEvent>(), 1U);

  Switch(Target::ToggleMapPanel, false);
  Switch(Target::ToggleMapPanel, true);
  user.DragBetween(OnMap(-0.2F, 0), OnMap(0.2F, 0));
  EXPECT_TRUE(IsAtRest()) << "reopening the panel undid the lock";
  user.Click("Unlock");
  user.DragBetween(OnMap(-0.2F, 0), OnMap(0.2F, 0));
  EXPECT_FALSE(IsAtRest());
}

TEST_F(FlatMapTest, TheBigMapStandsLevelAndNorthUpOnlyForTheFirstSource) {
  StartMaps();
  Services::Send(TrueNorthDegEvent(90));
  // With Source2 the flat map is not the big map: its frame stays on the belt's pivot and neither
  // an extent nor an adjustment is reported.
  Services::Send(BigMapSourceEvent(BigMapSource::Source2));
  Switch(Target::BigMapMode, true);
  RunFor(1s);
  Object& frame = places.front.Frame();
  EXPECT_EQ(frame.Parent(), &places.smallMapPivot);
  EXPECT_EQ(events.Count<MapExtentEvent>() + events.Count<BigMapAdjustmentEvent>(), 0U);

  OpenBigMap();
  EXPECT_TRUE(events.All<BigMapAdjustmentEvent>().at(0).IsAdjusting);
  EXPECT_THAT(places.front.Place(kOrigin), IsNear(places.bigMapPivot.Position()));
  EXPECT_GT(places.front.GroundLevel(), 0.005F);
  // With true north at 90 degrees the map's forward side points along the room's +x.
  EXPECT_THAT(frame.Forward(), IsNear(kRight));
  EXPECT_FALSE(places.smallMapParts.IsActiveSelf());

  const MapExtentEvent extent = events.Last<MapExtentEvent>();
  // In the room, as far out as the tiles that cover 1.1 m from the middle reach.
  EXPECT_NEAR(extent.MinX * frame.WorldScale().x, -1.5, 0.4);
  EXPECT_NEAR(extent.MaxZ * frame.WorldScale().x, 1.5, 0.4);
  // Probes just inside a corner and just outside an edge, so the clipping has to agree with the
  // reported extent to within 0.01 frame units on either side.
  EXPECT_TRUE(places.clip.Contains(OnMap(extent.MinX + 0.01F, extent.MaxZ - 0.01F)));
  EXPECT_FALSE(places.clip.Contains(OnMap(extent.MinX - 0.01F, 0)));
  events.Clear();
  // The extent is reported when it changes, not every frame; the cleared list must stay empty
  // while the map stands still.
  RunFrames(5);
  EXPECT_EQ(events.Count<MapExtentEvent>(), 0U);

  Services::Send(MapZoomEvent(ZoomState::ZoomIn));
  EXPECT_THAT(ShownTexts(), Contains("Loading map"));
  Switch(Target::BigMapMode, false);
  RunFor(1s);
  EXPECT_FALSE(events.Last<BigMapAdjustmentEvent>().IsAdjusting);
  EXPECT_THAT(frame.Position(), IsNear(places.smallMapPivot.Position()));
  // Back on the belt the relief is flat again, and the clip has shrunk so far that a corner at 0.2
  // units falls outside it.
  EXPECT_EQ(tiles.Exaggeration(), 0);
  EXPECT_FALSE(places.clip.Contains(OnMap(0.2F, 0.2F)));
}

// The controls that the belt holds over the middle of the big map stand in one row beyond its far edge instead, raised
// and in view, and go back to the belt with the small map; a 3D big map leaves them on the belt.
TEST_F(FlatMapTest, TheBeltsMapControlsStandAtTheBigMapsFarEdge) {
  const auto addBar = [](Object& column, const Vec2& size) -> Object& {
    Object& bar = column.AddChild("Bar");
    bar.Add<Element>().SetFixedSize(size);
    return bar;
  };
  Object& modes = addBar(stage.modes, {0.13F, 0.07F});
  Object& buttons = addBar(stage.mapRow, {0.37F, 0.09F});
  Object& lock = *stage.root.Find("Lock mount");
  // Listed in the order expected from left to right, as the check of rising x in the user's view
  // relies on it.
  const std::array<Object*, 3> carried{&modes, &buttons, &lock};
  std::vector<Vec3> onBelt;
  StartMaps();
  for (const Object* control : carried) onBelt.push_back(control->Position());

  Services::Send(BigMapSourceEvent(BigMapSource::Source2));
  Switch(Target::BigMapMode, true);
  RunFor(1s);
  // Source2 stands for the 3D big map here, so the controls may differ from their belt positions
  // only by the tolerance.
  for (std::size_t i = 0; i < carried.size(); ++i) EXPECT_THAT(carried[i]->Position(), IsNear(onBelt[i], 0.05F));
  Switch(Target::BigMapMode, false);
  RunFor(1s);

  OpenBigMap();
  const Vec3 eyes = Head().Position();
  const Vec3 centre = places.front.Frame().Position();
  float lastX = -std::numeric_limits<float>::max();
  for (const Object* control : carried) {
    const Vec3 seen = Head().InverseTransformPoint(control->Position());
    EXPECT_GT(seen.z, 0);
    EXPECT_GT(seen.x, lastX);
    lastX = seen.x;
    // Height is taken out before the extent test, because a raised control could otherwise pass
    // for being outside the map while hanging over it.
    const Vec3 onGround = InFrame(*control);
    EXPECT_FALSE(places.front.Extent().IsWithinExtent(WithY(onGround, 0), true)) << control->Name();
    EXPECT_GT(onGround.y, places.front.GroundLevel());
    // Horizontal distances from the eyes are compared: being farther than the map's centre puts
    // the row at the far edge and not the near one.
    EXPECT_GT(Length(WithY(control->Position() - eyes, 0)), Length(WithY(centre - eyes, 0)));
  }

  Switch(Target::BigMapMode, false);
  RunFor(1s);
  for (std::size_t i = 0; i < carried.size(); ++i) EXPECT_THAT(carried[i]->Position(), IsNear(onBelt[i], 0.05F));
  EXPECT_EQ(buttons.Parent(), &stage.mapRow);
}

// The projection stretches the ground by 1 / cos(latitude), twice over at the demo town's 60° N: heights, of the relief
// and of whatever flies over it, follow it so as to stand as tall as they are.
TEST_F(FlatMapTest, TheBigMapDrawsHeightsAtTheScaleOfItsGround) {
  StartMaps();
  OpenBigMap();
  const Object& frame = places.front.Frame();
  const Vec3 across = frame.InverseTransformPoint(tiles.GeoToWorld(At(100, 0))) -
                      frame.InverseTransformPoint(tiles.GeoToWorld(kOrigin));
  // Measured from two converted points 100 m apart, independently of WorldRelativeScale, which is
  // then held to within a thousandth of it.
  const float perMetre = Length(across) / 100;
  EXPECT_NEAR(places.front.WorldRelativeScale(), perMetre, perMetre * 1e-3F);
  // Subtracting the flat point from the terrain point at the same place leaves the relief alone.
  // Divided by the ground's units per metre it must give the real elevation, so the stretch
  // cancels out.
  const Vec3 up = frame.InverseTransformVector(tiles.GeoToWorld(kOrigin, true) - tiles.GeoToWorld(kOrigin));
  EXPECT_NEAR(up.y / perMetre, MapKit::DemoArea::kElevationMetres, 0.5);
}

// A point kept for a location is the map's own conversion, whatever has changed since: the map dragged, zoomed or
// centred elsewhere, its ground in relief or flat, or the location itself.
TEST_F(FlatMapTest, AKeptPointIsWhereTheMapWouldPutTheLocationNow) {
  StartMaps();
  // One object is used through the whole list, so each step starts with a kept point that the
  // change has just made stale.
  KeptGeoPoint kept;
  Location place = At(30, 20);
  const bool onTerrain = true;
  const std::vector<std::pair<const char*, std::function<void()>>> changes{
      {"a drag",
       [&] {
         tiles.Owner().SetLocalPosition({0.01F, 0, -0.02F});
       }},
      {"a zoom", [&] { tiles.SetZoom(tiles.Zoom() + 1); }},
      {"a new centre", [&] { tiles.SetCentre(At(-40, 10)); }},
      {"the big map in relief", [&] { OpenBigMap(); }},
      {"another place", [&] { place = At(-25, 60); }},
  };
  Vec3 before = kept.On(places.front, place, onTerrain);
  EXPECT_EQ(before, places.front.GeoToWorld(place, onTerrain));
  for (const auto& [what, change] : changes) {
    change();
    const Vec3 now = places.front.GeoToWorld(place, onTerrain);
    // Guards the test itself: if a change left the point in place, a stale value would pass the
    // next check unnoticed.
    EXPECT_NE(now, before) << what << " must move the point for this test to tell";
    EXPECT_EQ(kept.On(places.front, place, onTerrain), now) << what;
    before = now;
  }
  RunFrames(2);
  EXPECT_EQ(kept.On(places.front, place, onTerrain), places.front.GeoToWorld(place, onTerrain)) << "unchanged";
}

TEST_F(FlatMapTest, TheWorldSizeGroundLiesAtTheFloorAndItsBuildingsCanBeSwitched) {
  MapKit::TileMap& world = places.worldSize.Tiles();
  world.SetViewExtent(250);
  StartMaps();
  ASSERT_TRUE(RunInRealTimeUntil([&] { return world.IsCreated() && world.AreTilesFinished(); }));
  RunFrames(2);
  EXPECT_NEAR(world.ElevationAt(kOrigin), MapKit::DemoArea::kElevationMetres, 0.5);
  // The elevation stays in the tile data, yet the ground is placed at y = 0, and 30 m east is 30
  // units along x, so the map is at life size.
  EXPECT_THAT(places.worldSize.Place(At(30, 0)), IsNear({30, 0, 0}, 0.1F));

  const auto shownOn = [&](Layers layer) {
    return std::ranges::count_if(world.Owner().AllInChildren<MeshRenderer>(), [layer](const MeshRenderer* renderer) {
      return renderer->IsEnabled() && renderer->Owner().Layer() == layer;
    });
  };
  EXPECT_EQ(shownOn(Layers::Hazard), 0);
  events.Clear();
  Switch(Target::WorldSizeBuildings, true);
  // Sent twice on purpose: switching on what is already on must not announce the buildings again,
  // hence one event below.
  Switch(Target::WorldSizeBuildings, true);
  EXPECT_GT(shownOn(Layers::Hazard), 0);
  // The terrain layer is hidden while the buildings show, so the two are exchanged rather than
  // drawn together.
  EXPECT_EQ(shownOn(Layers::Terrain), 0);
  EXPECT_EQ(GlobalShaderValues().Get<float>(kBuildingsAreVisible), 1);
  EXPECT_EQ(events.Count<WorldSizeBuildingsVisibleEvent>(), 1U);
}

TEST_F(FlatMapTest, TheSkyMapShowsOnlyWhileItIsOnAndTheUserLooksUp) {
  StartMaps();
  Services::Send(TrueNorthDegEvent(0));
  // A negative pitch looks up. The rows share one scene, so 20 degrees is reached from 40: this
  // shows that the picture stays there, not that it would first appear at that angle.
  for (const auto& [on, pitchDeg, shown] :
       {std::tuple{true, 0, false}, {true, -40, true}, {true, -20, true}, {false, -40, false}}) {
    Switch(Target::SkyMap, on);
    user.PlaceHead({0, 1.7F, 0}, 0, static_cast<float>(pitchDeg));
    RunFrames(2);
    EXPECT_EQ(scene.Find("Sky map picture") != nullptr, shown) << pitchDeg;
  }
}

TEST_F(FlatMapTest, TheNoticeShowsUntilThereIsADroneWithAnOrigin) {
  const auto notice = Contains(HasSubstr("Waiting for"));
  RunFrames(2);
  Services::Send(DemoModeControlEvent(DemoModeState::RealDroneConnected));
  // The notice is already up once a real drone is announced as connected, before the maps have an
  // origin.
  EXPECT_THAT(ShownTexts(), notice);
  StartMaps();
  EXPECT_THAT(ShownTexts(), Not(notice));
}

TEST_F(FlatMapTest, TheGrabHintGoesAfterTheSecondGrabAndReturnsWithTheBeltAdjuster) {
  StartMaps();
  const Renderer& hint = *stage.map.GetInChildren<InteractionIconManager>()->meshRenderer;
  user.PinchAt(OnMap(0, 0));
  EXPECT_TRUE(hint.IsShown());
  user.PinchAt(OnMap(0, 0));
  EXPECT_FALSE(hint.IsShown());
  Switch(Target::BelGuiAdjuster, true);
  EXPECT_TRUE(hint.IsShown());
}

using MapBehaviourTest = ServicesTest;

TEST_F(MapBehaviourTest, ReactorsAndSwitchersShowAndHide) {
  auto& flipped = AddObject().Add<ComponentVisibilityReactor>();
  auto& drawn = AddObject().Add<ComponentVisibilityReactor>();
  // Having a Shape changes what the reactor switches: here the renderer goes on and off while the
  // object stays active, whereas the bare object above is deactivated whole.
  auto& shape = drawn.Owner().Add<Shape>();
  flipped.target = drawn.target = Target::SkyMap;
  flipped.flipVisibility = true;
  Object& menu = AddObject().Add<MarkerMenuEventReactor>().Owner();
  auto& switcher = AddObject().Add<ObjectSwitcher>();
  switcher.Go1 = AddObject();
  switcher.Go2 = AddObject();

  // The third pass proves that an object deactivated by its own reactor still hears the event that
  // brings it back.
  for (const bool on : {true, false, true}) {
    RunFrames();
    MapTest::Switch(Target::SkyMap, on);
    Services::Send(MarkersMenuEvent(on ? MarkerButtonState::Settings : MarkerButtonState::Marker));
    EXPECT_EQ(flipped.Owner().IsActiveSelf(), !on);
    EXPECT_EQ(shape.IsEnabled(), on);
    EXPECT_TRUE(drawn.Owner().IsActiveSelf());
    EXPECT_EQ(menu.IsActiveSelf(), on);
    EXPECT_EQ(switcher.Go2->IsActiveSelf(), on);
    EXPECT_EQ(switcher.Go1->IsActiveSelf(), !on);
  }
}

TEST_F(MapBehaviourTest, ObjectsTurnAndBlink) {
  // The drone is 30 up but only 5 to the right, and the looker must still face straight right, so
  // the height is left out of the direction.
  Object& drone = scene.Root().AddChild("Drone", {5, 30, 0});
  drone.SetTag("DroneIndicator");
  Object& looker = AddObject().Add<LookAtDrone>().Owner();
  Object& label = scene.Root().AddChild("Label", Head().Position() + kLeft).Add<BillBoardTextSpawner>().Owner();
  auto& shape = AddObject().Add<Blink>().Owner().Add<Shape>();
  shape.material.color = kBlack;
  RunFrames(2);
  EXPECT_THAT(looker.Forward(), IsNear(kRight));
  // The label hangs to the left of the head and its text points left as well, away from the
  // viewer.
  EXPECT_THAT(label.Find("TextObject")->Forward(), IsNear(kLeft));
  EXPECT_GT(shape.material.color.r, 0.9F);
  // The samples fall in different phases of the blink: bright at first, fully black two seconds
  // on, and bright again 1.1 seconds after that.
  RunFor(2s);
  EXPECT_EQ(shape.material.color, kBlack);
  RunFor(1100ms);
  EXPECT_GT(shape.material.color.r, 0.7F);
}

TEST_F(MapBehaviourTest, TheJoystickReportsWhileItIsHeld) {
  auto& stick = AddObject().Add<MapScrollingControllerManager>();
  stick.ZeroPoint = AddObject();
  RunFrames();
  // Displaced by (1, 0, -9) from the zero point, the stick reports (-0.1, 0, 0.4): the sign is
  // reversed and a tenth is taken, but z is held at 0.4 instead of reaching 0.9.
  stick.Owner().SetLocalPosition({1, 0, -9});
  stick.OnManipulationStarted();
  RunFor(250ms);
  stick.OnManipulationEnded();
  // The second after the release must add no report, and the stick must have sprung back to zero.
  RunFor(1s);
  EXPECT_EQ(events.Count<MapControllerEvent>(), 3U);
  EXPECT_THAT(events.Last<MapControllerEvent>().Velocity, IsNear({-0.1F, 0, 0.4F}));
  EXPECT_EQ(stick.Owner().LocalPosition(), kZero);
  stick.PressUp();
  // A button press sends a full -1, beyond the 0.4 that the stick is held to.
  EXPECT_EQ(events.Last<MapControllerEvent>().Velocity.z, -1);
}

}  // namespace
}  // namespace Corvendale::Maps
