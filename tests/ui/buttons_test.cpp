/*
 * Checks that button models, the buttons bound to them and the keyboard's input fields stay in
 * step, by having a simulated user click and type and reading the resulting events and state. A
 * model and its button meet through a shared target: state goes out as events, and clicks come
 * back to the model's subscribers. The local toggle controller holds its button directly instead.
 * The last test stands apart and covers how long an observed altitude counts.
 */
#include "ui/scene/buttons.h"

#include "tests/engine/support/user_test.h"
#include "tests/services/support/services_test.h"
#include "tests/support/log_capture.h"
#include "ui/buttons/button_controller.h"
#include "ui/buttons/button_reactors.h"
#include "ui/buttons/keyboard_handler.h"
#include "ui/buttons/local_controllers.h"
#include "ui/common.h"

namespace Corvendale::Ui {
namespace {

using namespace Engine;
using testing::ElementsAre;

constexpr ButtonTarget kTarget = ButtonTarget::SkyMapBtn;

class Buttons : public Testing::ServicesTest {
 protected:
  Testing::TestUser user{*this};
  Object& panel = Widgets::Panel(user.AddSlot(), "Panel");
  Subscriptions subscriptions;
};

// Init announces the state once, so counts start from 1: the first Hide makes visibility 2, the
// second adds nothing, and Selectable changes nothing. Off adds a toggle event to Init's own.
TEST_F(Buttons, AModelSendsChangesOnlyButEveryToggle) {
  ButtonController model(kTarget, true, {"One", "Two"});
  model.SetText(1).Init().Hide().Hide().Selectable().Off();
  EXPECT_EQ(events.Count<ButtonVisibilityEvent>(), 2U);
  EXPECT_EQ(events.Count<ButtonSelectabilityEvent>(), 1U);
  EXPECT_EQ(events.Count<ButtonToggleEvent>(), 2U);
  EXPECT_THROW(model.SetText(-1), std::out_of_range);
  EXPECT_THAT(events.All<ButtonLabelTextEvent>(), ElementsAre(ButtonLabelTextEvent(kTarget, "Two")));
}

TEST_F(Buttons, ALateHiddenWidgetShowsItsModelAndNeverTogglesItself) {
  ButtonController model(kTarget, false, false, false, {"Sky Map"});
  model.Init();
  int clicks = 0;
  subscriptions += model.OnClicked.Subscribe([&] { ++clicks; });
  // Init's events went out before this button was bound, so binding must fetch the present state:
  // hidden, and labelled "Sky Map" instead of "Other".
  Button& button = BindToggle(Widgets::Button(panel, "Other"), kTarget);
  EXPECT_FALSE(button.Owner().IsActiveSelf());
  model.Show();
  EXPECT_FALSE(user.CanClick("Sky Map"));

  model.Selectable();
  user.Click("Sky Map");
  EXPECT_EQ(clicks, 1);
  EXPECT_FALSE(button.IsToggled());
  model.On();
  EXPECT_TRUE(button.IsToggled());

  model.Dispose();
  user.Click("Sky Map");
  EXPECT_EQ(clicks, 1);
}

TEST_F(Buttons, AClickMayDestroyItsOwnController) {
  auto model = std::make_unique<ButtonController>(kTarget, true, ButtonController::Labels());
  // The handler destroys the model in the middle of its own click, so the model must not touch
  // itself after raising OnClicked, nor go on to hand itself out through the second event.
  subscriptions += model->OnClicked.Subscribe([&] { model.reset(); });
  subscriptions += model->OnButtonControllableClicked.Subscribe([](IButtonControllable&) { ADD_FAILURE(); });
  Services::Send(ButtonClickEvent(kTarget));
  EXPECT_EQ(model, nullptr);
}

TEST_F(Buttons, AnEffectButtonShowsWhileItsTargetIsOn) {
  Object& button = Widgets::Button(panel, "Night").Owner();
  button.Add<UIEffectButtonClickReactor>(kTarget).Connect();
  for (const bool on : {false, true}) {
    Services::Send(ButtonToggleEvent(kTarget, on));
    EXPECT_EQ(button.IsActiveSelf(), on);
  }
}

TEST_F(Buttons, AWrapperTakesOverAToggleAndOutlivesIt) {
  const Testing::LogCapture log;
  Button& button = BindToggle(Widgets::Button(panel, "Auto"), kTarget);
  LocalToolkitToggleButtonController toggle(button, true, {"Auto"});
  EXPECT_TRUE(log.Contains("from one place only"));
  user.Click("Auto");
  EXPECT_TRUE(button.IsToggled());
  EXPECT_EQ(events.Count<ButtonClickEvent>(), 0U);
  // With one label, index 1 is out of range. This controller logs that and keeps its text, where
  // ButtonController throws.
  toggle.SetText(1);
  EXPECT_TRUE(log.Contains("[E] [LocalToolkitToggleButtonController] Don't have a text at the specified index: 1"));
  EXPECT_EQ(toggle.CurrentButtonText(), "Auto");

  panel.Destroy();
  RunFrames();
  // The button went with its panel, so these calls must cope without a widget.
  toggle.SetToggledOff().SetText(0).Hide();
  EXPECT_FALSE(toggle.IsToggled());
}

class Fields : public Buttons {
 protected:
  Fields() {
    handler.nonNativeKeyboard = Keyboard::Build(handler.Owner());
    subscriptions += name->OnSubmit.Subscribe([this](const std::string& text) { heard.push_back("submit " + text); });
    subscriptions += name->OnNavigate.Subscribe([this](bool) { password.Select(); });
    RunFrames();
  }

