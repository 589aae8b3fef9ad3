#pragma once

#include <string>

#include "audio/audio_event.h"
#include "engine/widgets/keyboard.h"

namespace Corvendale::Ui {

// Owns the scene's one keyboard: opens it for one user at a time, and keeps it under the field being edited.
class KeyboardHandler : public Engine::Component {
 public:
  // Null in a scene without one.
  static KeyboardHandler* Instance();

  Engine::Ref<Engine::Keyboard> nonNativeKeyboard;
  Audio::AudioEvent keyboardButtonAudioEvent;

  Signal<bool> OnKeyboardIsOpenChanged;
  Signal<const std::string&> OnKeyboardTextUpdated;
  Signal<const std::string&, Engine::KeyboardCloseAction> OnKeyboardClosed;

  bool KeyboardIsOpen() const { return nonNativeKeyboard && nonNativeKeyboard->IsOpen(); }
  // First closes it for whoever had it open.
  void OpenKeyboard(std::string initialString, Engine::ContentType contentType, Engine::KeyboardLayout layout,
                    std::string placeholderText, bool submitOnEnter, bool tabIsNavigation);
  void CloseKeyboard();

  // The position offset runs along the followed object's axes.
  void FollowTransform(const Engine::Ref<Engine::Object>& object, const Engine::Vec3& positionOffset = Engine::kZero,
                       const Engine::Quat& rotationOffset = Engine::kIdentity);
  void UnfollowTransform(const Engine::Ref<Engine::Object>& object);

  void OnKeyButtonPressed(Engine::Object& key) const { keyboardButtonAudioEvent.Invoke(key); }

 private:
  void OnCreated() override;
  void Follow() const;

  Engine::Ref<Engine::Object> followed;
  Engine::Pose offset;
  Subscriptions subscriptions;
};

// Shows and hides a caret in turn.
class ManualCarretBlink : public Engine::Component {
 public:
  Engine::Ref<Engine::Renderer> image;
  float blinkIntervalSeconds = 0.5F;

 private:
  void OnEnabled() override { blinking.Start(Blink()); }
  void OnDisabled() override { blinking.Stop(); }
  Task<> Blink();

  Engine::Routine blinking{*this};
};

}  // namespace Corvendale::Ui
