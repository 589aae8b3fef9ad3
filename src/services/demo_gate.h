#pragma once

#include <string_view>

#include "services/events/application_events.h"
#include "services/events/demo_events.h"
#include "services/services.h"

namespace Corvendale {

inline constexpr std::string_view kFlightActivityName = "Flight";

// The filter for whatever starts or offers the demo. The video feed falls back to DemoOnStop when a link drops, and in
// a real flight no demo drone may ever take the place of the lost one.
inline bool AppliesToActivity(const DemoModeControlEvent& event) {
  return !event.IsDemomode() ||
         Services::CurrentEventValue<ActivityLaunchedEvent>().ActivityName != kFlightActivityName;
}

}  // namespace Corvendale
