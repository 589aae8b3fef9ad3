#include "core/tools/number_format.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <iterator>
#include <optional>
#include <utility>

#include <fmt/format.h>

namespace Corvendale {
namespace {

constexpr int kPercentShift = 2;  // decimal places
constexpr std::size_t kMaxPrecision = 99;

std::optional<std::size_t> ParseIndex(std::string_view text) {
  std::size_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size() ? std::optional(value) : std::nullopt;
}

// A magnitude in decimal digits. Rounding those, not the binary value, takes 2.675 to 2.68 as a reader expects.
class Decimal {
 public:
  explicit Decimal(Number number) {
    if (number.value == 0) return;
    std::array<char, 32> buffer{};
    const char* end = fmt::format_to(buffer.data(), "{:.{}e}", std::abs(number.value), number.digits - 1);
    const char* next = buffer.data();
    for (; *next != 'e'; ++next) {
      if (*next != '.') digits[count++] = *next;
    }
    std::from_chars(next + (next[1] == '+' ? 2 : 1), end, wholeDigits);
    ++wholeDigits;
  }

  void ShiftAndRound(int shift, int decimals) {
    if (IsZero()) return;
    wholeDigits += shift;
    const int kept = wholeDigits + decimals;
    const bool up = kept >= 0 && kept < count && digits[kept] >= '5';
    count = std::clamp(kept, 0, count);
    while (count > 0 && digits[count - 1] == (up ? '9' : '0')) --count;
    if (up && count > 0) {
      ++digits[count - 1];
    } else if (up) {
      digits[count++] = '1';
      ++wholeDigits;
    }
    if (IsZero()) wholeDigits = 0;
  }

  bool IsZero() const { return count == 0; }
  int WholeDigits() const { return wholeDigits; }
  int Decimals() const { return count - wholeDigits; }
  // The digit worth 10 to the `power`.
  char Digit(int power) const {
    const int index = wholeDigits - 1 - power;
    return index >= 0 && index < count ? digits[index] : '0';
  }

 private:
  std::array<char, Number::kDoubleDigits> digits{};
  int count = 0;
  int wholeDigits = 0;  // negative below 0.1
};

// Calls `visit(character, isLiteral, offset)` for a pattern's characters, leaving out its quotes and backslashes.
template <class Visit>
void Scan(std::string_view pattern, Visit visit) {
  char quote = 0;
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    const char c = pattern[i];
    if (quote != 0 && c == quote) {
      quote = 0;
    } else if (quote != 0) {
      visit(c, true, i);
    } else if (c == '\'' || c == '"') {
      quote = c;
    } else if (c != '\\') {
      visit(c, false, i);
    } else if (++i < pattern.size()) {
      visit(pattern[i], true, i);
    }
  }
}

// For positive numbers, negative numbers and zero.
std::array<std::string_view, 3> SplitSections(std::string_view pattern) {
  std::array<std::string_view, 3> sections;
  std::size_t found = 0;
  std::size_t start = 0;
  const auto endAt = [&](std::size_t end) {
    if (found < sections.size()) sections[found++] = pattern.substr(start, end - start);
    start = end + 1;
  };
  Scan(pattern, [&](char c, bool isLiteral, std::size_t offset) {
    if (!isLiteral && c == ';') endAt(offset);
  });
  endAt(pattern.size());
  return sections;
}

// One section of a pattern.
class Section {
 public:
  explicit Section(std::string_view pattern) : pattern(pattern) {
    bool afterPoint = false;
    Scan(pattern, [&](char c, bool isLiteral, std::size_t) {
      if (isLiteral) return;
      if (c == '.') afterPoint = true;
      if (c == '%') shift += kPercentShift;
      if (c != '0' && c != '#') return;
      ++(afterPoint ? decimalPlaces : wholePlaces);
      if (afterPoint && c == '0') minDecimals = decimalPlaces;
      if (!afterPoint && (c == '0' || minWholeDigits > 0)) ++minWholeDigits;
    });
  }

  Decimal Round(Number number) const {
    Decimal decimal(number);
    decimal.ShiftAndRound(shift, decimalPlaces);
    return decimal;
  }

