#include "core/settings/user_data.h"
#include "engine/render/render_node.h"
#include "engine/text/text.h"
#include "engine/widgets/layout.h"
#include "engine/widgets/widgets.h"
#include "hud/indicator/detachable_panel.h"
#include "hud/indicator/elements.h"
#include "hud/scene/indicator_scene.h"
#include "maps/scene/visualisers_scene.h"
#include "maps/visualisers/drone_visualisers.h"
#include "services/events/application_events.h"
#include "services/events/calibration_events.h"
#include "services/events/drone_events.h"
#include "tests/maps/support/map_test.h"
#include "traffic/distance/distance_lines.h"
#include "traffic/distance/position_line.h"
#include "traffic/scene/distance_scene.h"
#include "ui/behaviours/hud_area.h"
#include "video/routing/routing_service.h"

namespace Corvendale::Traffic {
namespace {

using namespace Engine;
using namespace Testing;
using testing::ElementsAre;
using testing::IsEmpty;

constexpr Uuid kDrone{1, 1};
constexpr Uuid kOther{2, 2};

TEST(DistanceTextTest, GivesTheTenthsInASmallerSize) {
  EXPECT_EQ(DistanceText(7), "7<size=80%>.0</size>");
  EXPECT_EQ(DistanceText(12.34F), "12<size=80%>.3</size>");
  EXPECT_EQ(DistanceText(6.96F), "7<size=80%>.0</size>");
  EXPECT_EQ(DistanceText(249.95F), "250<size=80%>.0</size>");
}

TEST(ArcsAtTest, TheTwoArcsThatBracketTheDistance) {
  struct Case {
    float distance;
    std::vector<int> shown;
  };
  for (const auto& [distance, shown] : std::vector<Case>{{0, {}},
                                                         {3, {}},
                                                         {4, {0}},
                                                         {5, {0}},
                                                         {5.1F, {0, 1}},
                                                         {15, {1, 2}},
                                                         {30, {2, 3}},
                                                         {74, {5, 6}},
                                                         {120, {7, 8}},
                                                         {250, {9, 10}},
                                                         {300, {10}}}) {
    const ArcBracket bracket = ArcsAt(distance);
    std::vector<int> actual;
    for (int arc = 0; arc < 11; ++arc) {
      if (bracket.Shows(arc)) actual.push_back(arc);
    }
    EXPECT_EQ(actual, shown) << distance;
  }
}

class DistanceTest : public MapTest {
 public:
  void Build(bool newSystem) {
    UserDataFile::Update([newSystem](UserData& data) { data.ExperimentalNewMarkerSystemUsed = newSystem; });
    services->Add(std::make_shared<Video::VideoRoutingService>());
    Maps::BuildVisualisers(stage, places);
    BuildDistanceLines(stage, places);
    StartMaps();
    ASSERT_TRUE(RunUntil([this] { return places.worldSize.Tiles().IsCreated(); }));
    Services::Send(ApplicationStateEvent(ApplicationStates::Calibrated));
  }

  void Fly(const Uuid& id, const Location& location, double height) {
    telemetry.SendEntity(Vehicle2Entity(id, 1, "Kestrel", "", false, {}));
    telemetry.Send<DroneLocation>(location, id);
    telemetry.Send<AltitudeAgl>(height, id);
    telemetry.Send<IsFlying>(true, id);
  }

