/*
 * Masks the values of the listed properties wherever they stand in a text, then hands the result
 * on to the URL masking, so one call covers both forms.
 */
#include "video/gstreamer/secrets.h"

#include <algorithm>

#include "core/net/url.h"

namespace Corvendale::Video {

namespace {

constexpr std::string_view kSecretProperties[] = {"peer-secret", "group-secret", "user-pw", "proxy-pw"};
constexpr std::string_view kMask = "***";
constexpr const char* kBlanks = " \t\r\n";

// Where the value that starts at `start` ends, its quotes included.
std::size_t EndOfValue(const std::string& text, std::size_t start) {
  const char quote = text[start];
  if (quote != '"' && quote != '\'') return std::min(text.find_first_of(kBlanks, start), text.size());
  // A backslash takes the next character with it, so "a\"b" ends at its third quote. One at the
  // very end of the text carries `end` past it, which the min below catches.
  std::size_t end = start + 1;
  while (end < text.size() && text[end] != quote) end += text[end] == '\\' ? 2 : 1;
  return std::min(end + 1, text.size());
}

void MaskProperty(std::string& text, std::string_view name) {
  for (std::size_t at = 0; (at = text.find(name, at)) != std::string::npos;) {
    at = text.find_first_not_of(kBlanks, at + name.size());
    if (at == std::string::npos || text[at] != '=') continue;
    at = text.find_first_not_of(kBlanks, at + 1);
    // The search goes on from the mask, so a match is not found twice.
    if (at != std::string::npos) text.replace(at, EndOfValue(text, at) - at, kMask);
  }
}

}  // namespace

std::string MaskSecrets(std::string_view text) {
  std::string masked(text);
  for (const std::string_view name : kSecretProperties) MaskProperty(masked, name);
  return MaskUrlSecrets(masked);
}

}  // namespace Corvendale::Video
