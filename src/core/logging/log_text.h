#pragma once

#include <string>
#include <string_view>

#include <fmt/format.h>

namespace Corvendale {

enum class LineFeeds { Escape, Keep };

// Appends `text` with its control characters written out ("\n", "\r", "\t", "\x1B", and "\u009B" for those encoded in
// UTF-8), so that text from outside can neither start a log line of its own nor steer a terminal. Backslashes stay as
// they are, so escaping twice changes nothing. Line feeds are kept only where the log made them itself.
void AppendEscaped(fmt::memory_buffer& out, std::string_view text, LineFeeds lineFeeds = LineFeeds::Escape);
std::string Escaped(std::string_view text, LineFeeds lineFeeds = LineFeeds::Escape);

}  // namespace Corvendale
