#include "engine/script/overlaps.h"

#include "engine/render/camera.h"
#include "engine/render/renderers.h"
#include "engine/scene/clear_area.h"
#include "engine/text/text.h"
#include "tests/engine/support/scene_test.h"

namespace Corvendale::Engine {
namespace {

using testing::ElementsAre;
using testing::EndsWith;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::UnorderedElementsAre;

constexpr DesignedOverlap kDesigned[] = {{"Marker", "Table"}};

// A table 2 m square, 1 m below the eyes and 2 m ahead, which the head looks down at.
class OverlapsTest : public Testing::SceneTest {
 protected:
  OverlapsTest() {
    SetDesignedOverlaps(kDesigned);
    Head().SetPosition({0, 1.7F, 0});
    Head().SetRotation(Euler(35, 0, 0));
    table.Add<ClearArea>().size = {2, 2};
    RunFrames();
  }
  ~OverlapsTest() override {
    SetDesignedOverlaps({});
    SetUncrossedLines({});
  }

  // A panel that stands upright, facing the head.
  Object& AddPanel(std::string name, const Vec3& place) { return AddPanel(scene.Root(), std::move(name), place); }
  static Object& AddPanel(Object& parent, std::string name, const Vec3& place) {
    Object& panel = parent.AddChild(std::move(name), place);
    panel.Add<Shape>(Vec2(0.3F), Color::Hex(0x202020));
    return panel;
  }

  static std::vector<std::string> Found() { return FindOverlaps({640, 480}); }

