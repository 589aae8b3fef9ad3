/*
 * Parses and prints JSON text and supplies the non-template helpers that the header's ToJson and
 * FromJson templates call. Malformed text and values of the wrong kind leave as JsonError, which
 * carries a byte offset or a member's name. Quoted numbers, map keys and floats being shortened
 * all go through NumberFromText.
 */
#include "core/records/json.h"

#include <charconv>

#include "core/tools/strings.h"

namespace Corvendale {

namespace {

constexpr int kMaxDepth = 64;
constexpr int kIndentWidth = 2;
constexpr int kNoIndent = -1;

std::string Dump(const Json& json, int indent) { return json.dump(indent, ' ', false, Json::error_handler_t::replace); }

template <class T>
T NumberFromText(std::string_view text, std::string_view name) {
  T number{};
  const auto [end, failure] = std::from_chars(text.data(), text.data() + text.size(), number);
  // from_chars stops at the first character it can't use, so without the end check "12abc" would
  // read as 12.
  Detail::RequireJson(failure == std::errc() && end == text.data() + text.size(), name);
  return number;
}

}  // namespace

Json ParseJson(std::string_view text) {
  const auto limitDepth = [](int depth, Json::parse_event_t /*event*/, const Json& /*parsed*/) {
    // JsonError is not a Json::exception, so it passes both handlers below unchanged.
    if (depth > kMaxDepth) throw JsonError("JSON is nested too deeply");
    return true;
  };
  try {
    return Json::parse(text, limitDepth, true, /*ignore_comments=*/true);
  } catch (const Json::parse_error& error) {
    // parse_error derives from Json::exception, so this handler must come first or the byte offset
    // would be lost.
    throw JsonError(fmt::format("Invalid JSON at byte {}", error.byte));
  } catch (const Json::exception&) {
    throw JsonError("Invalid JSON number");
  }
}

std::string CompactJson(const Json& json) { return Dump(json, kNoIndent); }
std::string IndentedJson(const Json& json) { return Dump(json, kIndentWidth); }

const Json* Detail::FindMember(const Json& object, std::string_view name) {
  // The first match in document order wins if names differ only in case. get_ref throws unless
  // `object` is an object, so callers check that first.
  for (const auto& [key, member] : object.get_ref<const Json::object_t&>()) {
    if (EqualsIgnoreCase(key, name)) return &member;
  }
  return nullptr;
}

void Detail::RequireJson(bool fits, std::string_view name) {
  if (!fits) throw JsonError(fmt::format("Unexpected JSON value for {}", name));
}

// JSON has no such numbers, and a null in their place would not read back.
Json Detail::NumberToJson(double value) {
  // NumberFromJson can read these strings back, since from_chars accepts "NaN" and "-Infinity".
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
  return value;
}

// By way of its shortest text, so that 0.05f is not written as 0.05000000074505806.
Json Detail::NumberToJson(float value) { return NumberToJson(NumberFromText<double>(fmt::format("{}", value), "")); }

double Detail::NumberFromJson(const Json& json, std::string_view name) {
  if (json.is_string()) return NumberFromText<double>(json.get_ref<const std::string&>(), name);
  RequireJson(json.is_number(), name);
  return json.get<double>();
}

// The whole key must be a decimal int: "-7" gives -7, while "+7", "7.0" and the empty key throw.
int Detail::KeyFromJson(std::string_view key, std::string_view name) { return NumberFromText<int>(key, name); }

}  // namespace Corvendale
