#include "traffic/aircraft/aircraft_signs.h"

#include "engine/display/frame_renderer.h"
#include "engine/host/open_display.h"
#include "engine/text/text.h"
#include "maps/scene/marker_templates.h"
#include "tests/engine/support/pixels.h"
#include "tests/engine/support/scene_test.h"
#include "ui/behaviours/hud_area.h"

namespace Corvendale::Traffic {
namespace {

using namespace Engine;

constexpr int kSide = 640;
constexpr Maps::MarkerStyle kStyle{Icon::Flight, Color::Hex(0xFFD166), -1};

void BuildSign(Object& holder) {
  Object& badge = Maps::AddBadge(holder, kStyle);
  Maps::AddTagToSign(badge, "Height", {0, -0.024F});
  badge.Get<SortingGroup>()->reach = 0.1F;
  auto& line = holder.AddChild("Line").Add<LineRenderer>(0.02F, kStyle.color);
  line.worldSpace = true;
}

// Draws real frames off screen, over black, large enough for a sign to be some dozens of pixels across.
class AircraftSignsTest : public Testing::SceneTest {
 protected:
  AircraftSignsTest() { camera.passthrough = false; }

  Bitmap Draw() {
    renderer.RequestCapture();
    renderer.RunFrame();
    return renderer.TakeCapture().value();
  }
  // A sign that is an object of its own, which turns to the head and keeps its size by itself.
  Object& OwnSign(const Vec3& fromHead, const Vec3& lineEnd, const std::string& text) {
    Object& holder = AddObject("Own sign");
    BuildSign(holder);
    Object& badge = *holder.Find("Badge");
    badge.SetPosition(Head().Position() + fromHead);
    badge.GetInChildren<Text>()->Set(text);
    holder.GetInChildren<LineRenderer>()->points = {Head().Position() + fromHead, Head().Position() + lineEnd};
    return holder;
  }

