#include <random>

#include <epoxy/gl.h>

#include "engine/display/frame_renderer.h"
#include "engine/host/open_display.h"
#include "engine/input/simulator.h"
#include "engine/render/draw_list.h"
#include "engine/render/renderers.h"
#include "engine/text/text.h"
#include "tests/engine/support/pixels.h"
#include "tests/engine/support/scene_test.h"
#include "tests/support/log_capture.h"

namespace Corvendale::Engine {
namespace {

using Testing::CountDiffering;
using Testing::CountPixels;
using Testing::IsColor;
using testing::Not;

constexpr Color kRed = Color::Hex(0xFF0000);
constexpr Color kGreen = Color::Hex(0x00FF00);
constexpr Color kBlue = Color::Hex(0x0000FF);
constexpr int kSide = 200;

// A named change to the scene: one step of a test that draws after each.
struct Step {
  std::string name;
  std::function<void()> change;
};

// Draws real frames off screen, over black. Places are given from the head.
class DrawingTest : public Testing::SceneTest {
 protected:
  DrawingTest() { camera.passthrough = false; }

  Object& At(const Vec3& place) { return scene.Root().AddChild("Thing", Head().Position() + place); }
  MeshRenderer& AddCube(const Vec3& place, Material material) {
    return At(place).Add<MeshRenderer>(Mesh::Cube(), material);
  }

  const Bitmap& Draw() {
    renderer.RequestCapture();
    renderer.RunFrame();
    return picture = renderer.TakeCapture().value();
  }
  Pixel Seen(const Vec3& place) {
    const Vec3 viewport = camera.WorldToViewport(Head().Position() + place);
    return picture.At(static_cast<int>(viewport.x * kSide), static_cast<int>((1 - viewport.y) * kSide));
  }
  Pixel DrawCentre() { return Draw().At(kSide / 2, kSide / 2); }

  std::unique_ptr<Display> display = OpenDisplay({DisplayKind::Offscreen, kSide, kSide});
  FrameRenderer renderer{*display};
  Camera& camera = Camera::Main();
  Bitmap picture;
  FrameCost cost;
  Subscription costs = renderer.OnFrame.Subscribe([this](const FrameCost& latest) { cost = latest; });
};

TEST_F(DrawingTest, BatchesLikeMeshesAndCullsByViewAndLayer) {
  AddCube({1, 1, 5}, {.color = kRed});
  AddCube({-1, 1, 5}, {.color = kGreen});
  AddCube({0, 0, -5}, {});
  AddCube({0, 0, 5}, {}).Owner().SetLayer(Layers::HideOnMainCamera);
  Draw();
  EXPECT_THAT(Seen({1, 1, 5}), IsColor(0xFF0000));
  EXPECT_THAT(Seen({-1, 1, 5}), IsColor(0x00FF00));
  EXPECT_THAT(Seen({0, 0, 5}), IsColor(0));
  EXPECT_EQ(cost.drawCalls, 1);
  EXPECT_EQ(cost.triangles, 24);
}

TEST_F(DrawingTest, ShowsOnlyTheFrontOfAMeshEvenWhenMirrored) {
  Object& quad = At({0, 0, 2});
  quad.Add<MeshRenderer>(Mesh::Quad());
  EXPECT_THAT(DrawCentre(), IsColor(0xFFFFFF));
  quad.SetLocalScale({-1, 1, 1});
  EXPECT_THAT(DrawCentre(), IsColor(0xFFFFFF));
  quad.SetRotation(Euler(0, 180, 0));
  EXPECT_THAT(DrawCentre(), IsColor(0));
}

TEST_F(DrawingTest, BlendsFarToNearUnlessOrderedOtherwise) {
  auto& near = At({0, 0, 2}).Add<Shape>(Vec2(1), kRed.WithAlpha(0.5F));
  auto& far = At({0, 0, 3}).Add<Shape>(Vec2(1), kBlue);
  EXPECT_THAT(DrawCentre(), IsColor(0x800080));
  near.order = -1;
  EXPECT_THAT(DrawCentre(), IsColor(0x0000FF));
  near.order = 0;
  far.order = 1;
  EXPECT_THAT(DrawCentre(), IsColor(0x0000FF));
  far.Owner().Add<AlphaGroup>().alpha = 0.5F;
  EXPECT_THAT(DrawCentre(), IsColor(0x400080));
}

TEST_F(DrawingTest, AGroupTakesBackTheFadeOfOneAboveIt) {
  Object& column = At({0, 0, 2});
  auto& fade = column.Add<AlphaGroup>();
  fade.alpha = 0.25F;
  Object& kept = column.AddChild("Kept");
  kept.Add<Shape>(Vec2(1), kRed);
  auto& own = kept.Add<AlphaGroup>();
  own.restores = fade;
  EXPECT_THAT(DrawCentre(), IsColor(0xFF0000));
  EXPECT_FLOAT_EQ(GroupAlpha(kept), 1);
  own.alpha = 0.5F;
  EXPECT_THAT(DrawCentre(), IsColor(0x800000));
  fade.alpha = 0;
  EXPECT_THAT(DrawCentre(), IsColor(0));
  EXPECT_FALSE(IsShown(kept));
}

TEST_F(DrawingTest, WithinAGroupOrderComesBeforeHierarchy) {
  Object& panel = At({0, 0, 2});
  panel.Add<SortingGroup>();
  panel.AddChild().Add<Shape>(Vec2(1), kRed);
  auto& later = panel.AddChild().Add<Shape>(Vec2(1), kBlue);
  EXPECT_THAT(DrawCentre(), IsColor(0x0000FF));
  later.order = -1;
  EXPECT_THAT(DrawCentre(), IsColor(0xFF0000));
}

// A row of three squares, red, green and blue from the left, whose middle one it keeps from frame to frame: what it
// draws mixes the quads of the frame with those kept.
class MixedRow : public Renderer {
 public:
  Bounds LocalBounds() const override { return Bounds::Around(kZero, Vec3(1, 0.3F, 0)); }

 private:
  void Draw(DrawList& list, DrawState& state) const override {
    list.StartQuads(*this, Owner().Position(), state);
    list.AddQuad(Square(-0.3F, kRed));
    kept.assign({Square(0, kGreen)});
    list.AddKeptQuads(kept);
    list.AddQuad(Square(0.3F, kBlue));
  }

  FlatQuad Square(float x, Color fill) const {
    constexpr float kHalf = 0.1F;
    FlatVertex vertex{.box = {kHalf, kHalf, 0, 0}, .color = Pixel::From(fill)};
    FlatQuad quad;
    const std::array<Vec2, 4> corners{Vec2(-1, -1), Vec2(-1, 1), Vec2(1, 1), Vec2(1, -1)};
    for (std::size_t i = 0; i < quad.size(); ++i) {
      vertex.position = Owner().TransformPoint(Vec3(x + corners[i].x * kHalf, corners[i].y * kHalf, 0));
      vertex.local = corners[i] * kHalf;
      quad[i] = vertex;
    }
    return quad;
  }

