#pragma once

#include <functional>

#include "engine/widgets/widgets.h"
#include "services/events/button_events.h"

// Gives a widget's button its meaning. Each returns the button.
//
//   Ui::BindButton(Widgets::Tile(row, "Zoom In", Icon::ZoomIn), ButtonTarget::ZoomInBtn);
//   Ui::BindToggle(Widgets::Switch(panel, "North Up"), ButtonTarget::CompassNorthBtn);
//   Ui::OnPress(Widgets::Button(row, "Done"), [tool = Engine::Ref(tool)] { tool->Close(); });

namespace Corvendale::Ui {

// From now on, active or not, the button shows what the target's ButtonController publishes, and reports its clicks.
Engine::Button& BindButton(Engine::Button& button, ButtonTarget target);
// The same, and it lights up while the target is toggled on.
Engine::Button& BindToggle(Engine::Button& button, ButtonTarget target);
// Runs `action` at each click, after the click of a bound target is published.
Engine::Button& OnPress(Engine::Button& button, std::function<void()> action);

}  // namespace Corvendale::Ui
