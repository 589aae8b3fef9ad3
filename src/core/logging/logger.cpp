#include "core/logging/logger.h"

#include <typeinfo>

#include "core/logging/log_manager.h"
#include "core/logging/log_text.h"
#include "core/tools/type_name.h"

namespace Corvendale {

namespace {

constexpr const char* kUnknownFailure = "Unknown failure";

template <class Message>
std::string DescribeNested(const std::exception_ptr& failure, const Message& message) {
  if (!failure) return {};
  try {
    std::rethrow_exception(failure);
  } catch (const std::exception& error) {
    std::string text = fmt::format("{}: {}", FullTypeName(typeid(error)), message(error.what()));
    const auto* outer = dynamic_cast<const std::nested_exception*>(&error);
    if (outer != nullptr && outer->nested_ptr()) {
      text += fmt::format("\n ---> {}\n   --- End of inner exception stack trace ---",
                          DescribeNested(outer->nested_ptr(), message));
    }
    return text;
  } catch (...) {
    return kUnknownFailure;
  }
}

}  // namespace

std::string Describe(const std::exception_ptr& failure) {
  if (!failure) return {};
  try {
    std::rethrow_exception(failure);
  } catch (const std::exception& error) {
    return error.what();
  } catch (...) {
    return kUnknownFailure;
  }
}

std::string DescribeInFull(const std::exception_ptr& failure) {
  return DescribeNested(failure, [](std::string_view text) { return text; });
}

std::string DescribeInFullEscaped(const std::exception_ptr& failure) {
  return DescribeNested(failure, [](std::string_view text) { return Escaped(text); });
}

void Detail::AppendEscapedForLog(fmt::memory_buffer& out, std::string_view text) { AppendEscaped(out, text); }

bool Logger::IsEnabled(LogLevel level) const { return LogManager::IsEnabled(level); }

void Logger::Write(LogLevel level, std::string_view message, const std::exception_ptr& failure) const {
  if (IsEnabled(level)) LogManager::Write({level, category, message, failure});
}

namespace {

// A format with no text of its own outside its fields, such as "{}", passes on lines of any kind: their text is their
// kind.
std::string_view KindOf(std::string_view format) {
  int depth = 0;
  for (const char c : format) {
    if (c == '{')
      ++depth;
    else if (c == '}')
      --depth;
    else if (depth == 0 && c != ' ')
      return format;
  }
  return {};
}

}  // namespace

void Logger::Format(LogLevel level, const std::exception_ptr& failure, fmt::string_view format,
                    fmt::format_args args) const {
  if (!IsEnabled(level)) return;
  fmt::memory_buffer message;
  fmt::vformat_to(fmt::appender(message), format, args);
  LogManager::Write({.level = level,
                     .category = category,
                     .message = {message.data(), message.size()},
                     .failure = failure,
                     .kind = KindOf({format.data(), format.size()}),
                     .escaped = true});
}

}  // namespace Corvendale

#ifdef __SANITIZE_ADDRESS__
// What other libraries lose: two when a window opens, GLib as its table of names grows (its stacks end at g_malloc),
// and the tests' H.265 encoder. A program can have only one such list, and every program links this file.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libdbus-1.so\nleak:swrast_dri.so\nleak:^g_malloc$\nleak:libx265.so\n";
}

// The sanitizer guesses where a loaded library's thread-local block begins and ends from the 16 bytes before it, a
// header that current C libraries no longer write. Where the block happens to start 16 bytes into a page, the guess
// reads the allocator's own bookkeeping instead, and the leak check at exit then scans from a made-up address and
// crashes. Without the guess, those blocks are still found through the thread's own table of them, like any other
// allocation.
extern "C" const char* __asan_default_options() { return "intercept_tls_get_addr=0"; }
#endif
