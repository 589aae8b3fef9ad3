#pragma once

#include <concepts>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

// Numbers as a pilot reads them. Unlike fmt, halves round away from zero and there is never a "-0".
//
// A pattern is "D2" (at least two digits), "F2" (two decimals), empty (the text form of records), or made of:
//   0        a digit
//   #        a digit unless it is a leading or trailing zero
//   .        the decimal point, if a decimal follows
//   %        itself, and the number times 100
//   \c 'c'   literal text, as is any other character
//   ;        begins the pattern for negative numbers, which then get no sign; a second one, that for zero
//
// FormatNumber(12.34, "0.0m") is "12.3m", and FormatNumber(0.5, "0.##") is "0.5".

namespace Corvendale {

// A number of any type, with as many significant digits as its type can vouch for.
struct Number {
  static constexpr int kFloatDigits = 7;
  static constexpr int kDoubleDigits = 15;

  Number(float value) : value(value), digits(kFloatDigits) {}
  Number(double value) : value(value), digits(kDoubleDigits) {}
  Number(std::integral auto value) : Number(static_cast<double>(value)) {}

  double value;
  int digits;
};

// Allocates nothing if `text` has room.
void AppendNumber(std::string& text, Number number, std::string_view pattern = {});
std::string FormatNumber(Number number, std::string_view pattern);

// Fills in the places of a text such as "{0:00}:{1:00} min". "{{" and "}}" stand for braces, and a place that is
// malformed or names no number stays as it is.
void AppendNumbers(std::string& text, std::string_view format, std::initializer_list<Number> numbers);
std::string FormatNumbers(std::string_view format, std::initializer_list<Number> numbers);

}  // namespace Corvendale