  mutable std::vector<FlatQuad> kept;
};

TEST_F(DrawingTest, ARendererMayMixKeptQuadsWithThoseOfTheFrame) {
  At({0, 0, 3}).Add<MixedRow>();
  Draw();
  EXPECT_THAT(Seen({-0.3F, 0, 3}), IsColor(0xFF0000));
  EXPECT_THAT(Seen({0, 0, 3}), IsColor(0x00FF00));
  EXPECT_THAT(Seen({0.3F, 0, 3}), IsColor(0x0000FF));
  EXPECT_EQ(cost.drawCalls, 1);
}

// The quads that a far line keeps are drawn where they are kept, between those made for the frame in the same call.
TEST_F(DrawingTest, AKeptLineTakesItsTurnAmongWhatIsMadeEachFrame) {
  Object& panel = At({0, 0, 3});
  panel.Add<SortingGroup>();
  panel.AddChild("Back").Add<Shape>(Vec2(1), kRed);
  auto& line = panel.AddChild("Line").Add<LineRenderer>(0.1F, kWhite);
  line.points = {Vec3(-0.4F, 0, 0), Vec3(0.4F, 0, 0)};
  line.order = 1;
  panel.AddChild("Front").Add<Shape>(Vec2(0.3F), kBlue).order = 2;
  for (const char* frame : {"first", "second"}) {
    Draw();
    EXPECT_EQ(cost.drawCalls, 1) << frame;
    EXPECT_THAT(Seen({0, 0, 3}), IsColor(0x0000FF)) << frame;
    EXPECT_THAT(Seen({0.3F, 0, 3}), IsColor(0xFFFFFF)) << frame;
    EXPECT_THAT(Seen({0.3F, 0.3F, 3}), IsColor(0xFF0000)) << frame;
  }
}

// A group just off the side of the view, with content that reaches into it.
TEST_F(DrawingTest, AGroupIsPassedOverOnlyWhenAllThatItsReachHoldsIsOutOfView) {
  struct Case {
    float reach;
    float scale;
    bool shown;
  };
  Object& group = At({1.3F, 0, 2});
  auto& sorting = group.Add<SortingGroup>();
  Object& content = group.AddChild("Content");
  content.Add<Shape>(Vec2(0.1F), kRed);
  for (const Case& test : {Case{0.5F, 1, true}, Case{0.05F, 1, false}, Case{0.1F, 2, true}, Case{0.02F, 2, false}}) {
    sorting.reach = test.reach;
    group.SetLocalScale(Vec3(test.scale));
    content.SetLocalPosition({-0.3F / test.scale, 0, 0});
    Draw();
    EXPECT_THAT(Seen({1, 0, 2}), IsColor(test.shown ? 0xFF0000 : 0)) << test.reach << " at " << test.scale;
  }
  sorting.reach.reset();
  Draw();
  EXPECT_THAT(Seen({1, 0, 2}), IsColor(0xFF0000));
}

// A bound just off the side of the view, around content that reaches into it, or reaches in only by its pixels.
TEST_F(DrawingTest, ABoundIsPassedOverOnlyWhenAllThatItsReachAndPixelsHoldIsOutOfView) {
  struct Case {
    float reach;
    float pixels;
    bool shown;
  };
  Object& group = At({1.3F, 0, 2});
  auto& bound = group.Add<ViewBound>();
  Object& content = group.AddChild("Content");
  content.SetLocalPosition({-0.3F, 0, 0});
  content.Add<Shape>(Vec2(0.1F), kRed);
  for (const Case& test : {Case{std::numeric_limits<float>::infinity(), 0, true}, Case{0.5F, 0, true},
                           Case{0.05F, 0, false}, Case{0.05F, 1000, true}}) {
    bound.reach = test.reach;
    bound.pixels = test.pixels;
    Draw();
    EXPECT_THAT(Seen({1, 0, 2}), IsColor(test.shown ? 0xFF0000 : 0)) << test.reach << " and " << test.pixels;
  }
}

// The same with a frame, laid out as a panel's face is, in place of a reach.
TEST_F(DrawingTest, AFramedGroupIsPassedOverOnlyWhenAllAroundItsFrameAsItIsNowIsOutOfView) {
  struct Case {
    Vec2 frameSize;
    Vec3 framePlace;
    bool shown;
  };
  Object& group = At({1.3F, 0, 2});
  auto& sorting = group.Add<SortingGroup>();
  auto& frame = group.AddChild("Frame").Add<Shape>(Vec2(0), kClear);
  sorting.frame = frame;
  group.AddChild("Content", {-0.3F, 0, 0}).Add<Shape>(Vec2(0.1F), kRed);
  for (const Case& test :
       {Case{Vec2(0.02F), kZero, false}, Case{Vec2(0.8F, 0.1F), kZero, true}, Case{Vec2(0.02F), {-0.3F, 0, 0}, true},
        Case{Vec2(0.02F), kZero, false}, Case{Vec2(0.02F, 0), kZero, true}}) {
    frame.size = test.frameSize;
    frame.Owner().SetLocalPosition(test.framePlace);
    Draw();
    EXPECT_THAT(Seen({1, 0, 2}), IsColor(test.shown ? 0xFF0000 : 0))
        << test.frameSize.x << " by " << test.frameSize.y << " at " << test.framePlace.x;
  }
}

TEST_F(DrawingTest, ContentNeverSortsBehindItsPanel) {
  // Off to the side, the content is farther from the eye than its background's centre.
  const auto addContent = [](Object& parent) {
    parent.AddChild("Content", {0.4F, 0, 0}).Add<Shape>(Vec2(0.1F), kGreen);
  };
  Object& parent = At({0, 0.5F, 2});
  parent.Add<Shape>(Vec2(1, 0.3F), kBlue);
  addContent(parent);
  Object& siblings = At({0, 0, 2});
  siblings.AddChild().Add<Shape>(Vec2(1, 0.3F), kBlue);
  addContent(siblings);
  Object& group = At({0, -0.5F, 2});
  group.Add<SortingGroup>();
  group.AddChild().Add<Shape>(Vec2(1, 0.3F), kBlue);
  addContent(group);
  Draw();
  for (const float y : {0.5F, 0.0F, -0.5F}) EXPECT_THAT(Seen({0.4F, y, 2}), IsColor(0x00FF00)) << y;
  EXPECT_EQ(cost.drawCalls, 1);
}

TEST_F(DrawingTest, OccludersHideAllButWhatIsOnTopOrMeantForHiding) {
  auto& shape = At({0, 0, 5}).Add<Shape>(Vec2(1), kRed);
  auto& occluder = AddCube({0, 0, 3}, {.blend = Blend::DepthOnly});
  EXPECT_THAT(DrawCentre(), IsColor(0));
  shape.material.depthTest = DepthTest::Hidden;
  EXPECT_THAT(DrawCentre(), IsColor(0xFF0000));
  occluder.SetEnabled(false);
  EXPECT_THAT(DrawCentre(), IsColor(0));
  occluder.SetEnabled(true);
  shape.material.depthTest = DepthTest::Normal;
  shape.Owner().Add<SortingGroup>().onTop = true;
  EXPECT_THAT(DrawCentre(), IsColor(0xFF0000));
}

TEST_F(DrawingTest, ClipsToEveryFormOfVolume) {
  Object& sheet = At({0, 0, 2});
  auto& volume = sheet.Add<ClipVolume>();
  sheet.Add<ClipGroup>().volume = volume;
  sheet.AddChild().Add<Shape>(Vec2(2));
  for (const auto form : {ClipVolume::Form::Sphere, ClipVolume::Form::Disc, ClipVolume::Form::Box}) {
    volume.form = form;
    Draw();
    for (const Vec3& place : {Vec3(0.4F, 0, 2), Vec3(0.6F, 0, 2), Vec3(0.45F, 0.45F, 2), Vec3(0, 0.8F, 2)}) {
      EXPECT_THAT(Seen(place), IsColor(volume.Contains(Head().Position() + place) ? 0xFFFFFF : 0));
    }
  }
}

TEST_F(DrawingTest, ImagesShowTheirTextureUprightFilledAndUpToDate) {
  const auto video = std::make_shared<Texture>(1, 2, TextureSettings{TextureFormat::Bgra, TextureFilter::Point});
  auto& image = At({0, 0, 2}).Add<Image>(video, Vec2(1));
  Draw();
  video->At(0, 1) = {255, 0, 0, 0};
  video->Apply();
  image.fillAmount = 0.5F;
  Draw();
  EXPECT_THAT(Seen({-0.2F, 0.2F, 2}), IsColor(0x0000FF));
  EXPECT_THAT(Seen({0.2F, 0.2F, 2}), IsColor(0));
  std::swap(image.uvMin.y, image.uvMax.y);
  Draw();
  EXPECT_THAT(Seen({-0.2F, -0.2F, 2}), IsColor(0x0000FF));
}

TEST_F(DrawingTest, ALineKeepsItsWidthInPixelsNearAndFar) {
  auto& line = At(kZero).Add<LineRenderer>(0.001F, kWhite);
  line.points = {{0, -1, -900}, {0, -1, 900}};
  line.minPixels = 4;
  Draw();
  for (const int row : {kSide / 2 + 4, kSide * 3 / 4, kSide - 1}) {
    float width = 0;
    for (int x = 0; x < kSide; ++x) width += picture.At(x, row).r / 255.0F;
    EXPECT_THAT(width, testing::AllOf(testing::Ge(3.8F), testing::Le(5.5F))) << row;
  }
}

// Points that only continue a straight line are not drawn as corners, nor parts out of view; neither changes a pixel.
// A width for each point has every corner drawn.
TEST_F(DrawingTest, ALineIsDrawnWithNoMoreCornersThanItsPixelsShow) {
  const auto points = [](int count, const std::function<Vec3(float)>& at) {
    std::vector<Vec3> result;
    for (int i = 0; i < count; ++i) result.push_back(at(static_cast<float>(i) / static_cast<float>(count)));
    return result;
  };
  const auto ring = [](float angle) { return Vec3(30 * std::sin(angle), -4, 30 * std::cos(angle)); };
  auto& line = At(kZero).Add<LineRenderer>(0.02F, kWhite);
  line.worldSpace = true;
  line.minPixels = 2;
  const auto drawn = [&](std::vector<Vec3> shape, bool loop, bool everyCorner) {
    line.points = std::move(shape);
    line.loop = loop;
    line.pointWidths.assign(everyCorner ? line.points.size() : 0, line.width);
    Draw();
    return std::pair{picture, cost.triangles};
  };
  const auto differing = [](const Bitmap& one, const Bitmap& other) {
    int count = 0;
    for (std::size_t i = 0; i < one.pixels.size(); ++i) count += std::abs(one.pixels[i].r - other.pixels[i].r) > 24;
    return count;
  };
  struct Case {
    std::string name;
    std::vector<Vec3> shape;
    bool loop;
    std::size_t mostTriangles;
  };
  const std::vector<Case> cases{
      {"straight", points(300, [](float t) { return Vec3(10 * t - 5, -1, 10); }), false, 40},
      {"zigzag", points(40, [](float t) { return Vec3(4 * t - 2, -1 + 0.05F * std::cos(40 * kPi * t), 10); }), false,
       78},
      {"ring around the viewer", points(360, [&](float t) { return ring(2 * kPi * t); }), true, 240},
  };
  for (const Case& test : cases) {
    const auto [fewer, triangles] = drawn(test.shape, test.loop, false);
    const auto [every, allTriangles] = drawn(test.shape, test.loop, true);
    EXPECT_LE(triangles, test.mostTriangles) << test.name;
    EXPECT_GT(CountPixels(every, Not(IsColor(0))), kSide) << test.name;
    EXPECT_LE(differing(fewer, every), 2) << test.name;
  }
  // The half in front, on its own, looks the same.
  const auto [whole, wholeTriangles] = drawn(cases[2].shape, true, true);
  const auto [front, frontTriangles] =
      drawn(points(181, [&](float t) { return ring(2 * kPi * t - kPi / 2); }), false, true);
  EXPECT_LE(differing(whole, front), 2);
}

TEST_F(DrawingTest, GlyphsFirstUsedLaterAreDrawnToo) {
  auto& text = At({0, 0, 2}).Add<Text>("I", 1, kGreen);
  EXPECT_THAT(DrawCentre(), IsColor(0x00FF00));
  text.Set("O");
  EXPECT_THAT(DrawCentre(), IsColor(0));
  EXPECT_GT(CountPixels(picture, IsColor(0x00FF00)), 500);
}

// Texts and icons keep their letters from frame to frame, but every change to them shows at once, just as it would
// on new ones.
TEST_F(DrawingTest, AKeptTextOrIconShowsEveryChange) {
  using Change = std::function<void(Text&, Image&)>;
  const std::vector<std::pair<std::string, Change>> steps{
      {"unchanged", [](Text&, Image&) {}},
      {"new words", [](Text& text, Image&) { text.Set("Wg"); }},
      {"larger", [](Text& text, Image&) { text.style.fontSize = 0.4F; }},
      {"bold", [](Text& text, Image&) { text.style.bold = true; }},
      {"boxed and shrunk",
       [](Text& text, Image&) {
         text.size = {0.3F, 0.3F};
         text.style.overflow = TextOverflow::Shrink;
       }},
      {"with a sprite",
       [](Text& text, Image&) {
         text.SetSprites({{Icon::Check, kBlue}});
         text.Set("<sprite=0>W");
       }},
      {"another sprite",
       [](Text& text, Image&) {
         text.SetSprites({{Icon::Close, kBlue}});
       }},
      {"coloured",
       [](Text& text, Image& image) {
         text.color = kRed;
         image.color = kBlue;
       }},
      {"outlined",
       [](Text& text, Image& image) {
         text.outline = {0.08F, kBlue};
         image.outline = {0.05F, kRed};
       }},
      {"a thinner outline",
       [](Text& text, Image& image) {
         text.outline.widthEm = 0.04F;
         image.outline.widthEm = 0.02F;
       }},
      {"another icon", [](Text&, Image& image) { image.icon = Icon::Close; }},
      {"a smaller icon", [](Text&, Image& image) { image.size = Vec2(0.2F); }},
      {"faded",
       [](Text& text, Image& image) {
         text.color.a = 0.5F;
         image.color.a = 0.5F;
       }},
  };
  const auto build = [&](std::size_t upTo) -> std::pair<Text&, Image&> {
    auto& text = At({-0.25F, 0, 2}).Add<Text>("Iq", 0.3F, kGreen);
    auto& image = At({0.25F, 0, 2}).Add<Image>(Icon::Flight, 0.4F);
    for (std::size_t i = 0; i <= upTo; ++i) steps[i].second(text, image);
    return {text, image};
  };
  auto [text, image] = build(0);
  for (std::size_t i = 0; i < steps.size(); ++i) {
    steps[i].second(text, image);
    const auto [freshText, freshImage] = build(i);
    text.SetEnabled(false);
    image.SetEnabled(false);
    const Bitmap expected = Draw();
    freshText.Owner().Destroy();
    freshImage.Owner().Destroy();
    text.SetEnabled(true);
    image.SetEnabled(true);
    const Bitmap& drawn = Draw();
    EXPECT_EQ(drawn.pixels, expected.pixels) << steps[i].first;
    EXPECT_GT(CountPixels(drawn, Not(IsColor(0))), kSide) << steps[i].first;
  }
}

// Shapes and plain images keep their quads too, and show at once every change to themselves and to what holds them,
// as new ones would.
// A kept shape that moved, or is seen from a little nearer or further, draws the very corners that a shape made anew
// would: where it meets a surface in the depth buffer at a flat angle, corners a rounding apart tip other pixels.
TEST_F(DrawingTest, AKeptShapeHasTheCornersOfOneMadeAnew) {
  Object& holder = At({0, 0, 2});
  holder.Add<Shape>(Vec2(0.3F), kGreen);
  Draw();  // which sets up the camera for the display
  DrawList list;
  const auto quadsDrawn = [&] {
    const Mat4 viewProjection = camera.ViewProjection();
    list.Build(scene.Root(), camera, Viewpoint(Head().Position(), {&viewProjection, 1}, kSide), {});
    std::vector<FlatQuad> quads;
    for (const auto block : list.QuadBlocks()) quads.insert(quads.end(), block.begin(), block.end());
    return quads;
  };
  quadsDrawn();
  for (const float nearer : {0.01F, 0.02F, -0.05F, 0.1F}) {
    holder.SetLocalPosition(holder.LocalPosition() + Vec3(0.01F, 0, -nearer));
    holder.SetLocalRotation(holder.LocalRotation() * Euler(0, 3, 0));
    const std::vector<FlatQuad> kept = quadsDrawn();
    DrawList::keepsGeometry = false;
    const std::vector<FlatQuad> made = quadsDrawn();
    DrawList::keepsGeometry = true;
    ASSERT_EQ(kept.size(), 1);
    ASSERT_EQ(made.size(), 1);
    for (std::size_t corner = 0; corner < 4; ++corner) {
      EXPECT_EQ(Vec3(kept[0][corner].position), Vec3(made[0][corner].position)) << nearer << " corner " << corner;
      EXPECT_EQ(Vec2(kept[0][corner].local), Vec2(made[0][corner].local)) << nearer << " corner " << corner;
    }
  }
}

// A list that is built again, as the renderer's is in every frame, draws in the order that a list built for the first
// time would: when a few things have moved past others, when all have changed places, and when some have gone or come.
TEST_F(DrawingTest, AListBuiltAgainDrawsInTheOrderOfANewOne) {
  std::mt19937 random(7);
  std::uniform_real_distribution<float> spread(-0.5F, 0.5F);
  std::vector<Object*> things;
  for (int i = 0; i < 60; ++i) {
    Object& thing = At({spread(random), spread(random), 2 + spread(random)});
    thing.Add<Shape>(Vec2(0.2F), (i % 2 == 0 ? kRed : kBlue).WithAlpha(0.5F)).order = i % 3;
    things.push_back(&thing);
  }
  Draw();  // which sets up the camera for the display
  DrawList kept;
  // The corners' places, in the order in which they are drawn.
  const auto drawn = [&](DrawList& list) {
    const Mat4 viewProjection = camera.ViewProjection();
    list.Build(scene.Root(), camera, Viewpoint(Head().Position(), {&viewProjection, 1}, kSide), {});
    std::vector<FlatQuad> quads;
    for (const auto block : list.QuadBlocks()) quads.insert(quads.end(), block.begin(), block.end());
    std::vector<Vec3> corners;
    for (const std::uint32_t index : list.QuadIndices()) corners.emplace_back(quads[index / 4][index % 4].position);
    return corners;
  };
  const auto nudge = [&](Object& thing, float by) { thing.SetLocalPosition(thing.LocalPosition() + Vec3(0, 0, by)); };
  const std::vector<std::pair<std::string, std::function<void()>>> steps{
      {"as placed", [] {}},
      {"a few moved past others",
       [&] {
         for (int i = 0; i < 60; i += 10) nudge(*things[i], 0.15F);
       }},
      {"all moved",
       [&] {
         for (Object* thing : things) nudge(*thing, spread(random));
       }},
      {"some gone",
       [&] {
         for (int i = 5; i < 60; i += 7) things[i]->SetActive(false);
       }},
      {"some come back, and one more",
       [&] {
         for (int i = 5; i < 60; i += 14) things[i]->SetActive(true);
         At({0, 0, 2}).Add<Shape>(Vec2(0.3F), kGreen.WithAlpha(0.5F));
       }},
  };
  for (const auto& [name, change] : steps) {
    change();
    Draw();  // which starts what came
    const std::vector<Vec3> again = drawn(kept);
    DrawList fresh;
    EXPECT_EQ(again, drawn(fresh)) << name;
    EXPECT_GE(again.size(), 6 * 30) << name;
  }
}

TEST_F(DrawingTest, AKeptShapeOrImageShowsEveryChange) {
  using Change = std::function<void(Object&, Shape&, Image&)>;
  const std::vector<std::pair<std::string, Change>> steps{
      {"unchanged", [](Object&, Shape&, Image&) {}},
      {"held elsewhere",
       [](Object& holder, Shape&, Image&) { holder.SetLocalPosition(holder.LocalPosition() + kUp * 0.1F); }},
      {"held turned", [](Object& holder, Shape&, Image&) { holder.SetLocalRotation(Euler(0, 0, 30)); }},
      {"held stretched",
       [](Object& holder, Shape&, Image&) {
         holder.SetLocalScale({1.5F, 0.6F, 1});
       }},
      {"held nearer",
       [this](Object& holder, Shape&, Image&) { holder.SetLocalPosition(Head().Position() + Vec3(0, 0.1F, 1.3F)); }},
      {"pivoted",
       [](Object&, Shape& shape, Image& image) {
         shape.pivot = {0, 0};
         image.pivot = {1, 1};
       }},
      {"larger and rounded",
       [](Object&, Shape& shape, Image& image) {
         shape.size = {0.4F, 0.2F};
         shape.cornerRadius = 0.05F;
         image.size = {0.2F, 0.4F};
         image.cornerRadius = 0.05F;
       }},
      {"bordered",
       [](Object&, Shape& shape, Image&) {
         shape.borderWidth = 0.03F;
         shape.borderColor = kBlue;
       }},
      {"half filled", [](Object&, Shape&, Image& image) { image.fillAmount = 0.5F; }},
      {"filled from the top", [](Object&, Shape&, Image& image) { image.fillFrom = FillFrom::Top; }},
      {"coloured",
       [](Object&, Shape& shape, Image& image) {
         shape.color = kRed;
         image.material.color = kGreen;
       }},
      {"faded", [](Object& holder, Shape&, Image&) { holder.GetOrAdd<AlphaGroup>().alpha = 0.5F; }},
  };
  const auto build = [&](std::size_t upTo) -> std::tuple<Object&, Shape&, Image&> {
    Object& holder = At({0, 0, 2});
    auto& shape = holder.AddChild("Shape", {-0.25F, 0, 0}).Add<Shape>(Vec2(0.3F), kGreen);
    auto& image = holder.AddChild("Image", {0.25F, 0, 0}).Add<Image>();
    image.size = Vec2(0.3F);
    for (std::size_t i = 0; i <= upTo; ++i) steps[i].second(holder, shape, image);
    return {holder, shape, image};
  };
  auto [holder, shape, image] = build(0);
  for (std::size_t i = 0; i < steps.size(); ++i) {
    steps[i].second(holder, shape, image);
    Object& fresh = std::get<0>(build(i));
    holder.SetActive(false);
    const Bitmap expected = Draw();
    fresh.Destroy();
    holder.SetActive(true);
    const Bitmap& drawn = Draw();
    EXPECT_LE(CountDiffering(drawn, expected), 2) << steps[i].first;
    EXPECT_GT(CountPixels(drawn, Not(IsColor(0))), kSide) << steps[i].first;
  }
}

// An arc keeps its quads as well, which take every change as new ones would.
TEST_F(DrawingTest, AKeptArcShowsEveryChange) {
  using Change = std::function<void(Object&, Arc&)>;
  const std::vector<std::pair<std::string, Change>> steps{
      {"unchanged", [](Object&, Arc&) {}},
      {"held elsewhere", [](Object& holder, Arc&) { holder.SetLocalPosition(holder.LocalPosition() + kUp * 0.1F); }},
      {"held turned", [](Object& holder, Arc&) { holder.SetLocalRotation(Euler(0, 0, 30)); }},
      {"held a little nearer",
       [](Object& holder, Arc&) { holder.SetLocalPosition(holder.LocalPosition() + kBack * 0.02F); }},
      {"held nearer", [this](Object& holder, Arc&) { holder.SetLocalPosition(Head().Position() + Vec3(0, 0, 1.2F)); }},
      {"part of a ring",
       [](Object&, Arc& arc) {
         arc.sweepDeg = 200;
         arc.startDeg = 40;
       }},
      {"square ends and thicker",
       [](Object&, Arc& arc) {
         arc.roundEnds = false;
         arc.thickness = 0.08F;
       }},
      {"smaller", [](Object&, Arc& arc) { arc.size = Vec2(0.3F); }},
      {"coloured", [](Object&, Arc& arc) { arc.color = kRed; }},
      {"faded", [](Object& holder, Arc&) { holder.GetOrAdd<AlphaGroup>().alpha = 0.5F; }},
  };
  const auto build = [&](std::size_t upTo) -> std::pair<Object&, Arc&> {
    Object& holder = At({0, 0, 2});
    auto& arc = holder.AddChild("Arc").Add<Arc>(0.5F, 0.05F);
    for (std::size_t i = 0; i <= upTo; ++i) steps[i].second(holder, arc);
    return {holder, arc};
  };
  auto [holder, arc] = build(0);
  for (std::size_t i = 0; i < steps.size(); ++i) {
    steps[i].second(holder, arc);
    Object& fresh = build(i).first;
    holder.SetActive(false);
    const Bitmap expected = Draw();
    fresh.Destroy();
    holder.SetActive(true);
    const Bitmap& drawn = Draw();
    EXPECT_LE(CountDiffering(drawn, expected), 2) << steps[i].first;
    EXPECT_GT(CountPixels(drawn, Not(IsColor(0))), kSide) << steps[i].first;
  }
}

TEST_F(DrawingTest, ACameraRenderedByHandFillsItsTargetOnlyThen) {
  auto& cube = AddCube({0, 100, 3}, {.color = kRed});
  auto& projector = At({0, 100, 0}).Add<Camera>();
  projector.target = std::make_shared<RenderTarget>(16, 16);
  projector.SetEnabled(false);
  At({0, 0, 2}).Add<Image>(projector.target->ColorTexture(), Vec2(1));
  projector.Render();
  renderer.RunFrame();
  EXPECT_THAT(DrawCentre(), IsColor(0xFF0000));
  cube.color = kBlack;
  EXPECT_THAT(DrawCentre(), IsColor(0xFF0000));
}

TEST_F(DrawingTest, APassRedrawsItsLayersWithOwnOrGlobalShaderValues) {
  static constexpr Shader kPaint{"Paint", "uniform vec4 _Paint; vec4 Shade(vec4 color) { return _Paint; }"};
  AddCube({0, 0, 3}, {.color = kRed}).Owner().SetLayer(Layers::Terrain);
  camera.passes.push_back({"Paint", Layers::Terrain, {.shader = &kPaint}});
  GlobalShaderValues().Set("_Paint", kBlue);
  EXPECT_THAT(DrawCentre(), IsColor(0xFF0000));
  camera.SetPassActive("Paint", true);
  EXPECT_THAT(DrawCentre(), IsColor(0x0000FF));
  camera.passes[0].material.values.Set("_Paint", kGreen);
  EXPECT_THAT(DrawCentre(), IsColor(0x00FF00));
  camera.grade = {.saturation = 0, .tint = kRed};
  EXPECT_THAT(DrawCentre(), IsColor(0x960000));
}

TEST_F(DrawingTest, ABrokenShaderCostsOnlyItsOwnRenderer) {
  static constexpr Shader kBroken{"Broken", "not a shader"};
  const Testing::LogCapture log;
  AddCube({0, 0, 3}, {.shader = &kBroken});
  AddCube({0, 0, 5}, {.color = kRed});
  EXPECT_THAT(DrawCentre(), IsColor(0xFF0000));
  EXPECT_TRUE(log.Contains("Shader Broken does not compile"));
}

TEST_F(DrawingTest, TheLandscapeStandsInForPassthroughAndDimsWithIt) {
  camera.passthrough = true;
  Draw();
  const Pixel ground = Seen({0, -1, 3});
  EXPECT_GT(ground.g, ground.b);
  EXPECT_GT(Seen({0, 1, 3}).b, Seen({0, 1, 3}).g);
  camera.passthroughOpacity = 0.5F;
  Draw();
  EXPECT_NEAR(Seen({0, -1, 3}).g, ground.g / 2, 2);
  camera.background = Background::SkyBox;
  Draw();
  EXPECT_GT(Seen({0, -1, 3}).b, Seen({0, -1, 3}).g);
}

// Two eyes a metre apart on the context of another display.
class TwoEyes : public Display {
 public:
  TwoEyes() {
    views[0] = {{{-0.5F, 0, 0}}, {}, {resources.FramebufferOf(left), kSide, kSide}};
    views[1] = {{{0.5F, 0, 0}}, {}, {resources.FramebufferOf(right), kSide, kSide}};
  }
  void BeginFrame() override {}
  std::span<const DisplayView> Views() override { return views; }
  bool IsWatched() const override { return true; }
  void EndFrame(bool) override {}
  bool HasPassthrough() const override { return true; }
  Simulator& SimulatedUser() override { throw std::logic_error("Nobody moves this head"); }

