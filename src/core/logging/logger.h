#pragma once

#include <exception>
#include <string>
#include <string_view>

#include <fmt/format.h>

#include "core/records/enum.h"

namespace Corvendale {

ORVANE_ENUM(LogLevel, Trace, Debug, Information, Warning, Error, Critical, None);

// A failure's message, for a log line or a status text.
std::string Describe(const std::exception_ptr& failure);
// The failure's type and message, and those of the failures nested in it.
std::string DescribeInFull(const std::exception_ptr& failure);

// Writes the log lines of one category, usually a class's name. Usable from any thread and at any time, so a source
// file keeps one as a constant: `const Logger kLog("TelemetryService");`. Lines are rendered on the calling thread.
class Logger {
 public:
  explicit Logger(std::string category) : category(std::move(category)) {}

  bool IsEnabled(LogLevel level) const;
  void Write(LogLevel level, std::string_view message, const std::exception_ptr& failure = nullptr) const;

  template <class... Args>
  void Trace(fmt::format_string<Args...> format, Args&&... args) const {
    Format(LogLevel::Trace, nullptr, format, fmt::make_format_args(args...));
  }
  template <class... Args>
  void Debug(fmt::format_string<Args...> format, Args&&... args) const {
    Format(LogLevel::Debug, nullptr, format, fmt::make_format_args(args...));
  }
  template <class... Args>
  void Info(fmt::format_string<Args...> format, Args&&... args) const {
    Format(LogLevel::Information, nullptr, format, fmt::make_format_args(args...));
  }
  template <class... Args>
  void Warning(fmt::format_string<Args...> format, Args&&... args) const {
    Format(LogLevel::Warning, nullptr, format, fmt::make_format_args(args...));
  }
  template <class... Args>
  void Warning(const std::exception_ptr& failure, fmt::format_string<Args...> format, Args&&... args) const {
    Format(LogLevel::Warning, failure, format, fmt::make_format_args(args...));
  }
  template <class... Args>
  void Error(fmt::format_string<Args...> format, Args&&... args) const {
    Format(LogLevel::Error, nullptr, format, fmt::make_format_args(args...));
  }
  // In a catch block: `kLog.Error(std::current_exception(), "Event callback failed!");`
  template <class... Args>
  void Error(const std::exception_ptr& failure, fmt::format_string<Args...> format, Args&&... args) const {
    Format(LogLevel::Error, failure, format, fmt::make_format_args(args...));
  }
  template <class... Args>
  void Critical(fmt::format_string<Args...> format, Args&&... args) const {
    Format(LogLevel::Critical, nullptr, format, fmt::make_format_args(args...));
  }

 private:
  void Format(LogLevel level, const std::exception_ptr& failure, fmt::string_view format, fmt::format_args args) const;

  std::string category;
};

}  // namespace Corvendale
