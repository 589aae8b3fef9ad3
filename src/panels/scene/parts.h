#pragma once

#include "panels/event_receiver.h"
#include "services/events/view_events.h"
#include "ui/scene/buttons.h"
#include "ui/scene/stage.h"

// What the belt's panels are made of.

namespace Corvendale::Panels {

// On an object of its own that is always active.
template <class Manager>
Manager& AddManager(const Ui::Stage& stage, std::string name) {
  return stage.managers.AddChild(std::move(name)).Add<Manager>();
}

// A slim panel, centred in its column and shown while any of its tiles is; gives the row for its tiles.
Engine::Object& AddBar(Engine::Object& column, std::string name);
// A row whose buttons are equally wide.
Engine::Object& AddEvenRow(Engine::Object& parent);
// A row that starts with the name of what its buttons set.
Engine::Object& AddNamedRow(Engine::Object& parent, std::string_view name);
// A column that shows with one of the interface's switches, or with `flip` while that is off.
Engine::Object& AddShownWith(Engine::Object& parent, VisibilityTarget target, bool flip = false);
// Keeps the object inactive but from these viewpoints.
void ShowOnlyIn(Engine::Object& object, std::vector<TrackingMode> viewpoints);

// Bound to their target. They keep the first label as their name, whatever they show later.
Engine::Button& AddTile(Engine::Object& row, std::string_view label, Engine::Icon icon, ButtonTarget target);
Engine::Button& AddToggleTile(Engine::Object& row, std::string_view label, Engine::Icon icon, ButtonTarget target);
Engine::Button& AddToggle(Engine::Object& row, std::string_view label, ButtonTarget target,
                          Engine::Icon icon = Engine::Icon::None);

}  // namespace Corvendale::Panels
