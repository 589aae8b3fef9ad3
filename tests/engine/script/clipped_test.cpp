#include "engine/script/clipped.h"

#include "engine/render/camera.h"
#include "engine/render/renderers.h"
#include "engine/text/text.h"
#include "tests/engine/support/scene_test.h"

namespace Corvendale::Engine {
namespace {

using testing::AllOf;
using testing::ElementsAre;
using testing::EndsWith;
using testing::HasSubstr;
using testing::IsEmpty;

constexpr Vec2 kView{640, 480};
constexpr float kAhead = 2;

// Panels 0.3 m square, 2 m ahead of a head that looks along z, some of them across the view's edges.
class ClippedTest : public Testing::SceneTest {
 protected:
  ClippedTest() {
    Head().SetPosition(kZero);
    RunFrames();
    const Camera& camera = Camera::Main();
    const float halfHeight = std::tan(glm::radians(camera.fieldOfViewDeg) / 2) * kAhead;
    edge = {halfHeight * camera.aspect, halfHeight};
  }

  // At `place`, in metres across the view from its middle.
  Object& AddPanel(Object& parent, std::string name, const Vec2& place) {
    Object& panel = parent.AddChild(std::move(name), {place, kAhead});
    panel.Add<Shape>(Vec2(0.3F), Color::Hex(0x202020));
    return panel;
  }

  Vec2 edge;
};

TEST_F(ClippedTest, NamesWhatTheViewsEdgesCutAndOnlyThat) {
  Object& belt = scene.Root().AddChild("Belt");
  AddPanel(belt, "Whole", {0, 0});
  AddPanel(belt, "Across the left", {-edge.x, 0});
  AddPanel(belt, "Across the top right", edge);
  AddPanel(belt, "Wholly out", {edge.x + 1, 0});
  Object& label = AddPanel(scene.Root(), "Label", {0, -edge.y}).AddChild("Text");
  label.Add<Text>("Cut", 0.05F, kWhite);
  RunFrames();

  EXPECT_THAT(FindClipped(kView, "Belt"),
              ElementsAre(HasSubstr("(Scene/Belt/Across the left) is cut at the left edge"),
                          HasSubstr("(Scene/Belt/Across the top right) is cut at the right and top edges")));
  EXPECT_THAT(FindClipped(kView), ElementsAre(HasSubstr("Across the left"), HasSubstr("Across the top right"),
                                              HasSubstr("(Scene/Label) is cut at the bottom edge"),
                                              HasSubstr("text \"Cut\" (Scene/Label/Text) is cut at the bottom edge")));
  EXPECT_THAT(FindClipped(kView, "Elsewhere"), IsEmpty());
}

// Each place under a name tells which object of that name holds it, though the first of them is out of view.
TEST_F(ClippedTest, PlacesTellApartTheObjectsOfOneName) {
  for (const float x : {edge.x + 1, -0.5F, 0.5F}) AddPanel(scene.Root(), "Drone", {x, 0}).AddChild("Wing");
  AddPanel(scene.Root().Child(scene.Root().ChildCount() - 1).Child(0), "Face", {0, 0});
  RunFrames();

  EXPECT_THAT(FindPlaces(kView, "Drone"),
              testing::UnorderedElementsAre(AllOf(HasSubstr("(Scene/Drone) at "), EndsWith(" in 2")),
                                            AllOf(HasSubstr("(Scene/Drone) at "), EndsWith(" in 3")),
                                            AllOf(HasSubstr("(Drone/Wing/Face) at "), EndsWith(" in 3"))));
  EXPECT_THAT(FindPlaces(kView), testing::Each(testing::Not(HasSubstr(" in "))));
}

}  // namespace
}  // namespace Corvendale::Engine