  Object& table = AddObject("Table");
};

TEST_F(OverlapsTest, AMapsAreaIsCoveredByWhatStandsBeforeItOnlyWhereNotDesigned) {
  table.SetPosition({0, 0.7F, 2});
  EXPECT_THAT(Found(), IsEmpty());

  AddPanel("Buttons", {0, 0.9F, 1.2F});
  AddPanel("Marker", {0.5F, 0.8F, 2.3F});
  AddPanel("Aside", {2.5F, 0.9F, 1.2F});
  RunFrames();
  EXPECT_THAT(Found(), ElementsAre(HasSubstr("area (Scene/Table) overlaps panel (Scene/Buttons)")));

  // Beyond the far edge, seen above it.
  scene.Root().Find("Buttons")->SetPosition({0, 1.1F, 3.3F});
  RunFrames();
  EXPECT_THAT(Found(), IsEmpty());

  // Two areas that meet on the view do not cover each other.
  Object& second = AddObject("Second table");
  second.Add<ClearArea>().size = {2, 2};
  second.SetPosition({-1.5F, 0.7F, 2});
  RunFrames();
  EXPECT_THAT(Found(), IsEmpty());
}

// A cover before the signs of one map, and before no other sign.
TEST_F(OverlapsTest, APairMayHoldOnlyForWhatLiesBelowAnObjectOfAName) {
  constexpr DesignedOverlap kPairs[] = {{"Cover", "Sign", {}, false, {}, "Map"},
                                        {"Badge", "Plate", {}, false, {}, {}, "Map"}};
  SetDesignedOverlaps(kPairs);
  Object& map = AddObject("Map");
  AddPanel(map, "Sign", {-1, 1.4F, 2.1F});
  AddPanel("Cover", {-1.05F, 1.4F, 1.9F});
  AddPanel("Plate", {-1, 1, 2.1F});
  AddPanel(map, "Badge", {-1.05F, 1, 1.9F});
  RunFrames();
  EXPECT_THAT(Found(), IsEmpty());
  AddPanel("Sign", {1, 1.4F, 2.1F});
  AddPanel("Cover", {1.05F, 1.4F, 1.9F});
  AddPanel("Plate", {1, 1, 2.1F});
  AddPanel("Badge", {1.05F, 1, 1.9F});
  RunFrames();
  EXPECT_THAT(Found(), UnorderedElementsAre(testing::AllOf(HasSubstr("(Scene/Cover)"), HasSubstr("(Scene/Sign)")),
                                            testing::AllOf(HasSubstr("(Scene/Badge)"), HasSubstr("(Scene/Plate)"))));
}

TEST_F(OverlapsTest, ADesignedPairPassesOnlyTheWayUpAndWhereItSays) {
  constexpr DesignedOverlap kPairs[] = {{"Lid", "Base", {}, false, "Tag"}, {"Sign", "Sign", "Map"}, {"Map", "Room"}};
  SetDesignedOverlaps(kPairs);
  AddPanel("Base", {-1, 1.4F, 2});
  Object& lid = AddPanel("Lid", {-1.05F, 1.4F, 1.9F});
  RunFrames();
  EXPECT_THAT(Found(), IsEmpty());
  // Further off than the base, it is drawn first, and so under it, unless a group has it drawn later.
  lid.SetPosition({-1.05F, 1.4F, 2.1F});
  RunFrames();
  EXPECT_THAT(Found(), ElementsAre(HasSubstr("panel (Scene/Lid) overlaps panel (Scene/Base) but is drawn under it")));
  lid.Add<SortingGroup>().order = 1;
  RunFrames();
  EXPECT_THAT(Found(), IsEmpty());
  // But for the lid's tag, which the pair leaves out: on the base, it counts, though the lid holds it.
  Object& tag = AddPanel(lid, "Tag", {0, 0, 0});
  tag.SetPosition({-0.95F, 1.4F, 2.05F});
  RunFrames();
  EXPECT_THAT(Found(), ElementsAre(HasSubstr("panel (Scene/Base) overlaps panel (Scene/Lid/Tag)")));
  tag.SetActive(false);
  RunFrames();
  EXPECT_THAT(Found(), IsEmpty());

  // Signs on the map lie on one another either way up, and on the room around it, over which they are drawn.
  Object& room = AddObject("Room");
  Object& map = room.AddChild("Map");
  AddPanel(room, "Floor", {1, 1.4F, 2.2F});
  AddPanel(map, "Sign", {1, 1.4F, 2});
  AddPanel(map, "Sign", {1.05F, 1.4F, 2.1F});
  RunFrames();
  EXPECT_THAT(Found(), IsEmpty());
  // Not so two other things on the map, nor a sign that is not on it.
  AddPanel(map, "Route", {1.1F, 1.4F, 1.9F});
  AddPanel("Sign", {0.9F, 1.4F, 1.8F});
  RunFrames();
  const auto route = HasSubstr("panel (Room/Map/Sign) overlaps panel (Room/Map/Route)");
  const auto sign = HasSubstr("panel (Room/Map/Sign) overlaps panel (Scene/Sign)");
  EXPECT_THAT(Found(),
              UnorderedElementsAre(route, route, sign, sign, HasSubstr("(Room/Map/Route) overlaps panel (Scene/Sign)"),
                                   HasSubstr("(Scene/Room/Floor) overlaps panel (Scene/Sign)")));
}

TEST_F(OverlapsTest, ALineDrawnOverATextCoversItWhereNotDesigned) {
  constexpr DesignedOverlap kPairs[] = {{"Leader", "Caption"}};
  SetDesignedOverlaps(kPairs);
  Object& label = AddObject("Label");
  label.SetPosition({0, 1.4F, 2});
  label.Add<Text>("Altitude", 0.1F);
  Object& caption = AddObject("Caption");
  caption.SetPosition({0, 1.1F, 2});
  caption.Add<Text>("Heading", 0.1F);
  // Nearer than the texts, so drawn after them.
  const auto addLine = [&](std::string name, float height) -> LineRenderer& {
    auto& line = AddObject(std::move(name)).Add<LineRenderer>(0.005F, Color::Hex(0xFFFFFF));
    line.worldSpace = true;
    line.points = {{-1, height, 1.9F}, {1, height, 1.9F}};
    return line;
  };
  addLine("Wire", 1.4F);
  addLine("Leader", 1.1F);
  LineRenderer& beside = addLine("Beside", 1.25F);
  RunFrames();
  EXPECT_THAT(Found(), ElementsAre(HasSubstr("line (Scene/Wire) overlaps text \"Altitude\" (Scene/Label)")));

  // Drawn before the text, under it, a line covers nothing of it.
  label.Add<SortingGroup>().order = 1;
  beside.points = {{-0.1F, 1.05F, 1.9F}, {0.1F, 1.45F, 1.9F}};
  RunFrames();
  EXPECT_THAT(Found(), ElementsAre(HasSubstr("line (Scene/Beside) overlaps text \"Heading\" (Scene/Caption)")));
}

// A line that reaches behind the eye is drawn up to the near plane: what it is drawn over there, it covers.
TEST_F(OverlapsTest, ALineFromBehindTheEyeCoversWhatItsDrawnPartLiesOver) {
  Object& label = AddObject("Label");
  label.SetPosition({0, 1.4F, 2});
  label.Add<Text>("Altitude", 0.1F);
  auto& line = AddObject("Route").Add<LineRenderer>(0.005F, Color::Hex(0xFFFFFF));
  line.worldSpace = true;
  // From beside and behind the head to just before the label, level with it, and on past it.
  line.points = {{-0.6F, 1.4F, -0.5F}, {0, 1.4F, 1.9F}, {0.2F, 1.4F, 2.7F}};
  RunFrames();
  EXPECT_THAT(Found(), ElementsAre(HasSubstr("line (Scene/Route) overlaps text \"Altitude\" (Scene/Label)")));

  // Passing behind the eye and back before it, beside the label both times, it lies over nothing.
  line.points = {{-0.4F, 1.4F, 1.9F}, {-0.1F, 1.4F, -1}, {0.4F, 1.4F, 1.9F}};
  RunFrames();
  EXPECT_THAT(Found(), IsEmpty());
  // Coming back before the eye through the label, it covers it.
  line.points = {{-0.4F, 1.4F, 1.9F}, {-0.1F, 1.4F, -1}, {0, 1.4F, 1.9F}, {0.2F, 1.4F, 2.7F}};
  RunFrames();
  EXPECT_THAT(Found(), ElementsAre(HasSubstr("line (Scene/Route) overlaps text \"Altitude\" (Scene/Label)")));
}

// What a group has faded still lies over what is behind it, as long as it is shown at all.
TEST_F(OverlapsTest, AFadedPanelOrLineCoversWhatItLiesOverUntilItIsGone) {
  AddPanel("Base", {-1, 1.4F, 2});
  auto& fade = AddPanel("Faded", {-1.05F, 1.4F, 1.9F}).Add<AlphaGroup>();
  fade.alpha = 0.2F;
  RunFrames();
  EXPECT_THAT(Found(), ElementsAre(HasSubstr("panel (Scene/Base) overlaps panel (Scene/Faded)")));
  fade.alpha = 0;
  RunFrames();
  EXPECT_THAT(Found(), IsEmpty());

  // So does a faded line, over a text that it is drawn after.
  Object& label = AddObject("Label");
  label.SetPosition({1, 1.4F, 2});
  label.Add<Text>("Altitude", 0.1F);
  Object& wire = AddObject("Wire");
  auto& line = wire.Add<LineRenderer>(0.005F, Color::Hex(0xFFFFFF));
  line.worldSpace = true;
  line.points = {{0.5F, 1.4F, 1.9F}, {1.5F, 1.4F, 1.9F}};
  wire.Add<AlphaGroup>().alpha = 0.2F;
  RunFrames();
  EXPECT_THAT(Found(), ElementsAre(HasSubstr("line (Scene/Wire) overlaps text \"Altitude\" (Scene/Label)")));
}

// A line through a panel covers it, or is covered by it, either way up, unless a pair allows it the way it is seen.
TEST_F(OverlapsTest, ALineThroughAPanelOverOrUnderItCountsWhereNotDesignedSo) {
  constexpr DesignedOverlap kPairs[] = {{"Leader", "Base"}, {"Cover", "Wire"}, {"Sign", "Pole", {}, true}};
  SetDesignedOverlaps(kPairs);
  AddPanel("Base", {0, 1.4F, 2});
  AddPanel("Cover", {0, 1.1F, 2});
  AddPanel("Sign", {0.8F, 1.25F, 2});
  const auto addLine = [&](std::string name, float height, float distance) -> LineRenderer& {
    auto& line = AddObject(std::move(name)).Add<LineRenderer>(0.005F, Color::Hex(0xFFFFFF));
    line.worldSpace = true;
    line.points = {{-0.4F, height, distance}, {0.4F, height, distance}};
    return line;
  };
  // Nearer than the panels, over them; further off, hidden behind them.
  addLine("Leader", 1.4F, 1.9F);
  LineRenderer& wire = addLine("Wire", 1.1F, 2.1F);
  LineRenderer& pole = addLine("Pole", 1.25F, 1.9F);
  pole.points = {{0.8F, 1, 1.9F}, {0.8F, 1.5F, 1.9F}};
  RunFrames();
  EXPECT_THAT(Found(), IsEmpty());

  // Behind the base, the leader is covered; before the cover, the wire covers it; neither as designed. A line that no
  // pair names counts either way up.
  scene.Root().Find("Leader")->Get<LineRenderer>()->points = {{-0.4F, 1.4F, 2.1F}, {0.4F, 1.4F, 2.1F}};
  wire.points = {{-0.4F, 1.1F, 1.9F}, {0.4F, 1.1F, 1.9F}};
  addLine("Stray", 1.43F, 2.1F);
  RunFrames();
  EXPECT_THAT(Found(),
              UnorderedElementsAre(HasSubstr("line (Scene/Leader) overlaps panel (Scene/Base) but is drawn under it"),
                                   HasSubstr("panel (Scene/Cover) overlaps line (Scene/Wire) but is drawn under it"),
                                   EndsWith("line (Scene/Stray) overlaps panel (Scene/Base) and is covered by it")));
}

// Each strip of a line is a line of its own, where its strip places it, in a turn of its own.
TEST_F(OverlapsTest, AStripOfALineCoversATextAsALineOfItsOwn) {
  Object& label = AddObject("Label");
  label.SetPosition({0, 1.4F, 2});
  label.Add<Text>("Altitude", 0.1F);
  auto& line = AddObject("Strips").Add<LineRenderer>(0.005F, Color::Hex(0xFFFFFF));
  line.Owner().SetPosition({0, 1.25F, 1.9F});
  line.points = {{-1, 0, 0}, {1, 0, 0}, {-1, 0, 0}, {1, 0, 0}};
  line.strips = {{.end = 2, .width = 0.005F}, {.end = 4, .position = {0, 0.3F, 0}, .scale = 0.5F, .width = 0.005F}};
  RunFrames();
  EXPECT_THAT(Found(), IsEmpty());

  line.strips[1].position = {0, 0.15F, 0};
  RunFrames();
  EXPECT_THAT(Found(), ElementsAre(HasSubstr("line (Scene/Strips) overlaps text \"Altitude\" (Scene/Label)")));
}

// Lines cross freely but where the table keeps them apart; lines that only meet at an end do not cross, nor does one
// that ends among the strokes of the other.
TEST_F(OverlapsTest, ALineCrossesAnotherOnlyWhereTheTableKeepsThemApart) {
  constexpr UncrossedLines kApart[] = {{"Leader", "Frame", "Panel"}, {"Leader", "Leader", "Panel", "Panel"}};
  SetUncrossedLines(kApart);
  const auto addLine = [&](Object& parent, std::string name, const Vec2& from, const Vec2& to) -> LineRenderer& {
    auto& line = parent.AddChild(std::move(name)).Add<LineRenderer>(0.005F, Color::Hex(0xFFFFFF));
    line.worldSpace = true;
    line.points = {{from, 2}, {to, 2}};
    return line;
  };
  Object& panel = AddObject("Panel");
  Object& other = AddObject("Panel");
  LineRenderer& leader = addLine(panel, "Leader", {-0.4F, 1.4F}, {0.4F, 1.4F});
  // Two strips, both across the leader: one report for the two.
  LineRenderer& frame = addLine(AddObject("Frame"), "Arcs", {0, 1.2F}, {0, 1.6F});
  frame.points = {{0, 1.2F, 2}, {0, 1.6F, 2}, {0.2F, 1.2F, 2}, {0.2F, 1.6F, 2}};
  frame.strips = {{.end = 2, .width = 0.005F}, {.end = 4, .width = 0.005F}};
  LineRenderer& across = addLine(other, "Leader", {-0.3F, 1.3F}, {-0.3F, 1.6F});
  addLine(AddObject("Wire"), "Wire", {-0.2F, 1.2F}, {-0.2F, 1.6F});
  addLine(panel, "Stray", {0.3F, 1.2F}, {0.3F, 1.6F});
  RunFrames();
  EXPECT_THAT(Found(), UnorderedElementsAre(EndsWith("line (Scene/Panel/Leader) overlaps line (Scene/Frame/Arcs)"),
                                            EndsWith("line (Scene/Panel/Leader) overlaps line (Scene/Panel/Leader)")));

  // Where one ends on the other, or the frame stands beyond the leader's end, they meet without crossing.
  across.points = {{-0.3F, 1.4F, 2}, {-0.3F, 1.6F, 2}};
  frame.points = {{0.45F, 1.2F, 2}, {0.45F, 1.6F, 2}, {0.65F, 1.2F, 2}, {0.65F, 1.6F, 2}};
  RunFrames();
  EXPECT_THAT(Found(), IsEmpty());
  leader.points = {{-0.4F, 1.4F, 2}, {0.7F, 1.4F, 2}};
  RunFrames();
  EXPECT_THAT(Found(), ElementsAre(EndsWith("line (Scene/Panel/Leader) overlaps line (Scene/Frame/Arcs)")));
  // One that ends among the frame's strokes points at what the frame marks, as a panel's line to its own drone does.
  leader.points = {{-0.4F, 1.4F, 2}, {0.55F, 1.4F, 2}};
  RunFrames();
  EXPECT_THAT(Found(), IsEmpty());
}

// Draws a panel of its own, kept inactive, at each of its places, as a node that stands in for many objects does.
class Copies : public RenderNode {
 public:
  Copies() : RenderNode(Role::Draws) {}

