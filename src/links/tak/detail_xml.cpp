/*
 * Parses the XML detail of a drone's event with Expat and checks the form of video URLs.
 * ParseCotDetail wraps the text in a root element and gives Expat a Reading, which the two element
 * handlers fill. Exceptions must not cross the C library, so OnElement stores them in `failure`
 * and ParseCotDetail throws them again after parsing. URLs are collected as they stand; checking
 * them with IsSafeRtspUrl is left to the caller.
 */
#include "links/tak/detail_xml.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdint>
#include <exception>
#include <memory>
#include <stdexcept>

#include <expat.h>
#include <fmt/format.h>

#include "core/tools/strings.h"

namespace Corvendale::Links {
namespace {

// The whole text must be the number: "85%", "+85", an empty text and a value out of the type's
// range all give nothing.
template <class Number>
std::optional<Number> ParseInteger(std::string_view text) {
  Number value{};
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size() ? std::optional(value) : std::nullopt;
}

bool ParseTruth(std::string_view text) {
  if (EqualsIgnoreCase(text, "true")) return true;
  if (EqualsIgnoreCase(text, "false")) return false;
  throw std::runtime_error("isFlying is not a truth value");
}

// If several vehicle elements carry an attribute, the last value stands, while URLs add up. Names
// must match in case.
void ReadAttribute(CotDetail& detail, std::string_view element, std::string_view name, std::string_view value) {
  if (element == "vehicle" && name == "isFlying") {
    detail.isFlying = ParseTruth(Trim(value));
  } else if (element == "vehicle" && name == "batteryRemainingCapacity") {
    detail.batteryPercent = ParseInteger<int>(Trim(value));
    if (!detail.batteryPercent) throw std::runtime_error("batteryRemainingCapacity is not an integer");
  } else if (element == "__video" && name == "url") {
    detail.videoUrls.emplace_back(value);
  }
}

struct Reading {
  XML_Parser parser = nullptr;
  CotDetail detail;
  std::exception_ptr failure;
  int depth = 0;  // the wrapping root counts
};

void OnElement(void* state, const XML_Char* element, const XML_Char** attributes) noexcept {
  auto& reading = *static_cast<Reading*>(state);
  // The root is level 1, so 32 nested elements reach 33 and pass; one more makes 34 and stops the
  // parser.
  if (++reading.depth > kDeepestCotDetail + 1) {
    reading.failure = std::make_exception_ptr(
        CotDetailTooDeep(fmt::format("The detail is nested deeper than {} elements", kDeepestCotDetail)));
    XML_StopParser(reading.parser, XML_FALSE);
    return;
  }
  try {
    for (; *attributes != nullptr; attributes += 2)
      ReadAttribute(reading.detail, element, attributes[0], attributes[1]);
  } catch (...) {
    // Parsing goes on after a bad attribute, and a later failure replaces this one.
    reading.failure = std::current_exception();
  }
}

void OnEndElement(void* state, const XML_Char* /*element*/) noexcept { --static_cast<Reading*>(state)->depth; }

bool HasOnly(std::string_view text, std::string_view punctuation) {
  return std::ranges::all_of(text, [&](char c) {
    // isalnum is undefined for most negative values, which a plain char may have; the limit of
    // 0x80 keeps out the locale's own letters.
    const auto code = static_cast<unsigned char>(c);
    return (code < 0x80 && std::isalnum(code) != 0) || punctuation.find(c) != std::string_view::npos;
  });
}

// [account@]host[:port], where the host is a name, an IPv4 address or an IPv6 address in brackets.
bool IsAuthority(std::string_view authority) {
  // Without an @, npos + 1 wraps to 0 and the whole text is the host. The account's characters are
  // checked only by IsSafeRtspUrl, as part of the whole URL.
  std::string_view host = authority.substr(authority.rfind('@') + 1);
  // In "[a::b]:554" the last colon starts the port; in "[a::b]" it belongs to the address, as the
  // closing bracket shows. An empty port, as in "cam:", is refused.
  if (const auto colon = host.rfind(':'); colon != std::string_view::npos && !host.ends_with(']')) {
    if (!ParseInteger<std::uint16_t>(host.substr(colon + 1))) return false;
    host = host.substr(0, colon);
  }
  if (host.size() > 2 && host.starts_with('[') && host.ends_with(']'))
    return HasOnly(host.substr(1, host.size() - 2), ":.");
  return !host.empty() && HasOnly(host, "-._");
}

}  // namespace

CotDetail ParseCotDetail(std::string_view xml) {
  // Inside an element no document type can be declared, and so no entity either.
  const std::string document = fmt::format("<root>{}</root>", xml);
  const std::unique_ptr<XML_ParserStruct, decltype(&XML_ParserFree)> parser(XML_ParserCreate("UTF-8"), XML_ParserFree);
  if (!parser) throw std::bad_alloc();
  Reading reading{.parser = parser.get()};
  XML_SetUserData(parser.get(), &reading);
  XML_SetElementHandler(parser.get(), OnElement, OnEndElement);
  if (XML_Parse(parser.get(), document.data(), static_cast<int>(document.size()), XML_TRUE) != XML_STATUS_OK) {
    // Stopping the parser also makes XML_Parse fail, so the stored failure is looked at first;
    // otherwise CotDetailTooDeep would be reported as plain malformed XML.
    if (reading.failure) std::rethrow_exception(reading.failure);
    throw std::runtime_error(fmt::format("Malformed detail: {}", XML_ErrorString(XML_GetErrorCode(parser.get()))));
  }
  if (reading.failure) std::rethrow_exception(reading.failure);
  return std::move(reading.detail);
}

bool IsSafeRtspUrl(std::string_view url) {
  constexpr std::string_view kSchemeEnd = "://";
  constexpr std::string_view kAllowedPunctuation = "-._~:/?#[]@$&()*+,;=%";  // that of URLs, less ' and !
  const auto schemeLength = url.find(kSchemeEnd);
  if (schemeLength == std::string_view::npos || !HasOnly(url, kAllowedPunctuation)) return false;
  const std::string scheme = ToLower(url.substr(0, schemeLength));
  const std::string_view rest = url.substr(schemeLength + kSchemeEnd.size());
  return (scheme == "rtsp" || scheme == "rtsps") && IsAuthority(rest.substr(0, rest.find_first_of("/?#")));
}

}  // namespace Corvendale::Links
