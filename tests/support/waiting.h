#pragma once

#include <functional>

#include "core/async/clock.h"

namespace Corvendale::Testing {

// Pumps the dispatcher until the condition holds; false if it did not within `limit` of real time.
[[nodiscard]] bool PumpUntil(const std::function<bool()>& condition, Duration limit = 20s);

// Advances the clock by `total`, pumping the dispatcher after every `step`.
void PumpFor(SteppedClock& clock, Duration total, Duration step = 10ms);

}  // namespace Corvendale::Testing
