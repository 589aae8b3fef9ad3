#pragma once

#include <functional>

#include "engine/widgets/controls.h"
#include "services/events/button_events.h"
#include "services/listeners.h"

namespace Corvendale::Ui {

// The scene's side of a ButtonController: makes the button on its object show the state of a target, and publishes its
// clicks. A click never changes what a toggle shows.
class ButtonClickReactor : public Engine::Component {
 public:
  // With None it only runs its local reaction.
  explicit ButtonClickReactor(ButtonTarget target = ButtonTarget::None) : target(target) {}

  std::function<void()> onClickLocalReaction;

  ButtonTarget Target() const { return target; }
  // Happens by itself when the object is first active; earlier for a button that starts hidden.
  void Connect();

 private:
  void OnCreated() override { Connect(); }
  virtual void OnButtonToggle(bool isToggled);
  void OnClick();

  template <class Event, class Callback>
  void Follow(Callback callback) {
    listeners.OnEvent<Event>(Event::When(target), [this, callback](const Event& event) {
      if (button) callback(event);
    });
  }

  ButtonTarget target;
  Engine::Ref<Engine::Button> button;
  Listeners listeners;
};

// A reactor whose object shows only while its target is toggled on.
class UIEffectButtonClickReactor : public ButtonClickReactor {
 public:
  using ButtonClickReactor::ButtonClickReactor;

 private:
  void OnButtonToggle(bool isToggled) override { Owner().SetActive(isToggled); }
};

}  // namespace Corvendale::Ui