 private:
  GpuResources resources;
  RenderTarget left{kSide, kSide};
  RenderTarget right{kSide, kSide};
  std::array<DisplayView, 2> views;
};

TEST_F(DrawingTest, EachEyeSeesFromItsOwnPlace) {
  At({0.5F, 0, 0.5F}).Add<Shape>(Vec2(0.1F), kRed);
  TwoEyes headset;
  FrameRenderer(headset).RunFrame();
  EXPECT_EQ(CountPixels(Painter::Read(headset.Views()[0].surface), Not(IsColor(0))), 0);
  EXPECT_THAT(Painter::Read(headset.Views()[1].surface).At(kSide / 2, kSide / 2), IsColor(0xFF0000));
}

TEST_F(DrawingTest, WithRealPassthroughTheBackgroundLetsAsMuchOfItThroughAsTheOpacityAsks) {
  At({0, 0, 3}).Add<Shape>(Vec2(1), kRed);
  TwoEyes headset;
  FrameRenderer renderer(headset);
  // Reading for a picture makes every pixel opaque: this reads what the runtime would get.
  const auto seen = [&](int x) {
    Pixel pixel;
    glBindFramebuffer(GL_FRAMEBUFFER, headset.Views()[0].surface.framebuffer);
    glReadPixels(x, kSide / 2, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, &pixel);
    return pixel;
  };
  struct Case {
    bool passthrough;
    float opacity;
    Background background;
    int alpha;
  };
  camera.backgroundColor = kBlack.WithAlpha(0);
  for (const Case& look : {Case{true, 1, Background::Color, 0}, Case{true, 0.3F, Background::Color, 179},
                           Case{false, 1, Background::Color, 255}, Case{true, 1, Background::SkyBox, 255}}) {
    camera.passthrough = look.passthrough;
    camera.passthroughOpacity = look.opacity;
    camera.background = look.background;
    renderer.RunFrame();
    EXPECT_NEAR(seen(0).a, look.alpha, 2) << look.opacity;
    if (look.background == Background::Color) {
      EXPECT_THAT(seen(0), IsColor(0));
    }
    // What the scene draws hides the surroundings.
    EXPECT_EQ(seen(kSide / 2 + kSide / 12).a, 255);
  }
}

// A line of two points, which many markers draw and move in every frame, is drawn as one segment at once. It looks
// just as the same line with a point halfway between its ends, which is drawn as a line of many points: one that is
// straight and short enough for its distance as one segment too, and the others nearly so.
TEST_F(DrawingTest, ALineOfTwoPointsLooksAsOneOfManyPoints) {
  struct Case {
    std::string name;
    Vec3 from;
    Vec3 to;
    std::function<void(LineRenderer&)> look;
    int mostDiffering;
  };
  const std::vector<Case> cases{
      {"far", {-0.8F, -0.3F, 8}, {0.8F, 0.3F, 8}, [](LineRenderer&) {}, 0},
      {"textured, faded and narrowing",
       {-0.3F, 0.2F, 3},
       {0.3F, -0.2F, 3},
       [](LineRenderer& line) {
         line.material.tiling = {3, 1};
         line.material.offset = {0.25F, 0};
         line.material.color = kWhite.WithAlpha(0.5F);
         line.endWidth = 0.01F;
       },
       0},
      {"fading, flat in its object",
       {-0.3F, -1, 3},
       {0.3F, -1, 3.3F},
       [](LineRenderer& line) {
         line.endColor = kBlue;
         line.facing = LineFacing::LocalY;
       },
       0},
      {"passing close by", {-0.4F, -0.3F, 0.3F}, {3, 1, 20}, [](LineRenderer&) {}, 8},
      {"dashed", {-0.5F, 0, 3}, {0.5F, 0.1F, 3}, [](LineRenderer& line) { line.dashLength = 0.05F; }, 8},
  };
  for (const Case& test : cases) {
    const auto drawn = [&](bool between) {
      auto& line = At(kZero).Add<LineRenderer>(0.03F, kGreen);
      test.look(line);
      line.points = {test.from, test.to};
      if (between) line.points.insert(line.points.begin() + 1, (test.from + test.to) / 2.0F);
      const Bitmap picture = Draw();
      EXPECT_EQ(cost.linesMade, 1) << test.name;
      line.Owner().Destroy();
      return picture;
    };
    const Bitmap two = drawn(false);
    EXPECT_GT(CountPixels(two, Not(IsColor(0))), 30) << test.name;
    EXPECT_LE(CountDiffering(two, drawn(true)), test.mostDiffering) << test.name;
  }
}

// A line that is drawn again as it was is not made anew, however its points are read or set to what they were, but
// every change to it, its object or the view shows at once, just as a new line would. Its quads are made anew only for
// a change that alters them: one that only turns, moves or grows it with its object moves them, as long as it looks the
// same from where the viewer stands.
TEST_F(DrawingTest, AKeptLineShowsEveryChange) {
  auto& line = At(kZero).Add<LineRenderer>(0.05F, kWhite);
  for (int i = 0; i <= 100; ++i) line.points.emplace_back(static_cast<float>(i - 50) / 20, 0, 3);
  const auto drawnAfresh = [&] {
    auto& fresh = At(line.Owner().Position() - Head().Position()).Add<LineRenderer>(line.width, line.color);
    fresh.points = line.points;
    fresh.loop = line.loop;
    fresh.rim = line.rim;
    fresh.Owner().SetRotation(line.Owner().Rotation());
    fresh.Owner().SetLocalScale(line.Owner().LocalScale());
    fresh.material = line.material;
    line.SetEnabled(false);
    const Bitmap expected = Draw();
    fresh.Owner().Destroy();
    line.SetEnabled(true);
    return expected;
  };
  const auto move = [](Object& object, const Vec3& by) { object.SetPosition(object.Position() + by); };
  Simulator& user = display->SimulatedUser();
  const auto moveHead = [&](const Vec3& by) {
    user.PlaceHead({user.HeadPose().position + by, user.HeadPose().rotation});
  };
  const auto raised = [&](std::size_t index, float by) { return line.points[index] + Vec3(0, by, 0); };
  struct Step {
    std::string name;
    std::function<void()> change;
    bool remade;  // its points, or where they stand
    bool made;    // its quads
  };
  const std::vector<Step> steps{
      {"unchanged", [] {}, false, false},
      {"its points read where they may be changed",
       [&] {
         LinePoints& points = line.points;
         EXPECT_NE(points[0], points[1]);
         EXPECT_NE(points.at(1), points.back());
       },
       false, false},
      {"given the points it has",
       [&] {
         line.points = std::vector<Vec3>(line.points.begin(), line.points.end());
         line.points.Set(3, line.points[3]);
         line.points.resize(line.points.size());
       },
       false, false},
      {"a point moved in place", [&] { line.points.Set(50, raised(50, 0.3F)); }, true, true},
      {"every point moved",
       [&] {
         for (std::size_t i = 0; i < line.points.size(); ++i) line.points.Set(i, WithY(line.points[i], 0.6F));
       },
       true, true},
      {"a point added", [&] { line.points.push_back(raised(line.points.size() - 1, 0.2F)); }, true, true},
      {"the first points dropped", [&] { line.points.erase(line.points.begin(), line.points.begin() + 10); }, true,
       true},
      {"a point put between", [&] { line.points.insert(line.points.begin() + 40, raised(40, -0.4F)); }, true, true},
      {"the last point dropped", [&] { line.points.pop_back(); }, true, true},
      {"cut short", [&] { line.points.resize(60); }, true, true},
      {"coloured", [&] { line.color = kRed; }, false, true},
      {"faded", [&] { line.material.color = kWhite.WithAlpha(0.5F); }, false, true},
      {"made wider", [&] { line.width = 0.1F; }, false, true},
      {"made wider by a share of a pixel", [&] { line.width += 1e-5F; }, false, false},
      {"given a rim", [&] { line.rim = LineRim{.width = 0.15F, .minPixels = 4, .color = kRed.WithAlpha(0.5F)}; }, false,
       true},
      {"its rim made wider by a share of a pixel", [&] { line.rim->width += 1e-5F; }, false, false},
      {"its rim made wider", [&] { line.rim->width = 0.2F; }, false, true},
      {"its rim coloured", [&] { line.rim->color = kBlue.WithAlpha(0.5F); }, false, true},
      {"closed", [&] { line.loop = true; }, true, true},
      {"its object turned", [&] { line.Owner().SetRotation(Euler(0, 0, 20)); }, true, false},
      {"its object grew, and the line as wide", [&] { line.Owner().SetLocalScale(1.25F); }, true, true},
      {"its object grew, and the line with it",
       [&] {
         line.Owner().SetLocalScale(1.5F);
         line.width *= 1.5F / 1.25F;
         line.rim->width *= 1.5F / 1.25F;
       },
       true, false},
      {"its object stretched",
       [&] {
         line.Owner().SetLocalScale({1.5F, 1.2F, 1.5F});
       },
       true, true},
      {"its object moved, at its own size again",
       [&] {
         move(line.Owner(), {0, -0.5F, 0});
         line.Owner().SetLocalScale(1);
       },
       true, true},
      {"its object moved a little",
       [&] {
         move(line.Owner(), {0.005F, 0, 0});
       },
       true, false},
      {"the head turned",
       [&] {
         user.PlaceHead({user.HeadPose().position, Euler(0, -40, 0)});
       },
       false, false},
      {"the head moved a little",
       [&] {
         moveHead({0.01F, 0, 0});
       },
       false, false},
      {"the head rose",
       [&] {
         moveHead({0, 1, 0});
       },
       false, true},
      {"the head came close",
       [&] {
         moveHead({0, -1, 2.5F});
       },
       false, true},
  };
  Draw();
  for (const Step& step : steps) {
    step.change();
    const Bitmap expected = drawnAfresh();
    const Bitmap& drawn = Draw();
    EXPECT_EQ(CountDiffering(drawn, expected), 0) << step.name;
    EXPECT_GT(CountPixels(drawn, Not(IsColor(0))), kSide) << step.name;
    EXPECT_EQ(cost.linesRemade, step.remade ? 1 : 0) << step.name;
    EXPECT_EQ(cost.linesMade, step.made ? 1 : 0) << step.name;
  }
}

// A line's rim is drawn as a wider line of its own would be, one order under it: under the line, and under every line
// of that order in the same group where they cross, whether the quads are made anew, kept, moved with their object or
// given new corners as the head moves.
TEST_F(DrawingTest, ALinesRimIsDrawnAsALineOfItsOwnOneOrderUnder) {
  const auto scene = [&](bool asOne) {
    Object& root = At(kZero);
    root.AddChild("Back", {0, 0, 4}).Add<Shape>(Vec2(3), kWhite).order = -5;
    Object& group = root.AddChild("Group", {0, 0, 3});
    group.Add<SortingGroup>();
    std::vector<LineRenderer*> lines;
    const auto add = [&](Object& parent, Color color, std::vector<Vec3> points) {
      Object& object = parent.AddChild("Line");
      LineRenderer* under = nullptr;
      if (!asOne) {
        under = &object.Add<LineRenderer>(0.06F, kBlack.WithAlpha(0.65F));
        under->minPixels = 4;
        under->order = -1;
        under->points = points;
      }
      auto& line = object.Add<LineRenderer>(0.02F, color);
      line.minPixels = 2;
      line.points = std::move(points);
      if (asOne) line.rim = LineRim{.width = 0.06F, .minPixels = 4, .color = kBlack.WithAlpha(0.65F)};
      lines.push_back(asOne ? &line : under);
    };
    add(group, kRed, {{-0.6F, -0.4F, 0}, {0, 0.1F, 0}, {0.6F, 0.4F, 0}});
    add(group, kGreen.WithAlpha(0.8F), {{-0.6F, 0.4F, 0}, {0.1F, 0, 0}, {0.6F, -0.4F, 0}});
    add(root, kBlue, {{0, -0.5F, 2.5F}, {0.05F, 0, 2.5F}, {0, 0.5F, 2.5F}});
    return std::pair{&root, lines};
  };
  const auto [twoRoot, twoRims] = scene(false);
  const auto [oneRoot, oneLines] = scene(true);
  Simulator& user = display->SimulatedUser();
  const std::vector<Step> steps{
      {"as placed", [] {}},
      {"moved with their object",
       [&] {
         for (Object* root : {twoRoot, oneRoot}) root->SetPosition(root->Position() + Vec3(0.01F, 0.02F, 0));
       }},
      {"the head moved a little",
       [&] {
         user.PlaceHead({user.HeadPose().position + Vec3(0.004F, 0, 0), user.HeadPose().rotation});
       }},
      {"the rims widened",
       [&] {
         for (LineRenderer* rim : twoRims) rim->width = 0.08F;
         for (LineRenderer* line : oneLines) line->rim->width = 0.08F;
       }},
  };
  for (const Step& step : steps) {
    step.change();
    std::array<Bitmap, 2> drawn;
    for (const bool asOne : {false, true}) {
      twoRoot->SetActive(!asOne);
      oneRoot->SetActive(asOne);
      drawn[asOne ? 1 : 0] = Draw();
    }
    EXPECT_EQ(CountDiffering(drawn[0], drawn[1]), 0) << step.name;
    // The rims show, darker than the white behind, along each side of each line.
    EXPECT_GT(CountPixels(drawn[1], IsColor(0x595959, 0x40)), 300) << step.name;
  }
}

// The strips of one line look as lines of their own would, each on an object placed and grown as its strip: each
// strip's rim and line take their turns at the strip's own centre, so that a pane between two strips is drawn over the
// farther and under the nearer, whether the quads are made anew, kept, or moved with the object or with their strips.
TEST_F(DrawingTest, AStripOfALineIsDrawnAsALineOfItsOwn) {
  struct Placed {
    std::vector<Vec3> points;
    Vec3 position;
    float scale;
    float width;
  };
  std::vector<Placed> placed{{{}, {0, 0, -0.3F}, 1, 0.03F},
                             {{{-0.2F, 0, 0}, {0.2F, 0, 0}}, {0.2F, 0.1F, 0.3F}, 2, 0.04F},
                             {{{0, -0.2F, 0}, {0, 0.2F, 0}}, {-0.1F, -0.2F, 0}, 0.5F, 0.02F}};
  for (int i = 0; i < 20; ++i) placed[0].points.push_back(AngleAxis(4.0F * i - 40, kForward) * Vec3(-0.5F, 0, 0));
  const LineRim rim{.minPixels = 4, .color = kBlack.WithAlpha(0.65F)};
  const auto rimmed = [&](LineRenderer& line) {
    line.minPixels = 2;
    line.rim = rim;
  };
  Object& apart = At({0, 0, 3});
  std::vector<LineRenderer*> lines;
  for (const Placed& strip : placed) {
    auto& line = apart.AddChild("Line", strip.position).Add<LineRenderer>(strip.width, kRed);
    rimmed(line);
    line.points = strip.points;
    line.Owner().SetLocalScale(strip.scale);
    line.rim->width = strip.width * 1.7F;
    lines.push_back(&line);
  }
  Object& asOne = At({0, 0, 3});
  auto& one = asOne.Add<LineRenderer>(0, kRed);
  rimmed(one);
  for (const Placed& strip : placed) {
    for (const Vec3& point : strip.points) one.points.push_back(point);
    one.strips.push_back({.end = static_cast<std::uint32_t>(one.points.size()),
                          .position = strip.position,
                          .scale = strip.scale,
                          .width = strip.width,
                          .rimWidth = strip.width * 1.7F});
  }
  At({0, 0, 3}).Add<Shape>(Vec2(1.2F), kGreen.WithAlpha(0.5F));
  const auto change = [&](std::size_t strip, const std::function<void(Object&, LineRenderer&, LineStrip&)>& by) {
    by(lines[strip]->Owner(), *lines[strip], one.strips[strip]);
  };
  Simulator& user = display->SimulatedUser();
  const std::vector<Step> steps{
      {"as placed", [] {}},
      {"moved and turned with their object",
       [&] {
         for (Object* object : {&apart, &asOne}) {
           object->SetPosition(object->Position() + Vec3(0.01F, 0.02F, 0));
           object->SetRotation(Euler(0, 8, 3));
         }
       }},
      {"the head moved a little",
       [&] {
         user.PlaceHead({user.HeadPose().position + Vec3(0.004F, 0, 0), user.HeadPose().rotation});
       }},
      {"a strip grown, and as wide",
       [&] {
         change(1, [](Object& object, LineRenderer& line, LineStrip& strip) {
           object.SetLocalScale(2.2F);
           strip.scale = 2.2F;
           line.width = strip.width = 0.044F;
           line.rim->width = strip.rimWidth = 0.044F * 1.7F;
         });
       }},
      {"a strip moved",
       [&] {
         change(2, [](Object& object, LineRenderer&, LineStrip& strip) {
           strip.position = Vec3(-0.1F, -0.25F, 0.05F);
           object.SetLocalPosition(strip.position);
         });
       }},
      {"a strip widened",
       [&] {
         change(0, [](Object&, LineRenderer& line, LineStrip& strip) {
           line.width = strip.width = 0.06F;
           line.rim->width = strip.rimWidth = 0.06F * 1.7F;
         });
       }},
  };
  const auto draw = [&](bool asStrips) {
    apart.SetActive(!asStrips);
    asOne.SetActive(asStrips);
    return Draw();
  };
  for (const Step& step : steps) {
    step.change();
    for (const bool keeps : {true, false}) {
      DrawList::keepsGeometry = keeps;
      const Bitmap separate = draw(false);
      const Bitmap strips = draw(true);
      DrawList::keepsGeometry = true;
      EXPECT_EQ(CountDiffering(separate, strips), 0) << step.name << (keeps ? ", kept" : ", made anew");
      // Red lines, their dark rims and the pane, which lies over some of them and under others.
      EXPECT_GT(CountPixels(strips, IsColor(0xFF0000, 0x10)), 30) << step.name;
      EXPECT_GT(CountPixels(strips, IsColor(0x7F7F00, 0x30)), 100) << step.name;
    }
  }
}

// A line that moves in every frame is drawn without being kept. Once it stops, it shows just as a line that never moved
// would, while the head moves too little to make it anew.
// A strip takes up where the one before it ended as drawn: one whose end falls short of that is empty, and the next
// does not take back the points of the one before.
TEST_F(DrawingTest, AStripWhoseEndFallsShortOfTheOneBeforeDrawsNothing) {
  const std::vector<Vec3> points{{-0.4F, 0.2F, 0}, {0.4F, 0.2F, 0}, {-0.4F, -0.2F, 0}, {0.4F, -0.2F, 0}};
  const auto add = [&](std::vector<std::uint32_t> ends) -> Object& {
    Object& object = At({0, 0, 3});
    auto& line = object.Add<LineRenderer>(0, kRed);
    line.points = points;
    for (const std::uint32_t end : ends) line.strips.push_back({.end = end, .width = 0.03F});
    return object;
  };
  Object& fallsShort = add({2, 1, 4});
  Object& asMeant = add({2, 2, 4});
  const auto draw = [&](Object& shown) {
    fallsShort.SetActive(&shown == &fallsShort);
    asMeant.SetActive(&shown == &asMeant);
    return Draw();
  };
  const Bitmap meant = draw(asMeant);
  const Bitmap drawn = draw(fallsShort);
  EXPECT_GT(CountPixels(meant, IsColor(0xFF0000, 0x10)), 50);
  EXPECT_EQ(CountDiffering(meant, drawn), 0);
}

TEST_F(DrawingTest, ALineThatStopsMovingShowsWhereItStopped) {
  auto& line = At(kZero).Add<LineRenderer>(0.05F, kWhite);
  for (int i = 0; i <= 100; ++i) line.points.emplace_back(static_cast<float>(i - 50) / 50, std::sin(i * 0.2F) / 4, 4);
  for (int frame = 0; frame < 3; ++frame) {
    line.Owner().SetPosition(line.Owner().Position() + Vec3(0, 0.05F, 0));
    Draw();
    EXPECT_EQ(cost.linesRemade, 1) << frame;
  }
  Simulator& user = display->SimulatedUser();
  for (const float by : {0.01F, 0.01F}) {
    user.PlaceHead({user.HeadPose().position + Vec3(by, 0, 0), user.HeadPose().rotation});
    const Bitmap drawn = Draw();
    EXPECT_EQ(cost.linesRemade, 0) << by;
    EXPECT_GT(CountPixels(drawn, Not(IsColor(0))), kSide) << by;
    auto& still = At(line.Owner().Position() - Head().Position()).Add<LineRenderer>(line.width, line.color);
    still.points = line.points;
    line.SetEnabled(false);
    EXPECT_EQ(CountDiffering(drawn, Draw()), 0) << by;
    still.Owner().Destroy();
    line.SetEnabled(true);
  }
}

// A ring on the ground far off is seen nearly edge on: at its sides its segments point almost at the viewer, whose
// every step turns them. It keeps its quads while it moves, or the viewer does, and makes anew only the corners of
// those segments, each when the viewer has moved too far for it; it looks just as a ring made anew would.
TEST_F(DrawingTest, ARingSeenEdgeOnMakesAnewOnlyTheCornersThatTurn) {
  Simulator& user = display->SimulatedUser();
  for (const bool worldSpace : {false, true}) {
    const std::string kind = worldSpace ? " in world space" : "";
    Object& ground = At({0, -0.25F, 8});
    auto& ring = ground.Add<LineRenderer>(0.01F, kWhite);
    ring.minPixels = 2;
    ring.SetCircle(1.5F, 32);
    if (worldSpace) {
      const LinePoints around = ring.points;
      ring.points.clear();
      for (const Vec3& point : around) ring.points.push_back(ground.TransformPoint(point));
      ring.worldSpace = true;
    }
    const auto drawnAfresh = [&] {
      auto& fresh = At(ground.Position() - Head().Position()).Add<LineRenderer>(ring.width, ring.color);
      fresh.minPixels = ring.minPixels;
      fresh.worldSpace = ring.worldSpace;
      fresh.loop = true;
      fresh.points.assign(ring.points.begin(), ring.points.end());
      ring.SetEnabled(false);
      const Bitmap expected = Draw();
      fresh.Owner().Destroy();
      ring.SetEnabled(true);
      return expected;
    };
    Draw();
    std::size_t made = 0;
    constexpr int kFrames = 24;
    for (int frame = 0; frame < kFrames; ++frame) {
      // The ring drifts to the side, or the viewer does, by a share of a pixel in each frame.
      if (worldSpace) {
        user.PlaceHead({user.HeadPose().position + Vec3(0.004F, 0, 0), user.HeadPose().rotation});
      } else {
        ground.SetPosition(ground.Position() + Vec3(0.004F, 0, 0));
      }
      const Bitmap drawn = Draw();
      made += cost.linesMade;
      EXPECT_GT(CountPixels(drawn, Not(IsColor(0))), kSide) << frame << kind;
      EXPECT_EQ(CountDiffering(drawn, drawnAfresh()), 0) << frame << kind;
    }
    EXPECT_LE(made, 2U) << kind;
    ground.Destroy();
  }
}

// A line within arm's reach, as on a panel that the user holds, keeps its quads while the head holds still, and shows
// every change as a new line would. A head that moves makes it anew, to keep from the next frame that draws it
// unchanged.
TEST_F(DrawingTest, ALineCloseByIsKeptWhileTheHeadHoldsStill) {
  for (const bool worldSpace : {false, true}) {
    const std::string kind = worldSpace ? " in world space" : "";
    auto& line = At(worldSpace ? kZero : Vec3(0, 0, 0.5F)).Add<LineRenderer>(0.004F, kWhite);
    line.worldSpace = worldSpace;
    const Vec3 origin = worldSpace ? Head().Position() + Vec3(0, 0, 0.5F) : kZero;
    for (int i = 0; i <= 20; ++i) {
      const float along = static_cast<float>(i - 10) / 40;
      line.points.push_back(origin + Vec3(along, std::sin(along * 12) / 20, 0));
    }
    const auto drawnAfresh = [&] {
      auto& fresh = At(line.Owner().Position() - Head().Position()).Add<LineRenderer>(line.width, line.color);
      fresh.worldSpace = line.worldSpace;
      fresh.points.assign(line.points.begin(), line.points.end());
      line.SetEnabled(false);
      const Bitmap expected = Draw();
      fresh.Owner().Destroy();
      line.SetEnabled(true);
      return expected;
    };
    Simulator& user = display->SimulatedUser();
    struct Step {
      std::string name;
      std::function<void()> change;
      bool made;
      bool madeToKeep;  // in the next frame, which draws it unchanged
    };
    const std::vector<Step> steps{
        {"unchanged", [] {}, false, false},
        {"a point moved", [&] { line.points.Set(4, line.points[4] + Vec3(0, 0.02F, 0)); }, true, false},
        {"made wider", [&] { line.width = 0.008F; }, true, false},
        {"coloured", [&] { line.color = kRed; }, true, false},
        {"the head moved",
         [&] {
           user.PlaceHead({user.HeadPose().position + Vec3(0.02F, 0, 0), user.HeadPose().rotation});
         },
         true, true},
    };
    Draw();
    Draw();
    for (const Step& step : steps) {
      step.change();
      const Bitmap expected = drawnAfresh();
      const Bitmap& drawn = Draw();
      EXPECT_EQ(CountDiffering(drawn, expected), 0) << step.name << kind;
      EXPECT_GT(CountPixels(drawn, Not(IsColor(0))), kSide) << step.name << kind;
      EXPECT_EQ(cost.linesMade, step.made ? 1 : 0) << step.name << kind;
      Draw();
      EXPECT_EQ(cost.linesMade, step.madeToKeep ? 1 : 0) << step.name << kind;
      Draw();
      EXPECT_EQ(cost.linesMade, 0) << step.name << kind;
      EXPECT_EQ(CountDiffering(picture, expected), 0) << step.name << kind;
    }
    line.Owner().Destroy();
  }
}

// A trail that loses its oldest points and gains new ones is drawn from what was kept of it: only its ends are made
// anew, and the rest takes the colour and the texture of its new place along the line. It looks just as a new line
// would. What else changes, and a line whose width or dashes depend on the place, are made anew as before.
TEST_F(DrawingTest, ATrailIsDrawnFromWhatWasKeptOfIt) {
  const auto stripes = std::make_shared<Texture>(
      2, 1, TextureSettings{TextureFormat::Bgra, TextureFilter::Point, TextureWrap::Repeat, TextureWrap::Clamp});
  stripes->At(0, 0) = {255, 255, 255, 255};
  stripes->At(1, 0) = {0, 0, 255, 255};
  Simulator& user = display->SimulatedUser();
  const auto startPose = user.HeadPose();
  for (const bool striped : {false, true}) {
    const std::string kind = striped ? " (striped)" : " (fading)";
    auto& line = At(kZero).Add<LineRenderer>(0.12F, striped ? kWhite : kGreen);
    line.worldSpace = true;
    if (striped) {
      line.material.texture = stripes;
      line.material.tiling = {8, 1};
    } else {
      line.endColor = kRed;
    }
    const Vec3 head = Head().Position();
    int next = 0;
    const auto add = [&](int count) {
      for (int i = 0; i < count; ++i, ++next) {
        const float along = static_cast<float>(next);
        line.points.push_back(head + Vec3(along / 12 - 3, std::sin(along * 0.4F) * 0.6F, 3 + along / 60));
      }
    };
    const auto drop = [&](int count) { line.points.erase(line.points.begin(), line.points.begin() + count); };
    const auto drawnAfresh = [&] {
      auto& fresh = At(kZero).Add<LineRenderer>(line.width, line.color);
      fresh.endColor = line.endColor;
      fresh.endWidth = line.endWidth;
      fresh.dashLength = line.dashLength;
      fresh.material = line.material;
      fresh.worldSpace = true;
      fresh.points.assign(line.points.begin(), line.points.end());
      line.SetEnabled(false);
      const Bitmap expected = Draw();
      fresh.Owner().Destroy();
      line.SetEnabled(true);
      return expected;
    };
    const auto moveOn = [&] {
      add(1);
      drop(1);
    };
    struct Step {
      std::string name;
      std::function<void()> change;
      bool followed;
    };
    const std::vector<Step> steps{
        {"one point added and the oldest dropped", moveOn, true},
        {"several dropped, then some added",
         [&] {
           drop(4);
           add(2);
         },
         true},
        {"some added, then more dropped than were added",
         [&] {
           add(2);
           drop(3);
         },
         true},
        {"only added", [&] { add(6); }, true},
        {"only dropped", [&] { drop(8); }, true},
        {"the head moved on as well",
         [&] {
           moveOn();
           user.PlaceHead({user.HeadPose().position + Vec3(0.3F, 0, 0), user.HeadPose().rotation});
         },
         false},
        {"a point moved in place", [&] { line.points.Set(10, line.points[10] + Vec3(0, 0.3F, 0)); }, false},
        {"followed again after that", moveOn, true},
        {"made narrower towards its end",
         [&] {
           line.endWidth = line.width / 3;
           moveOn();
         },
         false},
        {"moved on while it narrows", moveOn, false},
        {"dashed instead",
         [&] {
           line.endWidth.reset();
           line.dashLength = 0.1F;
           moveOn();
         },
         false},
        {"moved on while dashed", moveOn, false},
        {"solid again",
         [&] {
           line.dashLength = 0;
           moveOn();
         },
         false},
        {"followed once more", moveOn, true},
        {"all dropped, and new ones added",
         [&] {
           drop(static_cast<int>(line.points.size()));
           next = 0;
           add(40);
         },
         false},
    };
    add(40);
    Draw();
    for (const Step& step : steps) {
      step.change();
      const Bitmap expected = drawnAfresh();
      const Bitmap& drawn = Draw();
      EXPECT_EQ(cost.linesRemade, 1) << step.name << kind;
      EXPECT_EQ(cost.linesFollowed, step.followed ? 1 : 0) << step.name << kind;
      EXPECT_LE(CountDiffering(drawn, expected), 12) << step.name << kind;
      EXPECT_GT(CountPixels(drawn, IsColor(striped ? 0xFFFFFF : 0xFF0000, 40)), 20) << step.name << kind;
      // Steady, it keeps what it has.
      Draw();
      EXPECT_EQ(cost.linesRemade, 0) << step.name << kind;
    }
    line.Owner().Destroy();
    user.PlaceHead(startPose);
  }
}

// A line is passed over while it is out of view, and drawn as soon as its points or its object bring it back.
TEST_F(DrawingTest, ALineComesBackIntoViewWithItsPointsOrItsObject) {
  const LinePoints across{{-1, 0, 0}, {1, 0, 0}};
  const LinePoints acrossBehind{{-1, 0, -10}, {1, 0, -10}};
  for (const bool worldSpace : {false, true}) {
    auto& line = At({0, 0, -5}).Add<LineRenderer>(0.05F, kWhite);
    line.worldSpace = worldSpace;
    const Vec3 head = Head().Position();
    const auto put = [&](const LinePoints& points, const Vec3& by) {
      std::vector<Vec3> placed;
      for (const Vec3& point : points) placed.push_back(point + (worldSpace ? head + by : kZero));
      line.points = placed;
    };
    struct Step {
      std::string name;
      std::function<void()> change;
      bool seen;
    };
    const std::vector<Step> steps{
        {"behind",
         [&] {
           put(across, {0, 0, -5});
         },
         false},
        {"brought ahead",
         [&] {
           worldSpace ? put(across, {0, 0, 5}) : line.Owner().SetPosition(head + Vec3(0, 0, 5));
         },
         true},
        {"its points put behind",
         [&] {
           put(acrossBehind, {0, 0, 5});
         },
         false},
        {"its points put back",
         [&] {
           put(across, {0, 0, 5});
         },
         true},
        {"taken behind again",
         [&] {
           worldSpace ? put(across, {0, 0, -5}) : line.Owner().SetPosition(head + Vec3(0, 0, -5));
         },
         false},
    };
    for (const Step& step : steps) {
      step.change();
      EXPECT_EQ(CountPixels(Draw(), Not(IsColor(0))) > 0, step.seen)
          << step.name << (worldSpace ? " in world space" : "");
      EXPECT_EQ(cost.triangles > 0, step.seen) << step.name << (worldSpace ? " in world space" : "");
    }
    line.Owner().Destroy();
  }
}

}  // namespace
}  // namespace Corvendale::Engine