  std::vector<Vec3> places;
  Ref<Shape> panel;

  void ListShownGraphics(std::vector<StandInGraphic>& graphics) const override {
    for (std::size_t copy = 0; copy < places.size(); ++copy) {
      graphics.push_back({.graphic = panel.Get(),
                          .toWorld = glm::translate(Mat4(1), places[copy]),
                          .centre = panel->Centre(),
                          .size = panel->size,
                          .copy = copy});
    }
  }
};

TEST_F(OverlapsTest, SeesWhatANodeDrawsInTheSteadOfManyObjects) {
  Object& signs = AddObject("Signs");
  auto& copies = signs.Add<Copies>();
  Object& sign = signs.AddChild("Sign");
  copies.panel = sign.Add<Shape>(Vec2(0.3F), Color::Hex(0x202020));
  sign.SetActive(false);
  copies.places = {{-1, 1.4F, 2}};
  RunFrames();
  EXPECT_THAT(Found(), IsEmpty());

  AddPanel("Buttons", {-0.9F, 1.4F, 1.5F});
  copies.places.push_back({1, 1.4F, 2});
  copies.places.push_back({1.1F, 1.4F, 2});
  RunFrames();
  EXPECT_THAT(Found(), ElementsAre(HasSubstr("panel (Scene/Signs/Sign) overlaps panel (Scene/Buttons)"),
                                   HasSubstr("panel (Scene/Signs/Sign) overlaps panel (Scene/Signs/Sign)")));
}

}  // namespace
}  // namespace Corvendale::Engine
