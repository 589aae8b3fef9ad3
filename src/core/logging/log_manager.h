#pragma once

#include <exception>
#include <filesystem>
#include <string>
#include <string_view>

#include "core/logging/logger.h"

namespace Corvendale {

struct LogSetting;

// One log call. Valid during the call of a LogTap.
struct LogEntry {
  LogLevel level = LogLevel::Information;
  std::string_view category;
  std::string_view message;
  std::exception_ptr failure;
  // Lines of one level, category and kind are repeats of each other. A formatted line's kind is its format; that of a
  // message given whole is empty, and the message is its kind.
  std::string_view kind;
  // Whether the message's control characters are its own, any from outside being escaped already. Else they are all
  // escaped as the line is written.
  bool escaped = false;
};

// Decides where the lines of every Logger go: into the rolling files and, if asked, to the engine's log. A line that
// comes before the first SetUp makes a set-up from the build preset.
class LogManager {
 public:
  // Replaces the current set-up. If both forwarding switches are on, it turns off the sending one in `setting`.
  static void SetUp(LogSetting& setting);
  // Returns when every queued line is in the file. Loggers are silent from then until the next SetUp.
  static void Dispose();

  static Logger GetLogger(std::string categoryName) { return Logger(std::move(categoryName)); }
  static std::filesystem::path DefaultLogFolder();
  static std::string_view LogLevelShort(LogLevel level);

 private:
  friend class Logger;
  static bool IsEnabled(LogLevel level);
  static void Write(const LogEntry& entry);
};

}  // namespace Corvendale
