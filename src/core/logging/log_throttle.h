#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/async/clock.h"
#include "core/logging/logger.h"

namespace Corvendale {

struct LogEntry;

// Keeps a line that repeats from flooding the log. Lines of one level, category and kind (their format, or else
// their text) are repeats; of each such kind the first few in a window of 10 s pass, and the rest are only counted.
// When the window has ended, its count comes out as one line of the same kind: the last line that passed, then
// "… and N more in the last 10 s". The windows that close are kept for the kinds to come, so that a line which comes
// back now and then, as a periodic report does, allocates nothing. Not thread-safe.
class LogThrottle {
 public:
  static constexpr int kPassed = 5;
  static constexpr Duration kWindow = 10s;
  // Kinds beyond this many at once pass unthrottled.
  static constexpr std::size_t kKinds = 1000;
  // Closed windows kept for reuse.
  static constexpr std::size_t kSpareWindows = 64;

  LogThrottle() { spare.reserve(kSpareWindows); }

  struct Summary {
    LogLevel level;
    std::string category;
    std::string message;  // escaped
  };

  // Whether to write the line. A window of its kind that has ended is closed first, and its count added to `ended`.
  bool Pass(const LogEntry& entry, UtcTime now, std::vector<Summary>& ended);
  // Closes the windows that have ended by `now`.
  void CloseEnded(UtcTime now, std::vector<Summary>& ended);

 private:
  struct Window {
    UtcTime start;
    LogLevel level;
    std::size_t categoryLength;
    int passed = 0;
    std::size_t counted = 0;
    std::string lastPassed;
  };
  struct TextHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>()(text); }
  };

  using Windows = std::unordered_map<std::string, Window, TextHash, std::equal_to<>>;

  static void Close(const std::string& kind, const Window& window, std::vector<Summary>& ended);
  Windows::iterator Open(std::string_view kind, const LogEntry& entry, UtcTime now);
  void Keep(Windows::node_type closed);

  Windows windows;
  std::vector<Windows::node_type> spare;
  fmt::memory_buffer key;
};

}  // namespace Corvendale
