#include "core/tools/stat_info.h"

#include <algorithm>
#include <iterator>
#include <utility>

#include <fmt/format.h>

namespace Corvendale {
namespace {

double Milliseconds(StatInfo::Ticks ticks) { return std::chrono::duration<double, std::milli>(ticks).count(); }

}  // namespace

void StatInfo::Update(UtcTime now, Filter filter) {
  const auto interval = std::chrono::duration_cast<Ticks>(now - std::exchange(previous, now));
  if (filter != nullptr && !filter(interval)) return;
  const std::int64_t intervals = count++;
  if (intervals == 0) {
    start = now;
    return;
  }
  min = intervals == 1 ? interval : std::min(min, interval);
  max = intervals == 1 ? interval : std::max(max, interval);
  total += interval;
}

void StatInfo::ToString(UtcTime now, std::string& builder) const {
  if (count == 0) {
    builder += "No events";
    return;
  }
  const auto out = std::back_inserter(builder);
  const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(now - start);
  fmt::format_to(out, "{} events in {:.3f}s", count, ToSeconds(elapsed));
  if (count == 1) return;
  fmt::format_to(out, ", avg. every {:.4f}ms, max {:.4f}ms, min {:.4f}ms", Milliseconds(AvgTime()), Milliseconds(max),
                 Milliseconds(min));
}

}  // namespace Corvendale
