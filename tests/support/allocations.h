#pragma once

#include <cstdint>

namespace Corvendale::Testing {

// How often the calling thread has called operator new. Take it before and after the code that should allocate
// nothing.
std::uint64_t AllocationCount();

}  // namespace Corvendale::Testing
