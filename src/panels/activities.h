#pragma once

#include <string_view>

// The activities' names, as shown, sent in ActivityLaunchedEvent and stored in the settings.

namespace Corvendale::Panels {

inline constexpr std::string_view kFlightActivity = "Flight";
inline constexpr std::string_view kTrainingActivity = "Training";
inline constexpr std::string_view kDemoActivity = "Demo";

}  // namespace Corvendale::Panels
