/*
 * Shares one on-screen keyboard among the fields of a scene. The first handler created becomes the
 * instance and passes the keyboard's signals on to its own listeners. OpenKeyboard takes the
 * keyboard over from its last user, and Follow then moves it with the followed object every frame.
 * The caret component at the end blinks on its own.
 */
#include "ui/buttons/keyboard_handler.h"

#include <algorithm>

#include "core/logging/logger.h"
#include "engine/scene/scene.h"

namespace Corvendale::Ui {

using namespace Engine;

namespace {

const Logger kLog("KeyboardHandler");

constexpr float kInactivitySeconds = 30;
constexpr float kShortestBlinkSeconds = 0.1F;

Ref<KeyboardHandler> instance;

}  // namespace

KeyboardHandler* KeyboardHandler::Instance() { return instance.Get(); }

void KeyboardHandler::OnCreated() {
  kLog.Debug("Initializing...");
  if (instance) {
    kLog.Error("Instance already set to other instance than this. Destroying this game object.");
    return Owner().Destroy();
  }
  instance = this;
  // The instance is set even without a keyboard; opening, closing and following then do nothing.
  if (!nonNativeKeyboard) return;

  Keyboard& keyboard = *nonNativeKeyboard;
  keyboard.closeAfterIdleSeconds = kInactivitySeconds;
  subscriptions += keyboard.OnOpenChanged.Subscribe([this](bool isOpen) { OnKeyboardIsOpenChanged.Send(isOpen); });
  subscriptions +=
      keyboard.OnTextChanged.Subscribe([this](const std::string& text) { OnKeyboardTextUpdated.Send(text); });
  subscriptions += keyboard.OnClosed.Subscribe([this](KeyboardCloseAction action) {
    // A copy, since a listener may open the keyboard for the next field.
    const std::string text = nonNativeKeyboard->Line().Value();
    OnKeyboardClosed.Send(text, action);
  });
  subscriptions += keyboard.OnKeyPressed.Subscribe([this](Object& key) { OnKeyButtonPressed(key); });
  // Runs after the late updates, so that the keyboard goes to where the object ended up in this
  // frame and does not trail behind it.
  subscriptions += Scene::Current().On(Phase::AfterLateUpdate, [this] { Follow(); });
}

void KeyboardHandler::OpenKeyboard(std::string initialString, ContentType contentType, KeyboardLayout layout,
                                   std::string placeholderText, bool submitOnEnter, bool tabIsNavigation) {
  if (!nonNativeKeyboard) return;
  Keyboard& keyboard = *nonNativeKeyboard;
  // Closing comes before any other change, so that the last user is told of the end with its own
  // text and settings still on the line.
  keyboard.Close();
  keyboard.Line().SetContent(contentType);
  keyboard.Line().SetPlaceholder(std::move(placeholderText));
  keyboard.submitOnEnter = submitOnEnter;
  keyboard.tabIsNavigation = tabIsNavigation;
  keyboard.Open(std::move(initialString), layout);
}

void KeyboardHandler::CloseKeyboard() {
  if (nonNativeKeyboard) nonNativeKeyboard->Close();
}

void KeyboardHandler::FollowTransform(const Ref<Object>& object, const Vec3& positionOffset,
                                      const Quat& rotationOffset) {
  if (!object) return;
  followed = object;
  offset = {positionOffset, rotationOffset};
  // Places the keyboard at once instead of leaving it at its old place until the end of the frame.
  Follow();
}

void KeyboardHandler::UnfollowTransform(const Ref<Object>& object) {
  // Only the object that is followed now can let go. If A is released after B took over, the
  // keyboard stays with B.
  if (followed == object) followed = nullptr;
}

void KeyboardHandler::Follow() const {
  if (!followed || !nonNativeKeyboard) return;
  nonNativeKeyboard->Owner().SetWorldPose(
      {followed->Position() + followed->TransformDirection(offset.position), offset.rotation * followed->Rotation()});
}

Task<> ManualCarretBlink::Blink() {
  // Has no end of its own; disabling the component stops it. Each start begins with the caret
  // shown.
  for (bool isShown = true;; isShown = !isShown) {
    image->SetEnabled(isShown);
    // The lower bound keeps an interval of 0 or less from switching the caret without a pause.
    co_await WaitSeconds(std::max(blinkIntervalSeconds, kShortestBlinkSeconds));
  }
}

}  // namespace Corvendale::Ui
