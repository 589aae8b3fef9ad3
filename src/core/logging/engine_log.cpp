#include "core/logging/engine_log.h"

#include <cstdio>
#include <string>

#include "core/logging/log_tap.h"

namespace Corvendale {

namespace {

std::string_view Label(EngineLogType type) {
  switch (type) {
    case EngineLogType::Log:
      return "";
    case EngineLogType::Warning:
      return "warning: ";
    default:
      return "error: ";
  }
}

}  // namespace

LogLevel LevelOf(EngineLogType type) {
  switch (type) {
    case EngineLogType::Log:
      return LogLevel::Information;
    case EngineLogType::Warning:
      return LogLevel::Warning;
    case EngineLogType::Exception:
      return LogLevel::Critical;
    default:
      return LogLevel::Error;
  }
}

void EngineLog::Write(const EngineLogMessage& message) {
  const std::string line = fmt::format("{}{}{}{}\n", Label(message.type), message.text,
                                       message.stackTrace.empty() ? "" : "\n", message.stackTrace);
  std::fwrite(line.data(), 1, line.size(), stderr);
  LogTap<EngineLogMessage>::Send(message);
}

void EngineLog::Exception(const std::exception_ptr& failure) {
  Write({EngineLogType::Exception, DescribeInFull(failure)});
}

}  // namespace Corvendale
