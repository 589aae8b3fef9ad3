/*
 * Plays a simulated user's hands, head, keys and mouse against one grabbable ball and checks what
 * the input system makes of them. The fixture turns the ball's signals into words appended to one
 * string, so a test compares the whole sequence of events, including any that should not have
 * come. Other tests look at where the head, the ball, a menu or the pointer's ray ends up after
 * some frames.
 */
#include "engine/input/input.h"

#include "engine/input/desktop_controls.h"
#include "engine/input/pointer_visuals.h"
#include "engine/render/renderers.h"
#include "engine/widgets/solvers.h"
#include "tests/engine/support/user_test.h"

namespace Corvendale::Engine {
namespace {

using namespace WindowEvents;
using Testing::IsNear;

class InputTest : public Testing::UserTest {
 public:
  InputTest() {
    target.Owner().Add<SphereCollider>(0.05F);
    const std::pair<Signal<const Pointer&>*, const char*> signals[] = {
        {&target.OnFocusEnter, "enter "},  {&target.OnFocusExit, "exit "},       {&target.OnPointerDown, "down "},
        {&target.OnPointerUp, "up "},      {&target.OnPointerClicked, "click "}, {&target.OnTouchStarted, "touch "},
        {&target.OnTouchEnded, "untouch "}};
    for (const auto& [signal, name] : signals) {
      // The word is copied into the callback because the loop's bindings are gone once the
      // constructor returns; the literal it points to remains.
      subscriptions += signal->Subscribe([this, word = name](const Pointer&) { heard += word; });
    }
    RunFrames();
  }