  void Append(std::string& text, const Decimal& decimal) const {
    const int lowestPower = -std::max(minDecimals, decimal.Decimals());
    int nextPower = std::max(minWholeDigits, decimal.WholeDigits()) - 1;
    const auto writeDownTo = [&](int power) {
      for (; nextPower >= std::max(power, lowestPower); --nextPower) text += decimal.Digit(nextPower);
    };
    int place = wholePlaces;
    bool afterPoint = false;
    Scan(pattern, [&](char c, bool isLiteral, std::size_t) {
      if (!isLiteral && (c == '0' || c == '#')) {
        writeDownTo(--place);
      } else if (isLiteral || c != '.') {
        text += c;
      } else if (!std::exchange(afterPoint, true)) {
        writeDownTo(0);
        if (lowestPower < 0) text += '.';
      }
    });
  }

 private:
  std::string_view pattern;
  int wholePlaces = 0;
  int minWholeDigits = 0;
  int decimalPlaces = 0;
  int minDecimals = 0;
  int shift = 0;
};

void AppendCustom(std::string& text, Number number, std::string_view pattern) {
  const auto [positive, negative, zero] = SplitSections(pattern);
  const bool hasOwnSign = number.value < 0 && !negative.empty();
  const Section section(hasOwnSign ? negative : positive);
  const Decimal decimal = section.Round(number);
  if (decimal.IsZero()) return Section(zero.empty() ? positive : zero).Append(text, decimal);
  if (number.value < 0 && !hasOwnSign) text += '-';
  section.Append(text, decimal);
}

// The custom pattern that "D2" or "F2" stands for; empty for any other.
std::string Expand(std::string_view pattern) {
  const std::optional<std::size_t> precision = ParseIndex(pattern.substr(1));
  if (!precision || *precision > kMaxPrecision) return {};
  if (pattern[0] == 'D') return std::string(std::max<std::size_t>(*precision, 1), '0');
  if (pattern[0] == 'F') return std::string("0.").append(*precision, '0');
  return {};
}

// Fills in the place that `format` begins with and gives its length; 0 if it is none.
std::size_t AppendPlace(std::string& text, std::string_view format, std::initializer_list<Number> numbers) {
  const std::size_t close = format.find('}');
  if (close == std::string_view::npos) return 0;
  const std::string_view place = format.substr(1, close - 1);
  const std::size_t colon = place.find(':');
  const std::optional<std::size_t> index = ParseIndex(place.substr(0, colon));
  if (!index || *index >= numbers.size()) return 0;
  AppendNumber(text, numbers.begin()[*index], colon == std::string_view::npos ? "" : place.substr(colon + 1));
  return close + 1;
}

}  // namespace

void AppendNumber(std::string& text, Number number, std::string_view pattern) {
  if (std::isnan(number.value)) {
    text += "NaN";
  } else if (std::isinf(number.value)) {
    text += number.value < 0 ? "-Infinity" : "Infinity";
  } else if (pattern.empty()) {
    fmt::format_to(std::back_inserter(text), "{:.{}G}", number.value == 0 ? 0.0 : number.value, number.digits);
  } else {
    const std::string expanded = Expand(pattern);
    AppendCustom(text, number, expanded.empty() ? pattern : expanded);
  }
}

std::string FormatNumber(Number number, std::string_view pattern) {
  std::string text;
  AppendNumber(text, number, pattern);
  return text;
}

void AppendNumbers(std::string& text, std::string_view format, std::initializer_list<Number> numbers) {
  while (!format.empty()) {
    const bool isDoubledBrace = format.starts_with("{{") || format.starts_with("}}");
    std::size_t used = format[0] == '{' && !isDoubledBrace ? AppendPlace(text, format, numbers) : 0;
    if (used == 0) {
      text += format[0];
      used = isDoubledBrace ? 2 : 1;
    }
    format.remove_prefix(used);
  }
}

std::string FormatNumbers(std::string_view format, std::initializer_list<Number> numbers) {
  std::string text;
  AppendNumbers(text, format, numbers);
  return text;
}

}  // namespace Corvendale
