#include <deque>
#include <limits>
#include <set>

#include "core/records/telemetry_values.h"
#include "engine/render/renderers.h"
#include "engine/text/shown_texts.h"
#include "hud/instruments/compass.h"
#include "hud/scene/compass_scene.h"
#include "maps/behaviours.h"
#include "maps/scene/globe_maps_scene.h"
#include "maps/scene/maps_scene.h"
#include "maps/scene/marker_templates.h"
#include "services/events/calibration_events.h"
#include "services/events/map_events.h"
#include "tests/maps/support/map_test.h"
#include "traffic/aircraft/plane_markers.h"
#include "traffic/aircraft/uav_manager.h"
#include "traffic/scene/traffic_parts.h"

namespace Corvendale::Traffic {
namespace {

using namespace Engine;
using namespace Testing;
using Direction = AdsbRelativeDirection;
using Level = AdsbWarningLevel;

constexpr float kTrueNorthDeg = 30;

// The traffic on every map, with the compass ring, before the maps are started.
class TrafficScene : public MapTest {
 public:
  TrafficScene() : globe(Maps::BuildGlobeMaps(stage, places)) {
    Hud::BuildCompassRing(places.smallMapPivot, Maps::MapPlaces::kRimRadius);
    BuildAircraft(stage, Maps::AllMaps{places, globe});
  }

  static SafeSkyTrafficEvent Report(const std::string& id, double east, double north, Direction direction, Level level,
                                    float headingDeg = 0, int groundSpeed = 0) {
    const Location at = At(east, north);
    return {Clock::UnixMilliseconds(),
            id,
            headingDeg,
            100,
            at.Latitude,
            at.Longitude,
            "AIRBORNE",
            groundSpeed,
            level,
            direction};
  }

  PlaneLocationMarker& Flat() const { return *places.managers.Find("Plane markers")->Get<PlaneLocationMarker>(); }
  PlaneLocationMarker& Globe() const { return *places.managers.Find("3D plane markers")->Get<PlaneLocationMarker>(); }
  SafeSkyUAVManager& Manager() const { return *places.managers.Find("Traffic aircraft")->Get<SafeSkyUAVManager>(); }
  Color Segment(Direction direction) const {
    return places.smallMapPivot.Parent()->Find(fmt::format("Segment {}", direction))->Get<Arc>()->material.color;
  }
  // Where a world position lies from the origin, in metres east and north.
  Vec3 EastNorth(const Vec3& world) const { return stage.worldRoot.InverseTransformPoint(world); }
  // Until its tiles are in, the world-size map lays its ground at the height measured so far whenever one arrives. That
  // moves every world position, which would undo a test's own move of the ground and starts every trail again.
  testing::AssertionResult GroundIsLaid() {
    return RunInRealTimeUntil([this] { return places.worldSize.Tiles().AreTilesFinished(); })
               ? testing::AssertionSuccess()
               : testing::AssertionFailure() << "the world-size map's tiles are not all in";
  }

  const Maps::GlobePlaces globe;
};

// The same, started, in a world whose true north is not along its z axis.
class AircraftTest : public TrafficScene {
 public:
  AircraftTest() {
    StartMaps();
    EXPECT_TRUE(RunUntil([this] { return places.worldSize.Tiles().IsCreated(); }));
    stage.worldRoot.SetRotation(Euler(0, kTrueNorthDeg, 0));
    Services::Send(TrueNorthDegEvent(kTrueNorthDeg));
    Services::Send(MapLocationSourceEvent(LocationSource::Drone));
    telemetry.Send<DroneLocation>(kOrigin);
    RunFrames(2);
  }

