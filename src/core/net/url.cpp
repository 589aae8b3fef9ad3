#include "core/net/url.h"

#include <algorithm>
#include <cctype>

#include <fmt/format.h>

namespace Corvendale {

namespace {

constexpr std::string_view kMask = "***";
constexpr std::string_view kSchemeEnd = "://";

// Removes and gives the front of `text`, up to the first of the `stops`.
std::string_view TakeUntil(std::string_view& text, std::string_view stops) {
  const std::string_view front = text.substr(0, text.find_first_of(stops));
  text.remove_prefix(front.size());
  return front;
}

// `address` is a URL without its scheme.
void AppendMasked(std::string& masked, std::string_view address) {
  const std::string_view location = TakeUntil(address, "?#");
  // The last one, as a password may hold an unescaped '@'; and only before the path, as in "/1/2/3@2x.png".
  const std::size_t accountEnd = location.substr(0, location.find('/')).rfind('@');
  if (accountEnd != std::string_view::npos) masked += kMask;
  masked += location.substr(accountEnd == std::string_view::npos ? 0 : accountEnd);

  while (!address.empty()) {
    masked += address.front();
    address.remove_prefix(1);
    const std::string_view pair = TakeUntil(address, "&#");
    const std::size_t nameEnd = pair.find('=');
    if (nameEnd != std::string_view::npos) masked += pair.substr(0, nameEnd + 1);
    masked += kMask;
  }
}

}  // namespace

std::string EscapeUrl(std::string_view text) {
  constexpr std::string_view kUnreserved = "-._~";
  constexpr unsigned char kAsciiEnd = 0x80;
  std::string escaped;
  for (const char letter : text) {
    const auto byte = static_cast<unsigned char>(letter);
    if ((byte < kAsciiEnd && std::isalnum(byte) != 0) || kUnreserved.find(letter) != std::string_view::npos) {
      escaped += letter;
    } else {
      escaped += fmt::format("%{:02X}", byte);
    }
  }
  return escaped;
}

std::string MaskUrlSecrets(std::string_view text) {
  std::string masked;
  for (std::size_t scheme = 0; (scheme = text.find(kSchemeEnd)) != std::string_view::npos;) {
    masked += text.substr(0, scheme + kSchemeEnd.size());
    text.remove_prefix(scheme + kSchemeEnd.size());
    AppendMasked(masked, TakeUntil(text, " \t\r\n\"<>"));
  }
  return masked += text;
}

}  // namespace Corvendale