  template <class T>
  T& Of(const Uuid& id) const {
    for (T* indicator : scene.Root().AllInChildren<T>()) {
      if (indicator->Id() == id) return *indicator;
    }
    throw std::runtime_error("No such indicator");
  }
  static const LineRenderer* Shown(const Object& owner, std::string_view name) {
    const LineRenderer* line = owner.Find(name)->GetInChildren<LineRenderer>();
    return line->IsActiveAndEnabled() ? line : nullptr;
  }
  static float HorizontalLength(const LineRenderer& line) {
    return Distance(WithY(line.points.at(0), 0), WithY(line.points.at(1), 0));
  }
  // The line's ends in the front map's frame, x and z in thousandths.
  std::vector<long> InFrame(const LineRenderer& line) const {
    std::vector<long> ends;
    for (const Vec3& point : line.points) {
      const Vec3 local = places.front.Frame().InverseTransformPoint(point);
      ends.push_back(std::lround(1000 * local.x));
      ends.push_back(std::lround(1000 * local.z));
    }
    return ends;
  }
  Location Under(float x, float z) const {
    return places.front.WorldToGeo(places.front.Frame().TransformPoint({x, 0, z}));
  }
  // Of the label that a receiver on this object drives.
  static std::optional<std::string> Label(const Object& owner) {
    const auto* receiver = owner.Get<DroneDistanceTextEventReceiver>();
    if (!receiver->body->IsActiveSelf()) return std::nullopt;
    return std::string(receiver->text->Get());
  }
};

TEST_F(DistanceTest, TheWorldSizeLineAndLabelTellTheDistanceFromHome) {
  Build(true);
  Fly(kDrone, At(30, 40), 20);
  telemetry.Send<HomeLocation>(kOrigin, kDrone);
  // The ground under the drone is known once the terrain has arrived; then the drone glides to its place.
  ASSERT_TRUE(RunInRealTimeUntil([this] { return places.worldSize.Tiles().AreTilesFinished(); }));
  RunFor(1s);
  const auto& indicator = Of<WorldsizeDistanceIndicatorInstance>(kDrone);
  const LineRenderer* horizontal = Shown(indicator.Owner(), "Line from home");
  ASSERT_NE(horizontal, nullptr);
  EXPECT_NEAR(HorizontalLength(*horizontal), 50, 0.05);
  const LineRenderer* up = Shown(indicator.Owner(), "Line up");
  ASSERT_NE(up, nullptr);
  // It rises from home's height, four fifths of the way to the drone.
  ASSERT_TRUE(indicator.drone);
  EXPECT_NEAR(up->points[0].y, horizontal->points[0].y, 1e-3);
  EXPECT_NEAR(up->points[1].y - up->points[0].y, 0.8 * (indicator.drone->Position().y - up->points[0].y), 1e-3);
  EXPECT_NEAR(up->points[1].y - up->points[0].y, 0.8 * 20, 1);
  EXPECT_EQ(Label(indicator.Owner()), "50<size=80%>.0</size>");
  EXPECT_NEAR(events.Last<HomeDroneDistanceTextEvent2>().Distance, 50, 0.05);

  // Another drone's distance is not this one's.
  Services::Send(HomeDroneDistanceTextEvent2(kOther, 80.0F));
  EXPECT_EQ(Label(indicator.Owner()), "50<size=80%>.0</size>");

  // The drone's object glides to a new report.
  telemetry.Send<DroneLocation>(At(7.2, 0), kDrone);
  RunFor(3s);
  EXPECT_EQ(Label(indicator.Owner()), "7<size=80%>.2</size>");

  // Under 7 m the label goes, and the hidden event is sent once.
  telemetry.Send<DroneLocation>(At(6.9, 0), kDrone);
  ASSERT_TRUE(RunUntil([&] { return !Label(indicator.Owner()); }));
  EXPECT_FALSE(events.Last<HomeDroneDistanceTextEvent2>().IsVisible);
  const std::size_t hidden = events.Count<HomeDroneDistanceTextEvent2>();
  RunFor(2s);
  EXPECT_EQ(events.Count<HomeDroneDistanceTextEvent2>(), hidden);
}

// Before the drone tells its home, there is no distance to tell, but its ring lies on the ground under it, not around
// the drone up in the air.
TEST_F(DistanceTest, WithoutAHomeTheRingLiesOnTheGroundUnderTheDrone) {
  Build(true);
  Fly(kDrone, At(30, 40), 20);
  ASSERT_TRUE(RunInRealTimeUntil([this] { return places.worldSize.Tiles().AreTilesFinished(); }));
  RunFor(1s);
  const auto& indicator = Of<WorldsizeDistanceIndicatorInstance>(kDrone);
  ASSERT_TRUE(indicator.drone);
  const Object* ring = indicator.Owner().Find("Ground ring");
  ASSERT_TRUE(ring->IsActiveSelf());
  const Vec3 drone = indicator.drone->Position();
  const float ground = places.worldSize.GeoToWorld(At(30, 40), true).y;
  EXPECT_NEAR(ring->Position().x, drone.x, 1e-3);
  EXPECT_NEAR(ring->Position().z, drone.z, 1e-3);
  EXPECT_NEAR(ring->Position().y, ground, 1e-3);
  EXPECT_GT(drone.y - ring->Position().y, 15);
  EXPECT_EQ(Label(indicator.Owner()), std::nullopt);
}

// Home's place on the world-size map means nothing before the map is laid: the distance waits for it.
TEST_F(DistanceTest, TheDistanceWaitsForTheMapToBeLaid) {
  UserDataFile::Update([](UserData& data) { data.ExperimentalNewMarkerSystemUsed = true; });
  services->Add(std::make_shared<Video::VideoRoutingService>());
  Maps::BuildVisualisers(stage, places);
  BuildDistanceLines(stage, places);
  Services::Send(ApplicationStateEvent(ApplicationStates::Calibrated));
  Fly(kDrone, At(30, 40), 20);
  telemetry.Send<HomeLocation>(At(0, 0), kDrone);
  RunFor(2s);
  const auto& indicator = Of<WorldsizeDistanceIndicatorInstance>(kDrone);
  EXPECT_EQ(Label(indicator.Owner()), std::nullopt);
  for (const auto& told : events.All<HomeDroneDistanceTextEvent2>()) EXPECT_FALSE(told.IsVisible) << told.Distance;

  StartMaps();
  ASSERT_TRUE(RunUntil([this] { return places.worldSize.Tiles().IsCreated(); }));
  ASSERT_TRUE(RunInRealTimeUntil([this] { return places.worldSize.Tiles().AreTilesFinished(); }));
  RunFor(1s);
  EXPECT_EQ(Label(indicator.Owner()), "50<size=80%>.0</size>");
}

TEST_F(DistanceTest, BeforeCalibrationNothingShows) {
  Build(true);
  Services::Send(ApplicationStateEvent(ApplicationStates::Calibrating));
  Fly(kDrone, At(30, 0), 20);
  telemetry.Send<HomeLocation>(kOrigin, kDrone);
  // The ground under the drone is known once the terrain has arrived; then the drone glides to its place.
  ASSERT_TRUE(RunInRealTimeUntil([this] { return places.worldSize.Tiles().AreTilesFinished(); }));
  RunFor(1s);
  const auto& indicator = Of<WorldsizeDistanceIndicatorInstance>(kDrone);
  EXPECT_EQ(Shown(indicator.Owner(), "Line from home"), nullptr);
  EXPECT_EQ(Label(indicator.Owner()), std::nullopt);
}

TEST_F(DistanceTest, OnTheFrontMapTheLineIsCutAtTheRim) {
  Build(true);
  Fly(kDrone, Under(0.1F, 0), 30);
  telemetry.Send<HomeLocation>(Under(0, 0), kDrone);
  RunFrames(3);
  const auto& indicator = Of<FrontDistanceIndicatorInstance>(kDrone);
  const Object& owner = indicator.Owner();
  ASSERT_NE(Shown(owner, "Line from home"), nullptr);
  EXPECT_THAT(InFrame(*Shown(owner, "Line from home")), ElementsAre(0, 0, 100, 0));
  const LineRenderer* up = Shown(owner, "Line up");
  ASSERT_NE(up, nullptr);
  EXPECT_THAT(up->points[1], IsNear(Of<Maps::SmallMapDroneEntityVisualiser>(kDrone).marker->Position()));

  // The drone leaves the map: home's part stays up to the rim, the drone's end goes.
  telemetry.Send<DroneLocation>(Under(0.4F, 0), kDrone);
  RunFrames(3);
  ASSERT_NE(Shown(owner, "Line from home"), nullptr);
  EXPECT_THAT(InFrame(*Shown(owner, "Line from home")), ElementsAre(0, 0, 250, 0));
  EXPECT_EQ(Shown(owner, "Line up"), nullptr);
  EXPECT_FALSE(owner.Find("Distance holder")->IsActiveSelf());
  EXPECT_FALSE(owner.Find("Ground ring")->IsActiveSelf());

  // Home off the map, the drone on it.
  telemetry.Send<HomeLocation>(Under(0, -0.4F), kDrone);
  telemetry.Send<DroneLocation>(Under(0, 0.1F), kDrone);
  RunFrames(3);
  ASSERT_NE(Shown(owner, "Line from home"), nullptr);
  EXPECT_THAT(InFrame(*Shown(owner, "Line from home")), ElementsAre(0, -250, 0, 100));
  EXPECT_TRUE(owner.Find("Distance holder")->IsActiveSelf());

  // Both off the map, with the line crossing it.
  telemetry.Send<DroneLocation>(Under(0, 0.4F), kDrone);
  RunFrames(3);
  ASSERT_NE(Shown(owner, "Line from home"), nullptr);
  EXPECT_THAT(InFrame(*Shown(owner, "Line from home")), ElementsAre(0, -250, 0, 250));
  // And not crossing it.
  telemetry.Send<DroneLocation>(Under(0.4F, -0.4F), kDrone);
  RunFrames(3);
  EXPECT_EQ(Shown(owner, "Line from home"), nullptr);
}

// Two drones that stand close together on the front map: the one that came in later leaves its distance out, rather
// than draw it over the first's, until it stands clear of it.
TEST_F(DistanceTest, OnTheFrontMapADistanceStandsAsideForTheOneItWouldLieOver) {
  Build(true);
  for (const Uuid& id : {kDrone, kOther}) {
    Fly(id, Under(0.1F, 0), 30);
    telemetry.Send<HomeLocation>(Under(0, 0), id);
  }
  Head().SetWorldPose({places.front.Frame().Position() + Vec3(0, 0.5F, -0.4F), LookRotation(Vec3(0, -0.5F, 0.4F))});
  RunFrames(3);
  const Object& first = Of<FrontDistanceIndicatorInstance>(kDrone).Owner();
  const Object& second = Of<FrontDistanceIndicatorInstance>(kOther).Owner();
  const auto tell = [this](std::optional<float> first, float second) {
    Services::Send(first ? HomeDroneDistanceTextEvent2(kDrone, *first) : HomeDroneDistanceTextEvent2(kDrone, false));
    Services::Send(HomeDroneDistanceTextEvent2(kOther, second));
    RunFrames(3);
  };
  const auto shown = [](const Object& owner) {
    return owner.Find("Distance holder")->IsActiveSelf() && Label(owner).has_value();
  };
  tell(40, 46);
  ASSERT_TRUE(Ui::Seen(Head(), *first.Get<DroneDistanceTextEventReceiver>()->body).has_value());
  EXPECT_TRUE(shown(first));
  EXPECT_FALSE(shown(second));

  // Apart, each shows its own; and the first shows whatever the other does.
  telemetry.Send<DroneLocation>(Under(-0.15F, 0.1F), kOther);
  RunFrames(3);
  EXPECT_TRUE(shown(first));
  EXPECT_TRUE(shown(second));
  telemetry.Send<DroneLocation>(Under(0.1F, 0), kOther);
  RunFrames(3);
  EXPECT_TRUE(shown(first));
  EXPECT_FALSE(shown(second));

  // With no distance of its own to show, the first leaves the place to the other.
  tell(std::nullopt, 46);
  EXPECT_FALSE(shown(first));
  EXPECT_TRUE(shown(second));
}

TEST_F(DistanceTest, ThePositionLineStandsAsideForThePerEntityMarkers) {
  Build(true);
  RunFrames(2);
  EXPECT_THAT(scene.Root().AllInChildren<DronePositionLine>(), IsEmpty());
}

TEST_F(DistanceTest, ThePositionLineReachesDownToADroneBelowTheTerrain) {
  Build(false);
  const float terrain = places.worldSize.GeoToWorld(places.worldSize.WorldToGeo({20, 0, 0}), true).y;
  Services::Send(DroneSmoothedPositionEvent(kDrone, {20, terrain - 3, 0}));
  RunFor(1s);
  const Object& line = scene.Root().AllInChildren<DronePositionLine>().front()->Owner();
  ASSERT_NE(Shown(line, "Ground line"), nullptr);
  EXPECT_NEAR(HorizontalLength(*Shown(line, "Ground line")), 20, 0.01);
  EXPECT_NE(Shown(line, "Underground line"), nullptr);
  EXPECT_EQ(Shown(line, "Above-ground line"), nullptr);
  EXPECT_EQ(events.Last<HomeDroneDistanceTextEvent>(), HomeDroneDistanceTextEvent(20.0F));
  EXPECT_EQ(Label(line), "20<size=80%>.0</size>");

  Services::Send(DroneSmoothedPositionEvent(kDrone, {20, terrain + 10, 0}));
  RunFrames(2);
  const LineRenderer* up = Shown(line, "Above-ground line");
  ASSERT_NE(up, nullptr);
  EXPECT_NEAR(up->points[1].y, terrain + 8, 0.01);
  EXPECT_THAT(line.Find("Ground point")->Position(), IsNear({20, terrain, 0}));
}

class ArcsTest : public DistanceTest {
 public:
  const Object& Arcs() const { return *scene.Root().AllInChildren<HorizontalArcsManager>().front()->arcObjectsParent; }
  std::vector<std::string> ShownArcs() const {
    std::vector<std::string> shown;
    if (!Arcs().IsActiveSelf()) return shown;
    for (const Object& arc : Arcs().Children()) {
      if (arc.IsActiveSelf()) shown.push_back(arc.Name());
    }
    return shown;
  }
  // The pill of the drone's distance, with the older markers.
  const Object& DistancePill() const {
    return scene.Root().Find("Drone position line")->Find("Distance holder")->GetInChildren<Element>()->Owner();
  }
  // Turns the head where it stands so that, from the next frame, `point` is seen in the middle of the HUD's feed.
  void SeeAtTheFeed(const Vec3& point) {
    const Ui::SeenRect feed = *Ui::Seen(Head(), stage.hudFeed);
    const Vec2 middle = (feed.min + feed.max) / 2.0F;
    user.PlaceHead({Head().Position(), LookRotation(point - Head().Position()) * Inverse(LookRotation({middle, 1}))});
  }
  // How far the arcs' middle points from the direction of this point, degrees.
  float AngleTo(const Vec3& point) const {
    return Angle(WithY(Arcs().Forward(), 0), WithY(point - Arcs().Position(), 0));
  }
  const Object& LabelPlace(std::string_view arc) const { return *Arcs().Find(arc)->Find("Label place"); }
  const Object& LabelPill(std::string_view arc) const {
    return *LabelPlace(arc).GetInChildren<Text>()->Owner().Parent();
  }
  static bool IsShown(const Object& pill) { return pill.Get<AlphaGroup>()->alpha > 0; }
  // Where a label's place lies on its circle, degrees from the arcs' middle.
  static float DegreesOnArc(const Object& place) {
    const Vec3 local = place.LocalPosition();
    return glm::degrees(std::atan2(local.x, local.z));
  }
  // A drone's panel with a single wing of this size, turned as the head is, centred on `place`.
  Object& AddPanel(const Vec3& place, Vec2 size) {
    Object& content = AddObject("Panel");
    content.SetPosition(place);
    content.SetRotation(Head().Rotation());
    auto& clearance = content.AddChild("Clear of the HUD").Add<Hud::DetachablePanelHudClearance>();
    Object& wing = clearance.Owner().AddChild("Wing");
    wing.Add<Element>().SetFixedSize(size);
    clearance.wings = {wing};
    return wing;
  }
  ArcLabelsClearOfPanels& KeepsClear() const { return *scene.Root().AllInChildren<ArcLabelsClearOfPanels>().front(); }
};

TEST_F(ArcsTest, TwoArcsBracketTheDroneAndTurnToIt) {
  Build(false);
  stage.worldRoot.SetRotation(Euler(0, 35, 0));  // true north off the z axis
  struct Case {
    Vec3 drone;
    std::vector<std::string> shown;
  };
  for (const auto& [drone, shown] :
       std::vector<Case>{{{3, 1, 0}, {}},
                         {{0, 1, -4}, {}},  // the first arc alone, but within 5 m the parent is hidden
                         {{5.1F, 2, 0}, {"Arc 5 m", "Arc 10 m"}},
                         {{-9, 5, 12}, {"Arc 10 m", "Arc 20 m"}},
                         {{100, 30, -100}, {"Arc 100 m", "Arc 150 m"}},
                         {{0, 50, 300}, {"Arc 250 m"}}}) {
    Services::Send(DroneSmoothedPositionEvent(kDrone, drone));
    RunFrames(2);
    EXPECT_EQ(ShownArcs(), shown) << drone.x << " " << drone.z;
    if (!shown.empty()) {
      EXPECT_LT(AngleTo(drone), 0.1F) << drone.x << " " << drone.z;
    }
  }
}

TEST_F(ArcsTest, WithPerEntityMarkersTheyFollowTheFocusedDrone) {
  Build(true);
  stage.worldRoot.SetRotation(Euler(0, 35, 0));
  Services::Send(IndicatorFocusEvent(kDrone));
  Fly(kOther, At(0, 200), 10);
  Fly(kDrone, At(0, 45), 10);
  RunFrames(2);
  EXPECT_THAT(ShownArcs(), ElementsAre("Arc 40 m", "Arc 50 m"));
  // North in the world is the world root's +z.
  EXPECT_LT(AngleTo(stage.worldRoot.TransformPoint({0, 0, 45})), 0.1F);
}

// Moves its object to `place` in LateUpdate, as the layout of the drones' panels moves them; made after the arcs.
class LaidOutLate : public Component {
 public:
  Vec3 place{};

