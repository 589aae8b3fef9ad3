/*
 * Builds widgets in a scene, works them as a user would, by ray, finger or keystroke, and checks
 * their layout, events and values. Layout happens in frames, so a test that changes something runs
 * frames before it looks at the result. The fixture's slot stands in front of the head and is the
 * point that the user aims at. The keyboard tests add a keyboard below it and record how and with
 * what value it closes.
 */
#include "engine/widgets/widgets.h"

#include <gtest/gtest-spi.h>

#include "engine/widgets/keyboard.h"
#include "tests/engine/support/user_test.h"

namespace Corvendale::Engine {
namespace {

using Testing::IsNear;
using Widgets::ElementOf;

class WidgetsTest : public Testing::UserTest {
 public:
  // Counts the button's clicks, and runs a frame so that it is laid out before anyone aims at it.
  Button& Counted(Button& button) {
    subscriptions += button.OnClick.Subscribe([this] { ++clicks; });
    RunFrames();
    return button;
  }

  Object& slot = user.AddSlot();
  Object& panel = Widgets::Panel(slot, "Panel");
  int clicks = 0;
  Subscriptions subscriptions;
};

TEST_F(WidgetsTest, LayoutSharesRoomAndSkipsWhatIsHidden) {
  Object& row = Widgets::Sized(Widgets::Row(slot, {.spacing = 1}), 10);
  Object& first = Widgets::Box(row, {2, 1});
  Widgets::Spacer(row);
  Object& grid = Widgets::Grid(row, 2, {.spacing = {0, 1}});
  Widgets::Box(grid, {1, 1});
  Widgets::Box(grid, {2, 1});
  Object& last = Widgets::Box(grid, {1, 2});
  ElementOf(row).SetPivot({0.5F, 1});
  RunFrames();
  // The row spans -5 to 5 and hangs from its top edge, so the first box, 2 wide, centres on -4.
  // The grid is 1 + 1 + 2 = 4 high, which puts the row's middle at -2. The spacer pushes the grid
  // to the right end, where two columns, each 2 wide, begin at 1, so the left one centres on 2.
  EXPECT_THAT(first.Position() - slot.Position(), IsNear({-4, -2, 0}));
  EXPECT_THAT(last.Position() - slot.Position(), IsNear({2, -3, 0}));

  last.SetActive(false);
  RunFrames();
  // Without its second row the grid loses the spacing too and is 1 high, so the middle rises to
  // -0.5.
  EXPECT_THAT(first.Position() - slot.Position(), IsNear({-4, -0.5F, 0}));
}

TEST_F(WidgetsTest, APanelFollowsItsTextsAlsoWhileHiddenAndOtherwiseRests) {
  Text& paragraph = Widgets::Paragraph(panel, "Short", 0.1F);
  Object& extra = Widgets::Box(Widgets::Column(panel), {0.1F, 1});
  RunFrames();
  const float oneLine = paragraph.size.y;
  panel.SetActive(false);
  paragraph.Set("A text that needs several lines at this width");
  extra.Destroy();
  RunFrames();
  panel.SetActive(true);
  RunFrames();
  EXPECT_GT(paragraph.size.y, 2 * oneLine);
  // The column that held the destroyed box is still there with no height, hence the one spacing.
  EXPECT_NEAR(panel.Get<Shape>()->size.y, paragraph.size.y + Theme::kSpacing + 2 * Theme::kPanelPadding, 1e-6);

  // Moved by hand, the paragraph would be put back by any new layout; with nothing else changed,
  // none may run.
  paragraph.Owner().SetLocalPosition(kOne);
  RunFrames(3);
  EXPECT_EQ(paragraph.Owner().LocalPosition(), kOne);
}

TEST_F(WidgetsTest, AToggleFlipsBeforeItsClickAndOnlyWhenReleasedOnIt) {
  Button& toggle = Counted(Widgets::Toggle(panel, "<b>Map</b>"));
  subscriptions += toggle.OnClick.Subscribe([&] { EXPECT_TRUE(toggle.IsToggled()); });
  // Three tries that must not click: a release off the toggle, a pinch while it is not selectable,
  // and one while a group above it has faded it out.
  user.DragBetween(slot.Position(), slot.Position() + kRight);
  toggle.SetSelectable(false);
  user.PinchAt(slot.Position());
  EXPECT_FALSE(user.CanClick("Map"));
  toggle.SetSelectable(true);
  auto& fade = slot.Add<AlphaGroup>();
  fade.alpha = 0;
  user.PinchAt(slot.Position());
  EXPECT_EQ(clicks, 0);

  fade.alpha = 1;
  // The label is matched without its markup.
  Click("Map");
  EXPECT_EQ(clicks, 1);
}

TEST_F(WidgetsTest, AFingerPushedThroughAButtonAndBackClicksOnce) {
  Counted(Widgets::IconButton(panel, "Add", Icon::Add));
  for (int step = -10; step <= 10; ++step) {
    // The finger starts 0.06 before the button, reaches it at step -5, is 0.06 beyond it at step 0
    // and returns the same way.
    user.Touch(slot.Position() + kForward * (0.06F - 0.012F * static_cast<float>(std::abs(step))));
    RunFrames();
  }
  EXPECT_EQ(clicks, 1);
}

TEST_F(WidgetsTest, ACoveredButtonCannotBeClickedAndAClickMayDestroyItsPanel) {
  Button& close = Counted(Widgets::Button(panel, "Close"));
  // The panel goes while the click on its own button is still being handled.
  subscriptions += close.OnClick.Subscribe([this] { panel.Destroy(); });
  Object& cover = Widgets::Panel(slot.AddChild("Nearer", kBack * 0.1F), "Cover");
  // The user reports an action that fails as a nonfatal failure; this expects exactly one, and its
  // text must name the cover.
  EXPECT_NONFATAL_FAILURE(Click("Close"), "hidden behind \"Cover\"");
  cover.Destroy();
  Click("Close");
  EXPECT_EQ(clicks, 1);
  EXPECT_FALSE(user.CanClick("Close"));
}

TEST_F(WidgetsTest, ASliderFollowsTheRayInSteps) {
  Slider& slider = Widgets::Slider(panel, "Dimming");
  slider.stepDivisions = 4;
  std::vector<float> values;
  subscriptions += slider.OnValueUpdated.Subscribe([&](const auto& change) { values.push_back(change.newValue); });
  subscriptions += slider.OnInteractionEnded.Subscribe([&](const auto&) { values.push_back(-1); });
  RunFrames();
  user.DragBetween(slider.PointAt(0.3F), slider.PointAt(2), 1);
  // Four divisions snap the value to quarters: 0.3 gives 0.25, and the drag past the end stops at
  // 1. Each value is reported once, however many frames it lasts, and the -1 shows that the end of
  // the interaction comes last.
  EXPECT_THAT(values, testing::ElementsAre(0.25F, 0.5F, 0.75F, 1, -1));
}

class KeyboardTest : public WidgetsTest {
 public:
  KeyboardTest() {
    // The value is read while the event runs, since the line is empty again after a submit.
    subscriptions += keyboard.OnClosed.Subscribe(
        [this](KeyboardCloseAction action) { closes.emplace_back(action, keyboard.Line().Value()); });
  }

