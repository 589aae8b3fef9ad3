#include "core/logging/log_throttle.h"

#include "core/logging/log_manager.h"
#include "core/logging/log_text.h"

namespace Corvendale {

namespace {

// A clock set back ends the window too.
bool HasEnded(UtcTime start, UtcTime now) { return now < start || now - start >= LogThrottle::kWindow; }

}  // namespace

bool LogThrottle::Pass(const LogEntry& entry, UtcTime now, std::vector<Summary>& ended) {
  key.clear();
  fmt::format_to(fmt::appender(key), "{}{}\x1F{}", static_cast<char>('0' + static_cast<int>(entry.level)),
                 entry.category, entry.kind.empty() ? entry.message : entry.kind);
  const std::string_view kind(key.data(), key.size());
  auto found = windows.find(kind);
  if (found != windows.end() && HasEnded(found->second.start, now)) {
    Close(found->first, found->second, ended);
    windows.erase(found);
    found = windows.end();
  }
  if (found == windows.end()) {
    if (windows.size() >= kKinds) return true;
    found = windows.emplace(std::string(kind), Window{now, entry.level, entry.category.size()}).first;
  }
  Window& window = found->second;
  if (window.passed == kPassed) {
    ++window.counted;
    return false;
  }
  ++window.passed;
  if (window.passed == kPassed) window.lastPassed = entry.escaped ? std::string(entry.message) : Escaped(entry.message);
  return true;
}

void LogThrottle::CloseEnded(UtcTime now, std::vector<Summary>& ended) {
  std::erase_if(windows, [&](const auto& kindAndWindow) {
    const auto& [kind, window] = kindAndWindow;
    if (!HasEnded(window.start, now)) return false;
    Close(kind, window, ended);
    return true;
  });
}

void LogThrottle::Close(const std::string& kind, const Window& window, std::vector<Summary>& ended) {
  if (window.counted == 0) return;
  ended.push_back({window.level, kind.substr(1, window.categoryLength),
                   fmt::format("{} … and {} more in the last 10 s", window.lastPassed, window.counted)});
}

}  // namespace Corvendale
