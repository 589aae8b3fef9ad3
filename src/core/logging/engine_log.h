#pragma once

#include <exception>
#include <string_view>

#include "core/logging/logger.h"

namespace Corvendale {

enum class EngineLogType { Error, Assert, Warning, Log, Exception };

LogLevel LevelOf(EngineLogType type);

// Valid during the call of a LogTap.
struct EngineLogMessage {
  EngineLogType type = EngineLogType::Log;
  std::string_view text;
  std::string_view stackTrace;
  // The text's line feeds are the log's own, and what it holds from outside is escaped already: a failure's
  // description, or a line that the system's log sends on.
  bool escaped = false;
};

// The engine's own log, on standard error. It needs no set-up and takes messages from any thread. A thread of its own
// writes them, so no caller waits for a reader of standard error; lines that find its queue full are dropped and
// counted. The thread ends with the program, after writing what it can of the queue.
class EngineLog {
 public:
  static constexpr std::size_t kQueueBytes = 256 * 1024;

  // A message without a stack trace of its own gets the current one if it is an error, an assertion or an exception,
  // and the program has asked for them. Warnings and plain messages never carry one.
  static void Write(const EngineLogMessage& message);
  // Off until a program turns it on, so that tests of the log read lines of their own making. Any thread.
  static void SetStackTraces(bool onErrors);

  static void Info(std::string_view text) { Write({EngineLogType::Log, text}); }
  static void Warning(std::string_view text) { Write({EngineLogType::Warning, text}); }
  static void Error(std::string_view text) { Write({EngineLogType::Error, text}); }
  static void Exception(const std::exception_ptr& failure);
};

}  // namespace Corvendale