  std::unique_ptr<Display> display = OpenDisplay({DisplayKind::Offscreen, kSide, kSide});
  FrameRenderer renderer{*display};
  Camera& camera = Camera::Main();
};

// Each sign, with its own text and line, looks as the sign that it stands for would as an object of its own at its
// place: turned to the head, as large as at reading distance, and sorted with the other.
TEST_F(AircraftSignsTest, EachSignLooksAsTheSignItStandsFor) {
  const Vec3 nearPlace{-0.05F, 0.02F, 1.5F};
  const Vec3 farPlace{0.6F, -0.3F, 9};
  // The near line runs from close by to far off, where its width in pixels changes along it.
  const Vec3 nearEnd{-0.3F, 0.2F, 8};
  const Vec3 farEnd{-0.2F, -0.5F, 12};
  Head().SetRotation(Euler(0, 0, 10));
  Object& nearOwn = OwnSign(nearPlace, nearEnd, "150 m");
  Object& farOwn = OwnSign(farPlace, farEnd, "15000 m");
  const Bitmap own = Draw();
  nearOwn.SetActive(false);
  farOwn.SetActive(false);
  ASSERT_EQ(Testing::CountPixels(Draw(), Testing::IsColor(0)), kSide * kSide);

  auto& signs = AddObject("Signs").Add<AircraftSigns>();
  signs.SetSign(BuildSign);
  const AircraftSigns::Handle farSign = signs.Add();
  const AircraftSigns::Handle nearSign = signs.Add();
  signs.SetText(nearSign, "150 m");
  signs.SetText(farSign, "15000 m");
  signs.Place(nearSign, Head().Position() + nearPlace, Head().Position() + nearEnd);
  signs.Place(farSign, Head().Position() + farPlace, Head().Position() + farEnd);
  const Bitmap drawn = Draw();

  // Both signs are drawn: their discs, their pills with the text and their lines.
  EXPECT_GT(Testing::CountPixels(own, Testing::IsColor(0xFFD166, 20)), 100);
  EXPECT_GT(Testing::CountPixels(own, testing::Not(Testing::IsColor(0))), 1000);
  EXPECT_LT(Testing::CountDiffering(own, drawn), 10);

  // A removed sign is drawn no more; one added in its place shows nothing until it is placed, and has no text.
  signs.Remove(nearSign);
  signs.Remove(farSign);
  const AircraftSigns::Handle later = signs.Add();
  EXPECT_EQ(signs.TextOf(later), "");
  EXPECT_FALSE(signs.PlaceOf(later).has_value());
  EXPECT_EQ(Testing::CountPixels(Draw(), Testing::IsColor(0)), kSide * kSide);
}

testing::Matcher<Vec2> IsAt(const Vec2& place) {
  return testing::AllOf(testing::Field(&Vec2::x, testing::FloatNear(place.x, 1e-4F)),
                        testing::Field(&Vec2::y, testing::FloatNear(place.y, 1e-4F)));
}

// A sign's tag stands under it, but where that lies over a sign that is read, such as a drone's badge that the
// aircraft flies behind, beside the sign or above it, whichever is clear first, and it keeps that place while it stays
// clear; the sign stays where the aircraft is.
TEST_F(AircraftSignsTest, ASignsTagKeepsOffTheSignsThatAreRead) {
  auto& signs = AddObject("Signs").Add<AircraftSigns>();
  signs.SetSign(BuildSign);
  const AircraftSigns::Handle sign = signs.Add();
  signs.SetText(sign, "24 m");
  const Vec3 place = Head().Position() + Vec3{0, 0, 20};
  signs.Place(sign, place, place);
  const Vec2 under{0, -0.024F};
  RunFrames();
  EXPECT_THAT(signs.TagPlaceOf(sign), IsAt(under));

  // A read sign of the size of a tag, 4 m ahead of the head and seen where the tag would be, in the sign's units.
  const auto addRead = [&](const std::string& name, const Vec2& seenAt) {
    Object& read = AddObject(name);
    const float scale = 4 / Theme::kReadingDistance;
    read.SetPosition(Head().Position() + Vec3{seenAt * scale, 4});
    read.SetLocalScale(scale);
    read.Add<Shape>(Vec2{0.04F, 0.016F}, kWhite);
    read.Add<Ui::KeptClearSign>();
    return &read;
  };
  Object* below = addRead("Below", under);
  RunFrames();
  const Vec2 aside = signs.TagPlaceOf(sign);
  EXPECT_GT(aside.x, 0.02F);
  EXPECT_NEAR(aside.y, 0, 1e-4F);
  EXPECT_EQ(signs.PlaceOf(sign), place);
  // Where both sides are taken too, above it.
  Object* right = addRead("Right", aside);
  Object* left = addRead("Left", {-aside.x, aside.y});
  RunFrames();
  EXPECT_THAT(signs.TagPlaceOf(sign), IsAt({0, 0.024F}));
  // It stays there once the sides are clear again, as long as below is not; then it comes back under the sign.
  right->SetActive(false);
  left->SetActive(false);
  RunFrames();
  EXPECT_THAT(signs.TagPlaceOf(sign), IsAt({0, 0.024F}));
  below->SetActive(false);
  RunFrames();
  EXPECT_THAT(signs.TagPlaceOf(sign), IsAt(under));

  // A read sign that sinks away from under the tag by small steps lets the tag come back once it is well clear, and
  // the tag stays back when the sign wavers up again by a step or two.
  below->SetActive(true);
  RunFrames();
  ASSERT_GT(signs.TagPlaceOf(sign).x, 0.02F);
  const float scale = 4 / Theme::kReadingDistance;
  const float step = 0.001F;
  float sunk = 0;
  while (signs.TagPlaceOf(sign).x > 0.02F && sunk < 0.2F) {
    sunk += step;
    below->SetPosition(Head().Position() + Vec3{Vec2{under.x, under.y - sunk} * scale, 4});
    RunFrames(2);
  }
  ASSERT_THAT(signs.TagPlaceOf(sign), IsAt(under)) << "sunk " << sunk;
  for (const float back : {step, 2 * step, step, 2 * step}) {
    below->SetPosition(Head().Position() + Vec3{Vec2{under.x, under.y - sunk + back} * scale, 4});
    RunFrames(2);
    EXPECT_THAT(signs.TagPlaceOf(sign), IsAt(under)) << "back " << back;
  }
}

}  // namespace
}  // namespace Corvendale::Traffic