  // "north-bound" flies north along the origin's meridian, 40 m a second from 300 m out, reporting each second.
  void FlyNorth(int fromSecond, int seconds) {
    for (int second = fromSecond; second < fromSecond + seconds; ++second) {
      Services::Send(Report("north-bound", 0, 300 + 40.0 * second, Direction::North, Level::Level1, 0, 40));
      RunFor(1s);
    }
  }
  double MetresOffThePath(const Vec3& point) const {
    const Location at = places.worldSize.WorldToGeo(point);
    return std::abs(at.ToLocationCartesian(kOrigin.ToMercator()).Easting);
  }
};

TEST_F(AircraftTest, EachDirectionLightsItsSegmentAndStandsWhereTheAircraftIs) {
  struct Case {
    Direction direction;
    double east, north;
    Level level;
  };
  constexpr double d = 0.70710678 * 800;
  const Case cases[] = {{Direction::North, 0, 800, Level::Level0},  {Direction::NorthEast, d, d, Level::Level1},
                        {Direction::East, 800, 0, Level::Level2},   {Direction::SouthEast, d, -d, Level::Level3},
                        {Direction::South, 0, -800, Level::Level4}, {Direction::SouthWest, -d, -d, Level::Level0},
                        {Direction::West, -800, 0, Level::Level1},  {Direction::NorthWest, -d, d, Level::Level2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(fmt::format("{}", c.direction));
    const std::string id = fmt::format("uav-{}", c.direction);
    Services::Send(Report(id, c.east, c.north, c.direction, c.level, 45));
    RunFrames(2);
    Services::Send(Report(id, c.east + 10, c.north + 10, c.direction, c.level, 45));
    RunFrames(3);

    EXPECT_EQ(Segment(c.direction), Hud::WarningColor(c.level, 1));
    for (PlaneLocationMarker* markers : {&Flat(), &Globe()}) {
      ASSERT_TRUE(markers->Planes().contains(c.direction));
      const Object& plane = *markers->Planes().at(c.direction);
      const Vec3 inFrame = markers->map->Frame().InverseTransformPoint(plane.Position());
      const Vec3 expected =
          markers->map->Frame().InverseTransformPoint(markers->map->GeoToWorld(At(c.east + 10, c.north + 10), false));
      EXPECT_NEAR(inFrame.x, expected.x, 1e-4);
      EXPECT_NEAR(inFrame.z, expected.z, 1e-4);
      EXPECT_GT(glm::dot(glm::normalize(glm::vec2(inFrame.x, inFrame.z)), glm::normalize(glm::vec2(c.east, c.north))),
                0.99F);
    }
    const Visualizer* shown = Manager().Find(id);
    ASSERT_NE(shown, nullptr);
    ASSERT_TRUE(shown->smoothInstance->IsActiveSelf());
    const std::optional<Vec3> place = shown->SignPlace();
    ASSERT_TRUE(place.has_value());
    const Vec3 world = EastNorth(*place);
    EXPECT_NEAR(world.x, c.east + 10, 3);
    EXPECT_NEAR(world.z, c.north + 10, 3);
  }
  // Every one of them counts once, though two maps show it.
  EXPECT_EQ(events.Last<CompassRingWarningEvent>().Count, 1);
  EXPECT_EQ(Flat().Planes().at(Direction::East)->Get<PlaneMarkerPointerSwitcher>()->InfoText(), "Level : Medium (1)\n");
}

TEST_F(AircraftTest, TheCourseAndThePredictionAgreeWithTheMap) {
  Maps::MapSurface& map = places.worldSize;
  ActiveUAV uav(Report("east-bound", 200, 300, Direction::NorthEast, Level::Level1, 90, 50));
  uav.Update(map);
  EXPECT_NEAR(glm::distance(uav.FilteredPosition(), LocationToGameWorldPosition(uav.info, map)), 0, 1e-3)
      << "the first report seeds the filter";
  const Vec3 velocity = stage.worldRoot.InverseTransformDirection(uav.FilteredVelocity());
  EXPECT_NEAR(velocity.x, 50, 1e-2);
  EXPECT_NEAR(velocity.z, 0, 1e-2);

  uav.Predict(2);
  const SafeSkyTrafficEvent predicted = uav.Predicted(map);
  EXPECT_THAT((Location{predicted.Latitude, predicted.Longitude}), IsNearLocation(At(300, 300), 2e-6));
  EXPECT_EQ(predicted.Altitude, 100);
  EXPECT_FLOAT_EQ(predicted.HeadingDeg, 90);
}

// The label gives the height above the world-size map, which is turned to true north and may be lowered onto the
// ground measured under it; a climb between two reports shows in it.
TEST_F(AircraftTest, TheAltitudeLabelGivesTheHeightAboveTheMap) {
  Maps::MapSurface& map = places.worldSize;
  const auto heightOf = [&](const Vec3& at) {
    return static_cast<int>(std::nearbyint(glm::dot(at - map.GeoToWorld(map.WorldToGeo(at), false), map.Frame().Up())));
  };
  // A move of the ground undone after the label of that frame was made would put the label off.
  ASSERT_TRUE(GroundIsLaid());
  std::set<std::string> shown;
  for (int second = 0; second < 6; ++second) {
    SafeSkyTrafficEvent report =
        Report("climbing", 100 + 30.0 * second, 200, Direction::NorthEast, Level::Level1, 90, 30);
    report.Altitude = 100 + 37 * second;
    Services::Send(report);
    if (second == 3) {
      Object& ground = map.Frame();
      ground.SetLocalPosition(ground.LocalPosition() + kDown * 2.0F);
    }
    for (int step = 0; step < 12; ++step) {
      RunFor(80ms);
      const Visualizer* visualizer = Manager().Find("climbing");
      ASSERT_NE(visualizer, nullptr);
      if (!visualizer->smoothInstance->IsActiveSelf()) continue;
      const std::string text = visualizer->SignText();
      EXPECT_EQ(text, fmt::format("{} m", heightOf(visualizer->SignPlace().value())));
      // A script reads it as it reads any text.
      EXPECT_THAT(ShownTexts(), testing::Contains(text));
      shown.insert(text);
    }
  }
  EXPECT_GT(shown.size(), 20U);
}

// On the big map the height stands beside the aircraft: above it up to 999 m, aside from 1000 m, in a text on a pill
// that faces the head and reads as a caption does from wherever the map is seen. The trail comes on with the first
// place.
TEST_F(AircraftTest, TheBigMapLabelsAnAircraftWithItsHeight) {
  ASSERT_TRUE(GroundIsLaid());
  places.front.Frame().SetLocalScale(Vec3(2));
  Services::Send(UIComponentVisibilityEvent(UIComponentVisibilityTarget::BigMapMode, true));
  for (const auto& [altitude, place] : {std::pair{999, Vec3(0, 6, 0)}, {1000, Vec3(-4, -4, 0)}}) {
    // A second report starts it.
    for (int report = 0; report < 2; ++report) {
      SafeSkyTrafficEvent hovering = Report(fmt::format("at {}", altitude), 0, 200, Direction::North, Level::Level1);
      hovering.Altitude = altitude;
      Services::Send(hovering);
      RunFor(500ms);
    }
    const Visualizer* shown = Manager().Find(fmt::format("at {}", altitude));
    ASSERT_TRUE(shown != nullptr && shown->mapMarkerSmooth);
    const SafeSkyMapMarkerSmooth& marker = *shown->mapMarkerSmooth;
    EXPECT_TRUE(marker.Trail()->IsEnabled());
    const auto* label = marker.SpawnedMarker()->GetInChildren<Maps::BillBoardTextSpawner>();
    ASSERT_NE(label, nullptr);
    EXPECT_THAT(label->Owner().LocalPosition(), IsNear(place));
    const Text& text = *label->Owner().GetInChildren<Text>();
    EXPECT_EQ(text.Get(), fmt::format("{} m", altitude));
    EXPECT_THAT(text.Owner().LocalScale(), IsNear(Vec3(marker.spawnScale * 5)));
    EXPECT_THAT(ShownTexts(), testing::Contains(text.Get()));
    // On a dark pill, as the map's other tags are, drawn under it and reaching past it on every side.
    const auto* pill = text.Owner().Get<Shape>();
    ASSERT_NE(pill, nullptr);
    EXPECT_EQ(pill->color, Engine::Theme::kPanel);
    EXPECT_LT(pill->order, text.order);
    const Vec2 measured = text.Measure(0);
    EXPECT_GT(pill->size.x, measured.x);
    EXPECT_GT(pill->size.y, measured.y);
    const float seenDeg = text.style.fontSize * text.Owner().WorldScale().y /
                          Distance(text.Owner().Position(), Head().Position()) * Engine::kRadToDeg;
    EXPECT_GT(seenDeg, 0.7F);
    EXPECT_LT(seenDeg, 1.5F);
  }
}

TEST_F(AircraftTest, AircraftVanishAfterTheirTimeOutInEveryState) {
  ASSERT_TRUE(GroundIsLaid());
  // One that reported once, one whose one report comes again, one that never moves, one that flies.
  Services::Send(Report("once", 100, 100, Direction::NorthEast, Level::Level2));
  const SafeSkyTrafficEvent repeated = Report("repeated", 100, -100, Direction::SouthEast, Level::Level2);
  Services::Send(repeated);
  Services::Send(Report("hovering", -100, 100, Direction::NorthWest, Level::Level2));
  Services::Send(Report("flying", 0, -300, Direction::South, Level::Level3, 180, 20));
  RunFrames(2);
  for (int step = 1; step <= 3; ++step) {
    // As when the ground under the world-size map is measured: every world position moves, no report does.
    Object& ground = places.worldSize.Frame();
    ground.SetLocalPosition(ground.LocalPosition() + kDown * 2.0F);
    RunFor(2s);
    Services::Send(repeated);
    Services::Send(Report("hovering", -100, 100, Direction::NorthWest, Level::Level2));
    Services::Send(Report("flying", 0, -300 - 40.0 * step, Direction::South, Level::Level3, 180, 20));
  }
  RunFrames(2);
  EXPECT_EQ(Manager().ActiveUavs().at("flying").state, UAVState::Predicting);
  EXPECT_EQ(Manager().ActiveUavs().at("repeated").state, UAVState::GatheringInitialData);
  EXPECT_FALSE(Manager().Find("repeated")->smoothInstance->IsActiveSelf()) << "it has not shown where it goes";
  EXPECT_FALSE(Manager().Find("repeated")->SignPlace().has_value());
  EXPECT_EQ(Manager().ActiveUavs().at("hovering").state, UAVState::Predicting) << "its later reports start it";
  const std::optional<Engine::Vec3> hovering = Manager().Find("hovering")->SignPlace();
  ASSERT_TRUE(hovering.has_value());
  const Engine::Vec3 reported =
      LocationToGameWorldPosition(Manager().ActiveUavs().at("hovering").info, places.worldSize);
  EXPECT_LT(glm::distance(*hovering, reported), 1.0F) << "where it hovers";
  EXPECT_EQ(Segment(Direction::South), Hud::WarningColor(Level::Level3, 1));
  const std::optional<AircraftSigns::Handle> flying = Manager().Find("flying")->sign;
  ASSERT_TRUE(flying.has_value());
  ASSERT_TRUE(Manager().signs->PlaceOf(*flying).has_value());

  RunFor(std::chrono::milliseconds(Manager().timeoutMs) + 1s);
  EXPECT_TRUE(Manager().ActiveUavs().empty());
  EXPECT_FALSE(Manager().signs->PlaceOf(*flying).has_value()) << "its sign is drawn no more";
  EXPECT_FALSE(Manager().Find("flying")) << "its objects are gone";

  ASSERT_TRUE(RunUntil([this] { return Flat().Planes().empty() && Globe().Planes().empty(); }, 45s));
  EXPECT_EQ(Segment(Direction::South), kWhite);
  EXPECT_EQ(events.Last<CompassRingWarningEvent>().Level, Level::Unknown);
}

// A sender whose clock runs ahead, or one that counts in milliseconds where seconds are due: its aircraft still go, 30
// to 40 s after they were heard.
TEST_F(AircraftTest, AircraftStampedAheadOfTheClockStillExpire) {
  const std::uint64_t now = Clock::UnixMilliseconds();
  Services::Send(AdsbWarningEvent(now + 3'600'000, {}, "ahead", Level::Level3, Direction::East, 90, 500, 0, 0));
  SafeSkyTrafficEvent inMilliseconds = Report("in milliseconds", 0, 500, Direction::North, Level::Level2);
  inMilliseconds.Instant = now * 1000;
  Services::Send(inMilliseconds);
  RunFrames(2);
  EXPECT_EQ(Segment(Direction::East), Hud::WarningColor(Level::Level3, 1));
  EXPECT_EQ(Segment(Direction::North), Hud::WarningColor(Level::Level2, 1));

  RunFor(29s);
  EXPECT_EQ(Flat().Planes().size(), 2U);
  ASSERT_TRUE(RunUntil([this] { return Flat().Planes().empty() && Globe().Planes().empty(); }, 15s));
  EXPECT_EQ(Segment(Direction::East), kWhite);
  EXPECT_EQ(Segment(Direction::North), kWhite);
}

// The ring still hears of an aircraft whose figures cannot be, but its plane shows nowhere until a report places it: a
// distance below zero would stand it on the opposite bearing.
TEST_F(AircraftTest, AReportWithImpossibleFiguresIsNeverDrawnOnAFalseBearing) {
  const auto report = [](int metres, float headingDeg) {
    return AdsbWarningEvent(Clock::UnixMilliseconds(), {}, "odd", Level::Level3, Direction::East, headingDeg, metres, 0,
                            0);
  };
  const float notANumber = std::numeric_limits<float>::quiet_NaN();
  Services::Send(report(-700, notANumber));
  RunFrames(3);
  EXPECT_EQ(Segment(Direction::East), Hud::WarningColor(Level::Level3, 1));
  for (PlaneLocationMarker* markers : {&Flat(), &Globe()}) {
    const auto& switcher = *markers->Planes().at(Direction::East)->Get<PlaneMarkerPointerSwitcher>();
    EXPECT_FALSE(switcher.planeModel->IsActiveSelf());
    EXPECT_FALSE(switcher.Pointer());
  }

  Services::Send(report(700, 90));
  Services::Send(report(-700, notANumber));
  RunFrames(3);
  for (PlaneLocationMarker* markers : {&Flat(), &Globe()}) {
    const Object& plane = *markers->Planes().at(Direction::East);
    const auto& switcher = *plane.Get<PlaneMarkerPointerSwitcher>();
    // The globe is hidden, and its plane with it.
    if (markers == &Flat()) {
      EXPECT_TRUE(switcher.planeModel->IsActiveSelf() || switcher.Pointer());
    }
    const Vec3 inFrame = markers->map->Frame().InverseTransformPoint(plane.Position());
    EXPECT_GT(glm::normalize(glm::vec2(inFrame.x, inFrame.z)).x, 0.99F) << "east of the drone";
    EXPECT_NEAR(std::abs(glm::dot(plane.LocalRotation(), Euler(0, 90, 0))), 1, 1e-5) << "turned as before";
  }
}

TEST_F(AircraftTest, APlaneListsTheLevelsOfItsDirection) {
  Services::Send(Report("a", 0, 500, Direction::North, Level::Level3));
  Services::Send(Report("b", 10, 500, Direction::North, Level::Level1));
  Services::Send(Report("c", 20, 500, Direction::North, Level::Level3));
  Services::Send(Report("d", 20, 500, static_cast<Direction>(12), Level::Level3));
  RunFrames(2);
  const auto& switcher = *Flat().Planes().at(Direction::North)->Get<PlaneMarkerPointerSwitcher>();
  EXPECT_EQ(switcher.InfoText(), "Level : Low (1)\nLevel : High (2)\n");
  EXPECT_EQ(switcher.CurrentColor(), Hud::WarningColor(Level::Level3, 2));
  EXPECT_NE(Hud::WarningColor(Level::Level3, 2), Hud::WarningColor(Level::Level0, 2));

  // Leaving for another direction, and for none.
  Services::Send(Report("a", 500, 0, Direction::East, Level::Level3));
  Services::Send(Report("c", 500, 0, static_cast<Direction>(0), Level::Level3));
  RunFrames(2);
  EXPECT_EQ(switcher.InfoText(), "Level : Low (1)\n");
  EXPECT_EQ(Segment(Direction::North), Hud::WarningColor(Level::Level1, 1));
  EXPECT_EQ(Segment(Direction::East), Hud::WarningColor(Level::Level3, 1));
}

// Each direction is told only of its own changes, so a ring or a panel made afterwards must still hear every
// direction's present state.
TEST_F(AircraftTest, ARingAndPanelsMadeAfterTheReportsShowEveryDirection) {
  const Level levels[] = {Level::Level0, Level::Level1, Level::Level2, Level::Level3, Level::Level4};
  for (int i = 0; i < 8; ++i) {
    const auto direction = static_cast<Direction>(i + 1);
    const auto [east, north] = DirectionVector(direction);
    Services::Send(Report(fmt::format("uav-{}", i), 800 * east, 800 * north, direction, levels[i % 5]));
  }
  RunFrames(2);

  Object& ring = AddObject("Late ring");
  Hud::BuildCompassRing(ring.AddChild("Map"), 1);
  std::vector<AdsbInfoManager*> panels;
  for (int i = 0; i < 8; ++i) {
    auto& panel = AddObject().Add<AdsbInfoManager>();
    panel.Direction = static_cast<Direction>(i + 1);
    Maps::AddInfoPanel(panel, panel.Owner());
    panels.push_back(&panel);
  }
  RunFrames(2);
  for (int i = 0; i < 8; ++i) {
    const auto direction = static_cast<Direction>(i + 1);
    SCOPED_TRACE(fmt::format("{}", direction));
    EXPECT_EQ(ring.Find(fmt::format("Segment {}", direction))->Get<Arc>()->material.color,
              Hud::WarningColor(levels[i % 5], 1));
    EXPECT_EQ(panels[i]->text->Get(),
              fmt::format("Level : {} (1)", PlaneMarkerPointerSwitcher::TranslateLevel(levels[i % 5])));
  }
}

TEST_F(AircraftTest, OnlyWhatChangesInADirectionIsSentAgain) {
  Services::Send(Report("a", 0, 500, Direction::North, Level::Level3));
  Services::Send(Report("b", 10, 500, Direction::North, Level::Level1));
  RunFrames(2);
  const auto& flat = *Flat().Planes().at(Direction::North)->Get<PlaneMarkerPointerSwitcher>();
  const auto& globe = *Globe().Planes().at(Direction::North)->Get<PlaneMarkerPointerSwitcher>();
  const auto expectShown = [&](Level level, int count, const std::string& lines) {
    EXPECT_EQ(Segment(Direction::North), Hud::WarningColor(level, count));
    for (const PlaneMarkerPointerSwitcher* switcher : {&flat, &globe}) {
      EXPECT_EQ(switcher->CurrentColor(), Hud::WarningColor(level, count));
      EXPECT_EQ(switcher->InfoText(), lines);
    }
  };

  struct Step {
    const char* id;
    Level level;
    Level highest;
    int count;
    const char* lines;
    bool isRingTold;
    bool areLinesSent;
  };
  const Step steps[] = {
      {"a", Level::Level3, Level::Level3, 1, "Level : Low (1)\nLevel : High (1)\n", false, false},
      {"b", Level::Level2, Level::Level3, 1, "Level : Medium (1)\nLevel : High (1)\n", false, true},
      {"b", Level::Level3, Level::Level3, 2, "Level : High (2)\n", true, true},
      {"a", Level::Level4, Level::Level4, 1, "Level : High (1)\nLevel : Very high (1)\n", true, true},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(fmt::format("{} at {}", step.id, step.level));
    events.Clear();
    Services::Send(Report(step.id, 0, 500, Direction::North, step.level));
    RunFrames(2);
    expectShown(step.highest, step.count, step.lines);
    // Only the flat map's markers tell the ring; each map's plane sends its lines.
    EXPECT_EQ(events.All<CompassRingWarningEvent>(),
              step.isRingTold ? std::vector{CompassRingWarningEvent(Direction::North, step.highest, step.count)}
                              : std::vector<CompassRingWarningEvent>{});
    EXPECT_EQ(events.All<PlaneInfoEvent>(),
              std::vector(step.areLinesSent ? 2 : 0, PlaneInfoEvent(Direction::North, step.lines)));
  }

  // "a" goes while "b" keeps reporting.
  events.Clear();
  RunFor(20s);
  Services::Send(Report("b", 0, 500, Direction::North, Level::Level3));
  ASSERT_TRUE(RunUntil([this] { return events.Count<CompassRingWarningEvent>() > 0; }, 25s));
  RunFrames(2);
  EXPECT_EQ(events.All<CompassRingWarningEvent>(),
            std::vector{CompassRingWarningEvent(Direction::North, Level::Level3, 1)});
  expectShown(Level::Level3, 1, "Level : High (1)\n");
}

TEST_F(AircraftTest, AnAircraftBeyondTheRimHasAPointerWithItsColourIconAndLines) {
  Services::Send(Report("far", 0, 3000, Direction::North, Level::Level3));
  Services::Send(Report("near", 10, 100, Direction::North, Level::Level2));
  ASSERT_TRUE(RunUntil([this] {
    const auto plane = Flat().Planes().find(Direction::North);
    return plane != Flat().Planes().end() && plane->second->Get<PlaneMarkerPointerSwitcher>()->Pointer();
  }));
  const Object& pointer = *Flat().Planes().at(Direction::North)->Get<PlaneMarkerPointerSwitcher>()->Pointer();
  const Color colour = Hud::WarningColor(Level::Level3, 1);
  const Object& badge = *pointer.Find("Badge");
  EXPECT_EQ(badge.Get<Shape>()->color, colour);
  EXPECT_NE(badge.Get<Image>()->color, colour) << "the plane on the badge stays visible";
  const auto* info = pointer.Get<AdsbInfoManager>();
  ASSERT_NE(info, nullptr) << "the pointer has the plane's panel";
  EXPECT_EQ(info->Direction, Direction::North);
  EXPECT_EQ(info->text->Get(), "Level : Medium (1)\nLevel : High (1)");

  // A held touch opens the panel of the pointer, and of the plane once it is back on the map.
  const auto touchFor = [&](const Vec3& at) {
    user.Touch(at);
    RunFor(1200ms);
    user.Touch(std::nullopt);
    RunFrames(2);
  };
  touchFor(badge.Position());
  EXPECT_TRUE(info->text->IsShown());
  Services::Send(Report("far", 0, 120, Direction::North, Level::Level3));
  Object& plane = *Flat().Planes().at(Direction::North);
  ASSERT_TRUE(RunUntil([&] { return !plane.Get<PlaneMarkerPointerSwitcher>()->Pointer(); }));
  RunFrames(2);
  touchFor(plane.Find("Heading symbol")->Position());
  EXPECT_TRUE(plane.Get<AdsbInfoManager>()->text->IsShown());
  EXPECT_EQ(plane.Get<AdsbInfoManager>()->text->Get(), "Level : Medium (1)\nLevel : High (1)");
}

// The service may answer, and true north be known, before the world-size map is laid at the origin: until then its
// world positions are thousands of kilometres off, and no trail may start there.
TEST_F(TrafficScene, ATrailStartsNearTheAircraftThoughItReportedBeforeTheMapWasLaid) {
  Services::Send(TrueNorthDegEvent(0));
  const auto fly = [&](int seconds) {
    for (int second = 0; second < seconds; ++second) {
      Services::Send(Report("early", 0, 300 + 40.0 * second, Direction::North, Level::Level1, 0, 40));
      RunFor(1s);
    }
  };
  fly(3);
  ASSERT_FALSE(places.worldSize.Tiles().IsCreated());
  StartMaps();
  ASSERT_TRUE(RunUntil([this] { return places.worldSize.Tiles().IsCreated(); }));
  ASSERT_TRUE(GroundIsLaid());
  fly(5);

  const Visualizer* shown = Manager().Find("early");
  ASSERT_NE(shown, nullptr);
  ASSERT_TRUE(shown->smoothInstance->IsActiveSelf());
  const LinePoints& points = shown->trailDrawer->lineRenderer->points;
  ASSERT_GE(points.size(), 2U);
  for (const Vec3& point : points)
    EXPECT_LT(glm::length(EastNorth(point)), 1000) << point.x << ", " << point.y << ", " << point.z;
}

// The speed line runs ahead of the aircraft, as long as its speed asks, and follows a change of speed.
TEST_F(AircraftTest, TheSpeedLineIsAsLongAsTheSpeed) {
  // East, up and north from the aircraft's place, which the line starts at.
  const auto tip = [this] {
    const Visualizer& shown = *Manager().Find("north-bound");
    return EastNorth(shown.SpeedLineEnd().value()) - EastNorth(shown.SignPlace().value());
  };
  const float perMetrePerSecond = Manager().speedStretchFactor * places.worldSize.WorldRelativeScale();
  FlyNorth(0, 3);
  EXPECT_NEAR(tip().x, 0, 1e-4);
  EXPECT_NEAR(tip().z, 40 * perMetrePerSecond, 2 * perMetrePerSecond);
  for (int second = 3; second < 6; ++second) {
    Services::Send(Report("north-bound", 0, 420 + 80.0 * (second - 3), Direction::North, Level::Level1, 0, 80));
    RunFor(1s);
  }
  EXPECT_NEAR(tip().z, 80 * perMetrePerSecond, 4 * perMetrePerSecond);
}

// On the big map an aircraft leaves a trail of its own, which the map's symbol carries. Its points stay on the places
// that the aircraft passed, also when the map has moved under them.
TEST_F(AircraftTest, TheBigMapShowsTheAircraftWithItsTrail) {
  ASSERT_TRUE(GroundIsLaid());
  // The big map's panel is scaled in the world; the spacing is on its ground all the same.
  places.front.Frame().SetLocalScale(Vec3(2));
  Services::Send(UIComponentVisibilityEvent(UIComponentVisibilityTarget::BigMapMode, true));
  FlyNorth(0, 4);
  const Visualizer* shown = Manager().Find("north-bound");
  ASSERT_NE(shown, nullptr);
  ASSERT_TRUE(shown->mapMarkerSmooth);
  TrailDrawer& trail = *shown->mapMarkerSmooth->Trail();
  const LinePoints& points = trail.lineRenderer->points;
  Maps::MapSurface& map = *shown->mapMarkerSmooth->map;
  const auto onThePath = [&](const std::string& when) {
    ASSERT_GE(points.size(), 10U) << when;
    for (std::size_t i = 0; i < points.size(); ++i) {
      const Location at = map.WorldToGeo(points[i]);
      EXPECT_NEAR(at.ToLocationCartesian(kOrigin.ToMercator()).Easting, 0, 1) << when << ", point " << i;
      if (i == 0) continue;
      // A point every ten metres on the ground, as in the world.
      const double metres = at.ToLocationCartesian(map.WorldToGeo(points[i - 1]).ToMercator()).Northing;
      EXPECT_GE(metres, 9) << when << ", point " << i;
      EXPECT_LE(metres, 12) << when << ", point " << i;
    }
  };
  onThePath("at first");
  // A drag moves the map before it is drawn anew around its new centre, and the points go with it. The aircraft's own
  // moves add no point meanwhile, which would lay the whole trail again.
  const float spacing = std::exchange(trail.treshold, 1e6F);
  Object& content = map.Content();
  content.SetLocalPosition(content.LocalPosition() + kRight * (0.1F / map.Scale()));
  RunFrames(1);
  onThePath("once the map has moved");
  // Nor do the drag's steps count as moves of the aircraft.
  trail.treshold = spacing;
  for (int step = 0; step < 5; ++step) {
    content.SetLocalPosition(content.LocalPosition() + kRight * (0.02F / map.Scale()));
    RunFrames(1);
  }
  FlyNorth(4, 2);
  onThePath("once the aircraft has flown on");

  // Laid again all at once, in batches on the workers, a long trail lies where it lay point by point.
  trail.treshold = 0.2F;
  FlyNorth(6, 2);
  ASSERT_GT(points.size(), 130U);
  const std::vector<Vec3> pointByPoint(points.begin(), points.end());
  map.onUpdated.Send();
  ASSERT_EQ(points.size(), pointByPoint.size());
  for (std::size_t i = 0; i < points.size(); ++i) {
    EXPECT_LT(Distance(points[i], pointByPoint[i]), 1e-4F) << "point " << i;
  }
}

// The drawing passes over a sign whose reach is out of view, so the reach must hold all of it, even a long height.
TEST_F(AircraftTest, TheSignLiesWithinItsReach) {
  for (int second = 0; second < 3; ++second) {
    SafeSkyTrafficEvent report = Report("high", 200 + 30.0 * second, 300, Direction::NorthEast, Level::Level1, 90, 30);
    report.Altitude = 15000;
    Services::Send(report);
    RunFor(1s);
  }
  const Visualizer* shown = Manager().Find("high");
  ASSERT_NE(shown, nullptr);
  ASSERT_EQ(shown->SignText(), "15000 m");
  // Each aircraft's sign is drawn as this one would be, with the aircraft's height, which it was given last.
  const Object& badge = *Manager().signs->Sign();
  ASSERT_EQ(badge.GetInChildren<Text>()->Get(), "15000 m");
  const std::optional<float> reach = badge.Get<SortingGroup>()->reach;
  ASSERT_TRUE(reach.has_value());
  const float worldReach = *reach * badge.WorldScale().x;
  int corners = 0;
  for (const Renderer* renderer : badge.AllInChildren<Renderer>()) {
    const Bounds local = renderer->LocalBounds();
    for (const float x : {local.min.x, local.max.x}) {
      for (const float y : {local.min.y, local.max.y}) {
        const Vec3 corner = renderer->Owner().TransformPoint({x, y, 0});
        // A rectangle whose corners lie within r has a sphere that reaches up to 1.41 r, and a renderer's must fit.
        EXPECT_LT(Distance(corner, badge.Position()), worldReach / 1.5F) << renderer->Owner().Name();
        ++corners;
      }
    }
  }
  EXPECT_EQ(corners, 4 * 4);  // the disc, the icon, the pill and the text
}

// A world trail grows while its aircraft flies, and lets go of each point once it has outlived its time, also while the
// aircraft hovers on and is still shown.
TEST_F(AircraftTest, AWorldTrailLetsGoOfItsOldPointsWhileItsAircraftIsShown) {
  ASSERT_TRUE(GroundIsLaid());
  FlyNorth(0, 1);
  const Visualizer& shown = *Manager().Find("north-bound");
  shown.trailDrawer->timeToLiveSeconds = 3;
  FlyNorth(1, 4);
  const LinePoints& points = shown.trailDrawer->lineRenderer->points;
  EXPECT_GE(points.size(), 8U);
  for (int second = 0; second < 6; ++second) {
    Services::Send(Report("north-bound", 0, 500, Direction::North, Level::Level1, 0, 0));
    RunFor(1s);
  }
  ASSERT_TRUE(shown.smoothInstance->IsActiveSelf());
  EXPECT_LT(points.size(), 3U);
}

// A trail's points are world positions, which a new origin moves from under them.
TEST_F(AircraftTest, ATrailStartsAgainWhenTheOriginMoves) {
  ASSERT_TRUE(GroundIsLaid());
  FlyNorth(0, 4);
  const Visualizer& shown = *Manager().Find("north-bound");
  const LinePoints& points = shown.trailDrawer->lineRenderer->points;
  ASSERT_GE(points.size(), 2U);
  for (const Vec3& point : points) ASSERT_LT(MetresOffThePath(point), 5);

  // Between two reports, so that the aircraft flies on from what it has been told.
  Services::Send(OriginLocationEvent(At(500, 0)));
  RunFor(1s);
  // The map fetches the tiles around the new origin and lays its ground there.
  ASSERT_TRUE(GroundIsLaid());
  FlyNorth(5, 2);
  ASSERT_GE(points.size(), 2U);
  for (const Vec3& point : points) EXPECT_LT(MetresOffThePath(point), 5);
}

// A new true north turns the world under the aircraft: their filters turn with it at once, and their trails start
// again.
TEST_F(AircraftTest, AnAircraftAndItsTrailTurnWithTrueNorth) {
  ASSERT_TRUE(GroundIsLaid());
  FlyNorth(0, 4);
  const Visualizer& shown = *Manager().Find("north-bound");
  const LinePoints& points = shown.trailDrawer->lineRenderer->points;
  ASSERT_GE(points.size(), 2U);

  // Between two reports, so that the aircraft flies on from what it has been told.
  stage.worldRoot.SetRotation(Euler(0, kTrueNorthDeg + 40, 0));
  Services::Send(TrueNorthDegEvent(kTrueNorthDeg + 40));
  RunFrames(2);
  EXPECT_LT(std::abs(EastNorth(shown.SignPlace().value()).x), 5);
  for (const Vec3& point : points) EXPECT_LT(MetresOffThePath(point), 5);
  FlyNorth(5, 2);
  ASSERT_GE(points.size(), 2U);
  for (const Vec3& point : points) EXPECT_LT(MetresOffThePath(point), 5);
  EXPECT_LT(std::abs(EastNorth(shown.SignPlace().value()).x), 5);
}

// Steps a trail once a frame, as the aircraft manager does with the trails of the aircraft that it shows.
class TrailStepper : public Component {
 public:
  Ref<TrailDrawer> trail;

 private:
  void Update() override { trail->Step(); }
};

// A trail shows the positions of its last seconds in order, whatever each frame adds or lets go, however long a frame
// took, and whatever else changed its line. A point that has outlived its time may wait for the next one, for at most
// twice as long as the last one took to come. The same holds whether the trail steps itself or its mover steps it.
class TrailTest : public SceneTest, public testing::WithParamInterface<bool> {
 protected:
  TrailTest() {
    line.worldSpace = true;
    trail.lineRenderer = line;
    trail.root = aircraft;
    trail.timeToLiveSeconds = 0.25F;
    trail.SetDirectPositioningMode(true);
    if (!GetParam()) {
      trail.stepsItself = false;
      aircraft.Add<TrailStepper>().trail = trail;
    }
  }

  // Moves the aircraft on by `step` tresholds, runs a frame and tells whether the trail still shows what it should.
  testing::AssertionResult Frame(float step) {
    if (step > 0) {
      north += step * trail.treshold;
      aircraft.SetPosition({0, 0, north});
      trail.UpdatePosition({0, 100, north});
    }
    const std::uint64_t version = line.points.Version();
    RunFrames();
    const double now = Time::Now();
    const Vec3 at(0, 100, north);
    const bool added =
        !line.points.empty() && line.points.back() == at && (history.empty() || history.back().second != at);
    if (added) {
      if (!history.empty()) spacing = now - history.back().first;
      history.emplace_back(now, at);
    }
    remade = line.points.Version() != version;
    // Which of the points added since the trail started it may show: the newest ones, each younger than its time
    // unless it may still wait.
    std::size_t young = 0;
    for (const auto& point : history) young += point.first + trail.timeToLiveSeconds >= now ? 1 : 0;
    const bool mayWait = !added && history.size() > 1 && now - history.back().first < 2 * spacing;
    if (line.points.size() < young || (line.points.size() > young && !mayWait) || line.points.size() > history.size())
      return testing::AssertionFailure() << line.points.size() << " points shown of " << history.size() << ", " << young
                                         << " young";
    std::vector<Vec3> expected;
    for (std::size_t i = history.size() - line.points.size(); i < history.size(); ++i)
      expected.push_back(history[i].second);
    if (!testing::Value(line.points, testing::ElementsAreArray(expected)))
      return testing::AssertionFailure() << "not the newest points in order";
    return testing::AssertionSuccess();
  }

  void Run(const std::string& name, int frames, float step) {
    for (int i = 0; i < frames; ++i) ASSERT_TRUE(Frame(step)) << name << ", frame " << i;
  }

  void StartAgain() {
    trail.Clear();
    history.clear();
  }

  Object& aircraft = AddObject("Aircraft");
  LineRenderer& line = aircraft.AddChild("Trail").Add<LineRenderer>();
  TrailDrawer& trail = line.Owner().Add<TrailDrawer>();
  float north = 0;
  std::deque<std::pair<double, Vec3>> history;  // since the trail started, with the time each came
  double spacing = 0;
  bool remade = false;  // in the last frame
};

TEST_P(TrailTest, ShowsThePositionsOfItsLastSeconds) {
  Run("filling", 30, 2);
  ASSERT_GT(line.points.size(), 10U);
  Run("hovering", 5, 0);
  clock.Advance(5s);
  Run("after a stall", 1, 2);
  EXPECT_EQ(line.points.size(), 1U);
  line.points.Set(0, kZero);
  Run("after another change of its line", 3, 2);
  StartAgain();
  EXPECT_TRUE(line.points.empty());
  Run("started again", 5, 2);
  Run("slowing down", 40, 0.3F);
  Run("emptied", 30, 0);
  EXPECT_TRUE(line.points.empty());
}

// Each point that it gains costs the trail one new line, and each it loses none more.
TEST_P(TrailTest, ATrailThatGrowsSteadilyIsRemadeOnlyWhenItGainsAPoint) {
  Run("filling", 60, 0.3F);
  const std::size_t full = line.points.size();
  int gains = 0;
  int remakes = 0;
  for (int i = 0; i < 60; ++i) {
    const std::size_t before = history.size();
    ASSERT_TRUE(Frame(0.3F)) << "frame " << i;
    gains += history.size() > before ? 1 : 0;
    remakes += remade ? 1 : 0;
  }
  EXPECT_EQ(remakes, gains);
  EXPECT_GT(gains, 10);
  EXPECT_NEAR(static_cast<double>(line.points.size()), static_cast<double>(full), 1);
}

INSTANTIATE_TEST_SUITE_P(Steps, TrailTest, testing::Bool(), [](const testing::TestParamInfo<bool>& info) {
  return info.param ? "ByItself" : "ByItsMover";
});

}  // namespace
}  // namespace Corvendale::Traffic
