#include "engine/render/line_points.h"

#include <atomic>

namespace Corvendale::Engine {

std::uint64_t LinePoints::NextVersion() {
  // Lines may be made on any thread.
  static std::atomic<std::uint64_t> last;
  return last.fetch_add(1, std::memory_order_relaxed) + 1;
}

}  // namespace Corvendale::Engine