  Grabbable& target = user.AddSlot().Add<Grabbable>();
  // Taken before any test moves the target, so it stays the place where the object began.
  const Vec3 centre = target.Owner().Position();
  std::string heard;
  Subscriptions subscriptions;
};

TEST_F(InputTest, AGrabCarriesTheObject) {
  user.DragBetween(centre, Head().Position() + kRight * 0.7F + kForward * 0.7F);
  EXPECT_THAT(target.Owner().Position(), IsNear({0.46F, 1.7F, 0.51F}, 0.005F));
  // Pointing away is what brings the final exit; without it the pointer would still rest on the
  // object.
  user.Point(kZero);
  EXPECT_EQ(heard, "enter down up click exit ");
  EXPECT_FALSE(Input::Current().GazeHit());
}

TEST_F(InputTest, APinchEndsWithoutAClickWhenHandOrObjectIsLost) {
  // The order counts: pointing again brings the hidden hand back, but nothing reactivates the
  // object, so its loss has to come last.
  const std::function<void()> losses[] = {[&] { user.HideHand(Handedness::Right); },
                                          [&] { target.Owner().SetActive(false); }};
  for (const auto& lose : losses) {
    user.Point(centre);
    user.SetPinching(true);
    RunFrames(2);
    lose();
    RunFrames(2);
    // The press is still closed by an up, so listeners can pair it with the down, but no click
    // follows. The exchange empties the string for the next round.
    EXPECT_EQ(std::exchange(heard, {}), "enter down up exit ");
    EXPECT_FALSE(target.IsGrabbed());
  }
}

TEST_F(InputTest, ATremblingFingerTouchesOnce) {
  user.PointAt(kZero);
  // Gaps from the surface of the ball, in metres. The touch begins by 2 mm and must outlast the
  // retreat to 10 mm, so it has to end at a greater distance than that, though by 30 mm.
  for (const float gap : {0.03F, 0.002F, 0.01F, 0.002F, 0.03F}) {
    user.Touch(centre + kBack * (0.05F + gap));
    RunFrames();
  }
  EXPECT_EQ(heard, "touch untouch ");
}

TEST_F(InputTest, AMouseClickWithinOneFrameLandsWhereItWasMade) {
  DesktopControls controls(user);
  controls.SetView({800, 600}, 60);
  // The middle of the 800 by 600 view. Press, release and the move to the corner all arrive before
  // a frame runs, so the click must keep the place where it was made instead of using the latest
  // mouse position.
  controls.Handle(MouseMoved{{400, 300}});
  controls.Handle(MouseButtonChanged{MouseButton::Left, true});
  controls.Handle(MouseButtonChanged{MouseButton::Left, false});
  controls.Handle(MouseMoved{{0, 0}});
  RunFrames(4);
  EXPECT_EQ(heard, "enter down up click exit ");
}

TEST_F(InputTest, KeysSteerUnlessSomethingIsBeingTyped) {
  DesktopControls controls(user);
  controls.Handle(KeyChanged{Key::L, true});
  controls.Handle(KeyChanged{Key::W, true});
  RunFor(1s);
  EXPECT_THAT(Head().Position(), IsNear({0, 1.7F, 1.4F}, 0.05F));
  EXPECT_EQ(Input::Current().AxisValue(Axis::LeftStickX), 1);

  // Losing the focus must release L and W, since their key-up events may never reach the window;
  // otherwise the head would go on moving.
  controls.Handle(FocusLost{});
  // The handler does nothing: that somebody listens for keystrokes is enough to stop S from
  // steering.
  const Subscription typing = Input::Current().OnKeystroke.Subscribe([](const Keystroke&) {});
  controls.Handle(KeyChanged{Key::S, true});
  RunFor(1s);
  EXPECT_THAT(Head().Position(), IsNear({0, 1.7F, 1.4F}, 0.05F));
  EXPECT_EQ(Input::Current().AxisValue(Axis::LeftStickX), 0);
}

TEST_F(InputTest, ARadialViewMovesOnlyToStayInView) {
  target.Owner().Add<RadialView>().fixedVerticalPosition = 0;
  user.PlaceHead({0, 1.7F, 0}, 25, 60);
  RunFor(1s);
  EXPECT_THAT(target.Owner().Position(), IsNear(centre));
  // The object may lag behind the view by up to 30 degrees: the turn to 25 left it alone, and this
  // one to 120 brings it only to heading 90.
  user.PlaceHead({0, 1.7F, 0}, 120, 0);
  RunFor(5s);
  EXPECT_NEAR(Heading(target.Owner().Position()), 90, 0.1);
  EXPECT_THAT(target.Owner().Forward(), IsNear(kRight, 0.01F));
}

TEST_F(InputTest, APalmMenuFollowsARaisedPalm) {
  auto& menu = target.Owner().Add<PalmUpConstraint>();
  // A hand that merely points must not attract the menu, so the menu is given a second in which it
  // could wrongly move.
  user.PointAt(kZero, Handedness::Left);
  RunFor(1s);
  EXPECT_THAT(target.Owner().Position(), IsNear(centre));
  user.ShowPalm(Vec3(-0.2F, 1.6F, 0.4F), Handedness::Left);
  RunFor(1s);
  EXPECT_THAT(target.Owner().Position(), IsNear({-0.2F + menu.sideOffset, 1.6F, 0.4F}));
}

// A view that carries the user on after the hands were read, as one that follows a drone does in the frame's late work,
// carries the pointer's ray with the hand: it is drawn from the hand, not from where the hand stood before the move,
// however far the frame took the user.
TEST_F(InputTest, ThePointersRayGoesWithAUserThatTheViewCarriesOnLateInTheFrame) {
  Object& visuals = scene.Root().AddChild("Pointers");
  BuildPointerVisuals(visuals);
  user.Point(centre + kUp * 0.5F);
  RunFrames(2);
  const LineRenderer* ray = nullptr;
  for (Object& child : visuals.Children()) {
    auto* line = child.Get<LineRenderer>();
    if (line != nullptr && line->IsEnabled()) ray = line;
  }
  ASSERT_NE(ray, nullptr);
  // Measured in the head's own frame, the start of the ray should stay the same however far the
  // user is carried.
  const Vec3 fromHead = Head().InverseTransformPoint(ray->points.front());
  // And the hand drawn where its index tip is, which the ray starts from.
  const Object& tip = Input::Current().Joint(Handedness::Right, HandJoint::IndexTip);
  const Vec3 tipFromHead = Head().InverseTransformPoint(tip.Position());
  Vec3 step{0};
  const Subscription carry =
      scene.On(Phase::PreLateUpdate, [&] { PlaySpace().SetPosition(PlaySpace().Position() + step); });
  for (const Vec3& by : {kForward * 0.05F, kRight * 0.5F + kUp * 0.3F}) {
    step = by;
    RunFrames();
    EXPECT_THAT(Head().InverseTransformPoint(ray->points.front()), IsNear(fromHead, 1e-4F)) << by.x;
    EXPECT_THAT(Head().InverseTransformPoint(tip.Position()), IsNear(tipFromHead, 1e-4F)) << by.x;
  }
}

}  // namespace
}  // namespace Corvendale::Engine
