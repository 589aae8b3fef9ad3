#pragma once

#include <functional>

#include "engine/scene/object.h"
#include "services/events/panel_events.h"
#include "services/listeners.h"
#include "ui/buttons/button_controller.h"

namespace Corvendale::Panels {

using VisibilityTarget = UIComponentVisibilityTarget;

void SendVisibility(VisibilityTarget target, bool isVisible);

// A component that listens to the bus for as long as it exists, active or not.
class EventReceiver : public Engine::Component {
 protected:
  void OnClick(ButtonTarget target, std::function<void()> action);
  void OnClick(Ui::ButtonController& button, std::function<void()> action);
  void OnVisibility(VisibilityTarget target, std::function<void(bool isVisible)> action);
  // Once, as soon as the world has an origin.
  void OnFirstOrigin(std::function<void()> action);
  // A click asks for the opposite of what the button shows, and the button follows the target, whoever switches it.
  void LinkToggle(Ui::ButtonController& button, VisibilityTarget target);

  // The same for an event whose one field is the switch.
  template <class Event>
  void LinkToggle(Ui::ButtonController& button, bool Event::*isOn) {
    listeners.OnEvent<Event>([&button, isOn](const Event& event) { button.SetToggle(event.*isOn); });
    OnClick(button, [&button] { Services::Send(Event(button.SwitchToggle())); });
  }

  Listeners listeners;
};

}  // namespace Corvendale::Panels