  KeyboardHandler& handler = AddObject().Add<KeyboardHandler>();
  // Optional, so that a test can destroy the field while its keyboard is open.
  std::optional<LocalToolkitInputFieldController> name{Widgets::InputField(panel, "Name")};
  LocalToolkitInputFieldController password{Widgets::InputField(panel, "Password", ContentType::Password)};
  std::vector<std::string> heard;
};

TEST_F(Fields, TypingFillsTheFieldThatOpenedTheKeyboard) {
  user.Click("Name");
  user.Type("Pilot 7");
  EXPECT_EQ(name->Value(), "Pilot 7");
  EXPECT_THAT(handler.nonNativeKeyboard->Owner().Position(),
              Testing::IsNear(panel.Find("Name")->Position() + Vec3(0, -0.105F, -0.03F)));

  handler.nonNativeKeyboard->Close(KeyboardCloseAction::NavigateForward);
  user.Type("pw");
  EXPECT_EQ(password.Value(), "pw");
  EXPECT_EQ(handler.nonNativeKeyboard->Line().Content(), ContentType::Password);

  name->Select();
  handler.nonNativeKeyboard->Close(KeyboardCloseAction::Submit);
  EXPECT_THAT(heard, ElementsAre("submit Pilot 7"));
  EXPECT_EQ(password.Value(), "pw");
}

TEST_F(Fields, TheKeyboardClosesWhenLeftAloneOrWhenItsFieldGoes) {
  name->Select();
  // The idle limit lies between 29 s and 31 s. Neither timing out nor losing the field counts as a
  // submission, so `heard` stays empty.
  RunFor(29s);
  EXPECT_TRUE(handler.KeyboardIsOpen());
  RunFor(2s);
  EXPECT_FALSE(handler.KeyboardIsOpen());

  name->Select();
  name.reset();
  EXPECT_FALSE(handler.KeyboardIsOpen());
  EXPECT_TRUE(handler.OnKeyboardTextUpdated.Empty());
  EXPECT_THAT(heard, ElementsAre());
}

TEST_F(Fields, ASecondHandlerRemovesItself) {
  // A Ref can tell that its component has gone, where a plain reference would dangle.
  const Ref<KeyboardHandler> second = AddObject().Add<KeyboardHandler>();
  RunFrames();
  EXPECT_FALSE(second);
  EXPECT_EQ(KeyboardHandler::Instance(), &handler);
}

TEST(ObservedAltitude, IsValidForSixSecondsOrWhileAnEmulatorIsNearIt) {
  const SteppedClock clock;
  const ObservedAltitude observed{1, 2, {}};
  const UtcTime now = Clock::UtcNow();
  // The limit is inclusive: 6000 ms passes and 6001 ms fails. With an emulator the age is ignored
  // and closeness decides: 2 against 3 passes after an hour, 2 against 3.1 fails at once.
  EXPECT_TRUE(Common::ObservedAltitudeIsValid(observed, now - 6s, {}, false));
  EXPECT_FALSE(Common::ObservedAltitudeIsValid(observed, now - 6001ms, {}, false));
  EXPECT_FALSE(Common::ObservedAltitudeIsValid({}, now, {}, false));
  EXPECT_TRUE(Common::ObservedAltitudeIsValid(observed, now - 1h, {1, 3}, true));
  EXPECT_FALSE(Common::ObservedAltitudeIsValid(observed, now, {1, 3.1F}, true));
}

}  // namespace
}  // namespace Corvendale::Ui
