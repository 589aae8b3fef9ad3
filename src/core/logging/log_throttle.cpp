/*
 * Counts repeats in a map with one window per kind, and moves closed windows into `spare`, from
 * which Open takes them again. Pass closes an ended window just when another line of its kind
 * arrives, so CloseEnded must be called as well for the counts of kinds that fell silent to come
 * out.
 */
#include "core/logging/log_throttle.h"

#include <algorithm>

#include "core/logging/log_manager.h"
#include "core/logging/log_text.h"

namespace Corvendale {

namespace {

// A clock set back ends the window too.
bool HasEnded(UtcTime start, UtcTime now) { return now < start || now - start >= LogThrottle::kWindow; }

}  // namespace

bool LogThrottle::Pass(const LogEntry& entry, UtcTime now, std::vector<Summary>& ended) {
  key.clear();
  // The level takes one character and the category follows it, which is how Close cuts the
  // category out again. The view `kind` points into `key` and holds until the next Pass.
  fmt::format_to(fmt::appender(key), "{}{}\x1F{}", static_cast<char>('0' + static_cast<int>(entry.level)),
                 entry.category, entry.kind.empty() ? entry.message : entry.kind);
  const std::string_view kind(key.data(), key.size());
  auto found = windows.find(kind);
  if (found != windows.end() && HasEnded(found->second.start, now)) {
    Close(found->first, found->second, ended);
    // Extracting makes `found` invalid. Set to end(), it sends the line on to Open as the first of
    // a new window.
    Keep(windows.extract(found));
    found = windows.end();
  }
  if (found == windows.end()) {
    if (windows.size() >= kKinds) return true;
    found = Open(kind, entry, now);
  }
  Window& window = found->second;
  // Of eight equal lines in one window, five pass and three are counted, so the summary keeps the
  // fifth line's text and says "3 more".
  if (window.passed == kPassed) {
    ++window.counted;
    return false;
  }
  ++window.passed;
  if (window.passed == kPassed) {
    if (entry.escaped) {
      window.lastPassed.assign(entry.message);
    } else {
      window.lastPassed = Escaped(entry.message);
    }
  }
  return true;
}

void LogThrottle::CloseEnded(UtcTime now, std::vector<Summary>& ended) {
  for (auto at = windows.begin(); at != windows.end();) {
    // Taken first, because extracting invalidates the iterator `at`.
    const auto next = std::next(at);
    if (HasEnded(at->second.start, now)) {
      Close(at->first, at->second, ended);
      Keep(windows.extract(at));
    }
    at = next;
  }
}

// In a kept window whose text has room for the kind, if there is one.
LogThrottle::Windows::iterator LogThrottle::Open(std::string_view kind, const LogEntry& entry, UtcTime now) {
  if (spare.empty()) return windows.emplace(std::string(kind), Window{now, entry.level, entry.category.size()}).first;
  const auto roomy =
      std::ranges::find_if(spare, [&](const auto& node) { return node.key().capacity() >= kind.size(); });
  // Swapped to the back, where it can be popped without moving the others. If none is roomy, the
  // last one's text grows.
  if (roomy != spare.end()) std::swap(*roomy, spare.back());
  Windows::node_type node = std::move(spare.back());
  spare.pop_back();
  node.key().assign(kind);
  Window& window = node.mapped();
  window.start = now;
  window.level = entry.level;
  window.categoryLength = entry.category.size();
  window.passed = 0;
  window.counted = 0;
  window.lastPassed.clear();
  return windows.insert(std::move(node)).position;
}

void LogThrottle::Keep(Windows::node_type closed) {
  if (spare.size() < kSpareWindows) spare.push_back(std::move(closed));
}

void LogThrottle::Close(const std::string& kind, const Window& window, std::vector<Summary>& ended) {
  // A window that held nothing back needs no summary.
  if (window.counted == 0) return;
  ended.push_back({window.level, kind.substr(1, window.categoryLength),
                   fmt::format("{} … and {} more in the last 10 s", window.lastPassed, window.counted)});
}

}  // namespace Corvendale
