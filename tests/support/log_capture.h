#pragma once

#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "core/logging/engine_log.h"
#include "core/logging/log_manager.h"
#include "core/logging/log_tap.h"

namespace Corvendale::Testing {

// Collects what any thread logs while it exists, at every level. A line reads "[W] [Category] message", with the
// failure's message after ": " if there is one. The engine's log has the category "Engine".
//
//   LogCapture log;
//   EXPECT_TRUE(log.Contains("[E] [TelemetrySourceUdp] Failed to parse")) << log.Text();
class LogCapture {
 public:
  LogCapture();

  std::vector<std::string> Lines() const;
  // All lines, each ending with a line feed.
  std::string Text() const;
  // The number of lines that hold the text.
  int Count(std::string_view text) const;
  bool Contains(std::string_view text) const { return Count(text) > 0; }
  void Clear();

 private:
  void Add(const LogEntry& entry);

  mutable std::mutex mutex;
  std::vector<std::string> lines;  // guarded by mutex
  LogTap<LogEntry> loggers;
  LogTap<EngineLogMessage> engine;
};

// An entry as LogCapture writes it.
std::string LineOf(const LogEntry& entry);
// The same and a line feed at the end of `text`, which allocates nothing while `text` has room.
void AppendLineOf(std::string& text, const LogEntry& entry);

}  // namespace Corvendale::Testing
