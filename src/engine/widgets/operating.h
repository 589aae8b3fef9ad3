#pragma once

#include <string>
#include <string_view>

#include "engine/input/simulator.h"
#include "engine/widgets/controls.h"

// The simulated user at the controls, by way of the same hand and ray as a real one. The tasks wait for up to
// kPatienceSeconds of frame time for what they need, then throw std::runtime_error with the reason.

namespace Corvendale::Engine {

inline constexpr float kPatienceSeconds = 15;

// The shown, selectable control with this label, else with this object name; of several, the nearest to where the
// head looks. Null if there is none.
Control* FindControl(std::string_view label);

// Looks at the control, aims at it and pinches.
Task<> Click(Simulator& user, std::string label);
// Clicks the keys of the open keyboard, with Shift and the symbols page as needed.
Task<> Type(Simulator& user, std::string text);

}  // namespace Corvendale::Engine
