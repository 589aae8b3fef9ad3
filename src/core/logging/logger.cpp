#include "core/logging/logger.h"

namespace Corvendale {

std::string Describe(const std::exception_ptr& failure) {
  if (!failure) return {};
  try {
    std::rethrow_exception(failure);
  } catch (const std::exception& error) {
    return error.what();
  } catch (...) {
    return "Unknown failure";
  }
}

bool Logger::IsEnabled(LogLevel level) const { return level >= LogLevel::Information; }

void Logger::Write(LogLevel level, std::string_view message, const std::exception_ptr& failure) const {
  if (IsEnabled(level)) fmt::print(stderr, "[{}] {} {}\n", category, message, Describe(failure));
}

void Logger::Format(LogLevel level, const std::exception_ptr& failure, fmt::string_view format,
                    fmt::format_args args) const {
  if (IsEnabled(level)) Write(level, fmt::vformat(format, args), failure);
}

}  // namespace Corvendale
