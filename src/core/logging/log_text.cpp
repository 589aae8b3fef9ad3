#include "core/logging/log_text.h"

#include <algorithm>

namespace Corvendale {

namespace {

constexpr unsigned char kDelete = 0x7F;
constexpr unsigned char kUtf8C1Lead = 0xC2;  // U+0080 to U+00BF; 0x80 to 0x9F of them are controls
constexpr unsigned char kC1End = 0xA0;

bool IsControl(unsigned char byte) { return byte < ' ' || byte == kDelete; }

// The length of the control character at the start of `rest`, or 0.
std::size_t ControlAt(std::string_view rest) {
  const auto first = static_cast<unsigned char>(rest[0]);
  if (IsControl(first)) return 1;
  if (first == kUtf8C1Lead && rest.size() > 1 && static_cast<unsigned char>(rest[1]) < kC1End &&
      static_cast<unsigned char>(rest[1]) >= 0x80) {
    return 2;
  }
  return 0;
}

void AppendControl(fmt::memory_buffer& out, std::string_view control) {
  const auto first = static_cast<unsigned char>(control[0]);
  if (control.size() == 2) {
    fmt::format_to(fmt::appender(out), "\\u{:04X}", static_cast<unsigned char>(control[1]));
  } else if (first == '\n') {
    out.append(std::string_view("\\n"));
  } else if (first == '\r') {
    out.append(std::string_view("\\r"));
  } else if (first == '\t') {
    out.append(std::string_view("\\t"));
  } else {
    fmt::format_to(fmt::appender(out), "\\x{:02X}", first);
  }
}

}  // namespace

void AppendEscaped(fmt::memory_buffer& out, std::string_view text, LineFeeds lineFeeds) {
  const bool keepLineFeeds = lineFeeds == LineFeeds::Keep;
  const auto special = [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return IsControl(byte) || byte == kUtf8C1Lead;
  };
  while (!text.empty()) {
    const auto plain = static_cast<std::size_t>(std::ranges::find_if(text, special) - text.begin());
    out.append(text.substr(0, plain));
    text.remove_prefix(plain);
    if (text.empty()) break;
    const std::size_t length = ControlAt(text);
    if (length == 0) {
      out.push_back(text[0]);
      text.remove_prefix(1);
    } else {
      if (keepLineFeeds && text[0] == '\n') {
        out.push_back('\n');
      } else {
        AppendControl(out, text.substr(0, length));
      }
      text.remove_prefix(length);
    }
  }
}

std::string Escaped(std::string_view text, LineFeeds lineFeeds) {
  fmt::memory_buffer out;
  AppendEscaped(out, text, lineFeeds);
  return fmt::to_string(out);
}

}  // namespace Corvendale
