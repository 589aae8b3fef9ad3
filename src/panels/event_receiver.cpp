/*
 * Turns clicks, visibility changes and the first origin into plain callbacks held by the
 * component's own listeners.
 */
#include "panels/event_receiver.h"

#include "maps/map_surface.h"
#include "services/events/calibration_events.h"

namespace Corvendale::Panels {

void SendVisibility(VisibilityTarget target, bool isVisible) {
  Services::Send(UIComponentVisibilityEvent(target, isVisible));
}

void EventReceiver::OnClick(ButtonTarget target, std::function<void()> action) {
  listeners.OnEvent<ButtonClickEvent>(ButtonClickEvent::When(target), std::move(action));
}

void EventReceiver::OnClick(Ui::ButtonController& button, std::function<void()> action) {
  OnClick(button.Target(), std::move(action));
}

void EventReceiver::OnVisibility(VisibilityTarget target, std::function<void(bool)> action) {
  Maps::OnVisibility(listeners, target, std::move(action));
}

void EventReceiver::OnFirstOrigin(std::function<void()> action) {
  // Copies of the callback share one flag. It is set before the action runs, so an origin sent
  // from within the action does not start it again.
  listeners.OnEvent<OriginLocationEvent>([action = std::move(action), isDone = std::make_shared<bool>()] {
    if (!std::exchange(*isDone, true)) action();
  });
}

void EventReceiver::LinkToggle(Ui::ButtonController& button, VisibilityTarget target) {
  // Holds the button by reference, so the button must not move while it is linked.
  OnVisibility(target, [&button](bool isVisible) { button.SetToggle(isVisible); });
  OnClick(button, [&button, target] { SendVisibility(target, button.SwitchToggle()); });
}

}  // namespace Corvendale::Panels
