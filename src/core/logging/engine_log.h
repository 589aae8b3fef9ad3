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
};

// The engine's own log, on standard error. It needs no set-up and takes messages from any thread.
class EngineLog {
 public:
  static void Write(const EngineLogMessage& message);

  static void Info(std::string_view text) { Write({EngineLogType::Log, text}); }
  static void Warning(std::string_view text) { Write({EngineLogType::Warning, text}); }
  static void Error(std::string_view text) { Write({EngineLogType::Error, text}); }
  static void Exception(const std::exception_ptr& failure);
};

}  // namespace Corvendale
