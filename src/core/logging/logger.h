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
// The same with each failure's message escaped for a log line, so that its only line feeds are those between failures.
std::string DescribeInFullEscaped(const std::exception_ptr& failure);

namespace Detail {

// An argument of a log line whose text comes out with its control characters escaped (see AppendEscaped).
template <class T>
struct LogArgument {
  const T& value;
};

// Text, and whatever else is formatted as text, may come from outside; numbers may not.
template <class T>
decltype(auto) ForLog(const T& value) {
  if constexpr (std::is_arithmetic_v<T> && !std::is_same_v<T, char>) {
    return (value);
  } else {
    return LogArgument<T>{value};
  }
}

void AppendEscapedForLog(fmt::memory_buffer& out, std::string_view text);

}  // namespace Detail

// Writes the log lines of one category, usually a class's name. Usable from any thread and at any time, so a source
// file keeps one as a constant: `const Logger kLog("TelemetryService");`. Lines are rendered on the calling thread.
// The arguments of a format, and a message given whole, are written with their control characters escaped, so that
// text from outside cannot forge a line; only a format's own line feeds start new lines.
class Logger {
 public:
  explicit Logger(std::string category) : category(std::move(category)) {}

  bool IsEnabled(LogLevel level) const;
  void Write(LogLevel level, std::string_view message, const std::exception_ptr& failure = nullptr) const;

  template <class... Args>
  void Trace(fmt::format_string<Args...> format, Args&&... args) const {
    Format(LogLevel::Trace, nullptr, format, fmt::make_format_args(Detail::ForLog(args)...));
  }
  template <class... Args>
  void Debug(fmt::format_string<Args...> format, Args&&... args) const {
    Format(LogLevel::Debug, nullptr, format, fmt::make_format_args(Detail::ForLog(args)...));
  }
  template <class... Args>
  void Info(fmt::format_string<Args...> format, Args&&... args) const {
    Format(LogLevel::Information, nullptr, format, fmt::make_format_args(Detail::ForLog(args)...));
  }
  template <class... Args>
  void Warning(fmt::format_string<Args...> format, Args&&... args) const {
    Format(LogLevel::Warning, nullptr, format, fmt::make_format_args(Detail::ForLog(args)...));
  }
  template <class... Args>
  void Warning(const std::exception_ptr& failure, fmt::format_string<Args...> format, Args&&... args) const {
    Format(LogLevel::Warning, failure, format, fmt::make_format_args(Detail::ForLog(args)...));
  }
  template <class... Args>
  void Error(fmt::format_string<Args...> format, Args&&... args) const {
    Format(LogLevel::Error, nullptr, format, fmt::make_format_args(Detail::ForLog(args)...));
  }
  // In a catch block: `kLog.Error(std::current_exception(), "Event callback failed!");`
  template <class... Args>
  void Error(const std::exception_ptr& failure, fmt::format_string<Args...> format, Args&&... args) const {
    Format(LogLevel::Error, failure, format, fmt::make_format_args(Detail::ForLog(args)...));
  }
  template <class... Args>
  void Critical(fmt::format_string<Args...> format, Args&&... args) const {
    Format(LogLevel::Critical, nullptr, format, fmt::make_format_args(Detail::ForLog(args)...));
  }

 private:
  void Format(LogLevel level, const std::exception_ptr& failure, fmt::string_view format, fmt::format_args args) const;

  std::string category;
};

}  // namespace Corvendale

template <class T>
struct fmt::formatter<Corvendale::Detail::LogArgument<T>, char> {
  constexpr auto parse(fmt::format_parse_context& context) { return text.parse(context); }
  auto format(const Corvendale::Detail::LogArgument<T>& argument, fmt::format_context& context) const {
    fmt::memory_buffer formatted;
    fmt::format_context inner(fmt::appender(formatted), context.args(), context.locale());
    text.format(argument.value, inner);
    fmt::memory_buffer escaped;
    Corvendale::Detail::AppendEscapedForLog(escaped, {formatted.data(), formatted.size()});
    return std::copy(escaped.begin(), escaped.end(), context.out());
  }

  mutable fmt::formatter<T, char> text;
};