  Keyboard& keyboard = Keyboard::Build(slot.AddChild("Below", kDown * 0.2F));
  std::vector<std::pair<KeyboardCloseAction, std::string>> closes;
};

TEST_F(KeyboardTest, EveryPrintableCharacterCanBeTypedAndAPasswordStaysMasked) {
  std::string all;
  for (char character = ' '; character <= '~'; ++character) all += character;
  keyboard.Line().SetContent(ContentType::Password);
  keyboard.Open({});
  Type(all);
  // The dot takes several bytes in UTF-8, so the group makes the plus repeat the whole character.
  EXPECT_THAT(keyboard.Line().label->Plain(), testing::MatchesRegex("(•)+"));
  Click("Enter");
  EXPECT_THAT(closes, testing::ElementsAre(std::pair(KeyboardCloseAction::Submit, all)));
  EXPECT_EQ(keyboard.Line().Value(), "");
}

TEST_F(KeyboardTest, TheRealKeyboardEditsWholeCharactersUntilIdle) {
  using enum Keystroke::Kind;
  keyboard.closeAfterIdleSeconds = 30;
  keyboard.Open("<b>äö");
  RunFor(20s);
  // Left steps over ö, Backspace removes the two-byte ä whole, and é takes its place. The second
  // Right is already at the end and does nothing, so the mark lands last.
  for (const Keystroke& stroke : {Keystroke{Left}, {Backspace}, {Text, "é"}, {Right}, {Right}, {Text, "!"}}) {
    user.Strike(stroke);
  }
  // Strokes start the idle time anew: 20 s before them and 29 s after exceed 30 together, yet the
  // line keeps its text until 2 s more make 31.
  RunFor(29s);
  EXPECT_EQ(keyboard.Line().label->Plain(), "<b>éö!");
  RunFor(2s);
  EXPECT_THAT(closes, testing::ElementsAre(std::pair(KeyboardCloseAction::None, "<b>éö!")));
}

}  // namespace
}  // namespace Corvendale::Engine