 private:
  void LateUpdate() override { Owner().SetPosition(place); }
};

// A drone's panel that comes to stand over a range arc's label, as seen, has the label move on or hide in the same
// frame, though the panels are laid out after the labels were last seen to.
TEST_F(ArcsTest, ALabelLeavesAPanelThatComesOverIt) {
  Build(false);
  Services::Send(DroneSmoothedPositionEvent(kDrone, {0, 2, 12}));
  RunFrames(2);
  const Object& pill = *Arcs().Find("Arc 10 m")->Find("Label place")->GetInChildren<Text>()->Owner().Parent();
  const auto shown = [&pill] { return pill.Get<AlphaGroup>()->alpha > 0; };
  ASSERT_TRUE(shown());
  const Ui::SeenRect before = *Ui::Seen(Head(), pill);

  Object& content = AddObject("Panel");
  content.SetRotation(Head().Rotation());
  auto& layout = content.Add<LaidOutLate>();
  layout.place = pill.Position() + 20.0F * kUp;
  auto& clearance = content.AddChild("Clear of the HUD").Add<Hud::DetachablePanelHudClearance>();
  Object& wing = clearance.Owner().AddChild("Wing");
  wing.Add<Element>().SetFixedSize({1.5F, 1.5F});
  clearance.wings = {wing};
  const auto over = [&wing](const Ui::SeenRect& label) {
    const auto panel = Ui::Seen(Head(), wing);
    return panel && label.Intersects(*panel);
  };
  RunFrames(2);
  ASSERT_FALSE(over(before));
  layout.place = pill.Position();
  for (int frame = 0; frame < 4 && !over(before); ++frame) RunFrames(1);
  ASSERT_TRUE(over(before));
  EXPECT_TRUE(!shown() || !over(*Ui::Seen(Head(), pill)));
}

// Seen from high above, as in the EFPV view, the ground and its arcs come behind the belt as the user glances down at
// it: a label that one of the belt's panels would cover moves on along its arc, or hides.
TEST_F(ArcsTest, ALabelLeavesTheBeltsPanelsThatStandBeforeIt) {
  Build(false);
  Services::Send(DroneSmoothedPositionEvent(kDrone, {0, 2, 12}));
  RunFrames(2);
  const Object& pill = LabelPill("Arc 10 m");
  ASSERT_TRUE(IsShown(pill));
  const Ui::SeenRect before = *Ui::Seen(Head(), pill);

  // Halfway to the label, facing the head, and as wide as a third of the view there.
  const Vec3 eye = Head().Position();
  Object& panel = Widgets::Box(stage.root, {0.5F * Distance(eye, pill.Position()) / 3, 0.2F}, "Belt panel");
  panel.SetPosition(Lerp(eye, pill.Position(), 0.5F));
  panel.SetRotation(Head().Rotation());
  stage.belt.Get<Ui::HudClearance>()->panels.emplace_back(panel);
  RunFrames(2);
  ASSERT_TRUE(Ui::Seen(Head(), panel)->Intersects(before));
  EXPECT_TRUE(!IsShown(pill) || !Ui::Seen(Head(), panel)->Intersects(*Ui::Seen(Head(), pill)));
  EXPECT_TRUE(IsShown(pill)) << "hidden where the arc is clear beside the panel";
}

// A label pushed off its end of the arc slides back along the arc, and hides where nothing on the arc is clear: a label
// that stood away from its arc would be read as another's.
TEST_F(ArcsTest, ALabelStaysOnItsArc) {
  Build(false);
  Services::Send(DroneSmoothedPositionEvent(kDrone, {0, 2, 12}));
  RunFrames(2);
  const Object& place = LabelPlace("Arc 10 m");
  const Object& pill = LabelPill("Arc 10 m");
  ASSERT_TRUE(IsShown(pill));
  const float end = DegreesOnArc(place);
  ASSERT_NEAR(std::abs(end), 12, 0.01);
  const Ui::SeenRect atEnd = *Ui::Seen(Head(), pill);
  // Beside the arc's end, along the circle, at the label's height.
  const auto beside = [&](float degPastEnd) {
    const float deg = end + (end < 0 ? -degPastEnd : degPastEnd);
    return place.Parent()->TransformPoint(AngleAxis(deg, kUp) * (kForward * 10.0F)) +
           (pill.Position() - place.Position());
  };

  struct Case {
    std::string panel;
    float degPastEnd;  // where it is centred
    float widthMetres;
    bool shown;
  };
  for (const auto& [panel, degPastEnd, widthMetres, shown] :
       std::vector<Case>{{"over the end and on past it", 10, 4, true}, {"over the whole arc", -12, 6, false}}) {
    Object& wing = AddPanel(beside(degPastEnd), {widthMetres, 1.5F});
    RunFrames(2);
    ASSERT_TRUE(Ui::Seen(Head(), wing)->Intersects(atEnd)) << panel;
    EXPECT_EQ(IsShown(pill), shown) << panel;
    if (IsShown(pill)) {
      EXPECT_LE(std::abs(DegreesOnArc(place)), 12.01F) << panel;
      EXPECT_FALSE(Ui::Seen(Head(), wing)->Intersects(*Ui::Seen(Head(), pill))) << panel;
    }
    wing.Parent()->Parent()->Destroy();
    RunFrames(2);
    EXPECT_NEAR(DegreesOnArc(place), end, 0.01) << panel;
  }
}

// Far out the two arcs lie close in the view: where both labels are pushed to the one clear stretch, the farther one
// keeps clear of the nearer one's.
TEST_F(ArcsTest, TwoLabelsKeepClearOfEachOther) {
  Build(false);
  Services::Send(DroneSmoothedPositionEvent(kDrone, {0, 2, 175}));
  RunFrames(3);
  const Object& nearer = LabelPill("Arc 150 m");
  const Object& farther = LabelPill("Arc 200 m");
  ASSERT_TRUE(IsShown(nearer) && IsShown(farther));
  // Panels over the arcs but for a stretch on the nearer label's side, of about four labels' width.
  const float side = DegreesOnArc(LabelPlace("Arc 150 m")) > 0 ? 1 : -1;
  const auto over = [&](float fromDeg, float toDeg) {
    const float radius = 175;
    const Vec3 middle = Arcs().TransformPoint(AngleAxis(side * (fromDeg + toDeg) / 2, kUp) * (kForward * radius));
    const float width = 2 * radius * std::sin(glm::radians(toDeg - fromDeg) / 2);
    AddPanel(middle + (nearer.Position() - LabelPlace("Arc 150 m").Position()), {width, 30});
  };
  over(-20, 1);
  over(9, 20);
  RunFrames(2);
  ASSERT_TRUE(IsShown(nearer) || IsShown(farther));
  if (IsShown(nearer) && IsShown(farther)) {
    EXPECT_FALSE(Ui::Seen(Head(), nearer)->Intersects(*Ui::Seen(Head(), farther)));
  }
}

// A label keeps about half a degree clear of what it keeps clear of, so that a panel that moves on a little before the
// frame is drawn does not reach it: a panel that only comes within that of the label has it move on.
TEST_F(ArcsTest, ALabelKeepsHalfADegreeClear) {
  Build(false);
  Services::Send(DroneSmoothedPositionEvent(kDrone, {0, 2, 12}));
  RunFrames(2);
  const Object& place = LabelPlace("Arc 10 m");
  const Object& pill = LabelPill("Arc 10 m");
  ASSERT_TRUE(IsShown(pill));
  const Ui::SeenRect label = *Ui::Seen(Head(), pill);
  // Beside the label on the side away from the arc's middle, a quarter of a degree off.
  const Vec3 middle = Head().InverseTransformPoint(place.Parent()->TransformPoint(kForward * 10.0F));
  const bool outwardIsRight = (label.min.x + label.max.x) / 2 > middle.x / middle.z;
  // Laid out where the label stands, with the labels held still, and then moved aside.
  KeepsClear().SetEnabled(false);
  Object& wing = AddPanel(pill.Position(), {0.5F, 0.5F});
  RunFrames(1);
  const Ui::SeenRect seen = *Ui::Seen(Head(), wing);
  const float gap = 0.0045F;
  const float shift = outwardIsRight ? label.max.x + gap - seen.min.x : label.min.x - gap - seen.max.x;
  const float depth = Head().InverseTransformPoint(wing.Position()).z;
  wing.Parent()->Parent()->SetPosition(wing.Position() + Head().Right() * (shift * depth));
  ASSERT_FALSE(Ui::Seen(Head(), wing)->Intersects(label));
  KeepsClear().SetEnabled(true);
  RunFrames(2);
  // The rest of the arc is clear.
  ASSERT_TRUE(IsShown(pill));
  const Ui::SeenRect now = *Ui::Seen(Head(), pill);
  const Ui::SeenRect around{now.min - 0.009F, now.max + 0.009F};
  EXPECT_FALSE(Ui::Seen(Head(), wing)->Intersects(around));
}

// A label whose arc has just come into view is sized for its distance only as the frame is drawn: it shows from the
// frame after, once it has been measured at its size.
TEST_F(ArcsTest, ALabelShowsAFrameAfterItsArcComesIntoView) {
  Build(false);
  Services::Send(DroneSmoothedPositionEvent(kDrone, {0, 2, 12}));
  RunFrames(3);
  ASSERT_THAT(ShownArcs(), ElementsAre("Arc 10 m", "Arc 20 m"));
  Services::Send(DroneSmoothedPositionEvent(kDrone, {0, 2, 25}));
  RunFrames(1);
  ASSERT_THAT(ShownArcs(), ElementsAre("Arc 20 m", "Arc 30 m"));
  EXPECT_FALSE(IsShown(LabelPill("Arc 30 m")));
  EXPECT_TRUE(IsShown(LabelPill("Arc 20 m")));
  RunFrames(1);
  EXPECT_TRUE(IsShown(LabelPill("Arc 30 m")));
}

// The HUD's feed and the drone's distance in the world, each brought over a range arc's label as seen (the head turns
// or steps aside while the labels stand still), have the label move on or hide.
TEST_F(ArcsTest, ALabelLeavesTheHudAndTheDistanceThatComeOverIt) {
  Build(false);
  Services::Send(DroneSmoothedPositionEvent(kDrone, {0, 2, 12}));
  Object& feedLines = stage.hudFeed.AddChild("Lines");
  feedLines.Add<Element>().SetFixedSize({0.3F, 0.12F});
  const Object& tag = DistancePill();
  ASSERT_TRUE(RunUntil([&tag] { return tag.IsActiveInHierarchy(); }));
  auto& keepsClear = *scene.Root().AllInChildren<ArcLabelsClearOfPanels>().front();
  const Object& pill = *Arcs().Find("Arc 10 m")->Find("Label place")->GetInChildren<Text>()->Owner().Parent();
  const Pose standing{Head().Position(), Head().Rotation()};

  struct Case {
    std::string over;
    const Object& what;
    std::function<void()> bringOver;  // with the labels held still
  };
  const std::vector<Case> cases{
      {"feed", stage.hudFeed, [&] { SeeAtTheFeed(pill.Position()); }},
      {"distance", tag,
       [&] {
         const Vec3 eye = pill.Position() + 3.0F * glm::normalize(pill.Position() - tag.Position());
         user.PlaceHead({eye, LookRotation(pill.Position() - eye)});
       }},
  };
  for (const Case& test : cases) {
    user.PlaceHead(standing);
    RunFrames(2);
    keepsClear.SetEnabled(false);
    // The signs turn to the head as it moves, which moves their pills.
    for (int i = 0; i < 4; ++i) {
      test.bringOver();
      RunFrames(1);
    }
    const auto over = [&](const Ui::SeenRect& label) {
      const auto seen = Ui::Seen(Head(), test.what);
      return seen && label.Intersects(*seen);
    };
    ASSERT_TRUE(over(*Ui::Seen(Head(), pill))) << test.over;
    keepsClear.SetEnabled(true);
    RunFrames(2);
    const bool shown = pill.Get<AlphaGroup>()->alpha > 0;
    EXPECT_TRUE(!shown || !over(*Ui::Seen(Head(), pill))) << test.over;
  }
}

// Far out, the two ends of the widest arc lie under the panel's wings beside the drone, and all of the arc that is
// clear of them lies inside the drone's brackets, where its label would be read as the drone's distance: it hides
// rather than stand there.
TEST_F(ArcsTest, ALabelKeepsOutOfTheDronesBrackets) {
  Build(false);
  Object& drone = AddObject("Drone");
  drone.SetPosition({0, 4, 475});
  Hud::BuildDroneIndicator(stage.worldRoot, drone);
  // The indicator glides to the drone.
  RunFor(5s);
  ASSERT_THAT(ShownArcs(), ElementsAre("Arc 250 m"));
  const Object& pill = LabelPill("Arc 250 m");
  Object& brackets = scene.Root().AllInChildren<Hud::DroneIndicatorBrackets>().front()->Owner();
  // What the brackets frame, one unit to each side of their object.
  const auto framed = [&] {
    Ui::SeenRect seen{Vec2(1e9F), Vec2(-1e9F)};
    for (const Vec3& corner : {Vec3{-1, -1, 0}, Vec3{-1, 1, 0}, Vec3{1, -1, 0}, Vec3{1, 1, 0}}) {
      const Vec3 point = Head().InverseTransformPoint(brackets.TransformPoint(corner));
      seen = {glm::min(seen.min, Vec2(point) / point.z), glm::max(seen.max, Vec2(point) / point.z)};
    }
    return seen;
  };
  ASSERT_TRUE(brackets.IsActiveInHierarchy());
  EXPECT_TRUE(!IsShown(pill) || !Ui::Seen(Head(), pill)->Intersects(framed()));

  // With the brackets hidden the label shows where they were, clear of the wings.
  brackets.SetActive(false);
  RunFrames(2);
  ASSERT_TRUE(IsShown(pill));
  EXPECT_TRUE(Ui::Seen(Head(), pill)->Intersects(framed()));
}

// The drone's distance in the world stands where the drone is over the ground: a column of the HUD that it lies behind
// gives way to it, and comes back when it has gone from behind.
TEST_F(ArcsTest, TheHudGivesWayToTheDistanceInTheWorld) {
  Build(false);
  Services::Send(DroneSmoothedPositionEvent(kDrone, {0, 2, 12}));
  stage.hudFeed.AddChild("Lines").Add<Element>().SetFixedSize({0.3F, 0.12F});
  const Object& tag = DistancePill();
  ASSERT_TRUE(RunUntil([&tag] { return tag.IsActiveInHierarchy(); }));
  const auto& feed = *stage.hudFeed.Get<Ui::HudArea>();
  const Pose looking{Head().Position(), Head().Rotation()};
  RunFrames(2);
  ASSERT_FALSE(feed.IsYielding());

  SeeAtTheFeed(tag.Position());
  RunFrames(2);
  EXPECT_TRUE(feed.IsYielding());
  user.PlaceHead(looking);
  RunFrames(3);
  EXPECT_FALSE(feed.IsYielding());
}

}  // namespace
}  // namespace Corvendale::Traffic
