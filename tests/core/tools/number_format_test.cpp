/*
 * Compares formatted numbers with tables of expected texts, first for one number and one pattern,
 * then for texts with numbered places.
 */
#include "core/tools/number_format.h"

#include <cmath>

#include <gtest/gtest.h>

namespace Corvendale {
namespace {

// Halves round away from zero, so -2.5 gives -3, and -0.04 loses its sign on becoming 0.0.
// Semicolons part the sections for positive, negative and zero; an empty negative section falls
// back to the first. 0.2 rounds to 0 and so takes the zero section.
TEST(NumberFormat, FollowsThePattern) {
  const struct {
    Number number;
    std::string_view pattern;
    std::string_view text;
  } cases[] = {
      {7, "D2", "07"},
      {-7, "D3", "-007"},
      {2026, "D2", "2026"},
      {1.005, "F2", "1.01"},
      {2.5, "F0", "3"},
      {0.5, "0.##", "0.5"},
      {1, "0.##", "1"},
      {0.333F, "0.##", "0.33"},
      {0.5, "0", "1"},
      {-2.5, "0", "-3"},
      {-0.04, "0.0", "0.0"},
      {0.004, "0.0", "0.0"},
      {0.05, "0.0", "0.1"},
      {99.96, "0.0m", "100.0m"},
      {0.15F, "0.0", "0.2"},
      {1200, "0.##", "1200"},
      {0.25, "#.0#", ".25"},
      {12.5, ".0", "12.5"},
      {0.256, "0 %", "26 %"},
      {1e20, "0", "100000000000000000000"},
      {0, "#0;''", "0"},
      {12, "#0;''", "12"},
      {-1, "#0;''", ""},
      {-5, "0;(0)", "(5)"},
      {-5, "0;;'-'", "-5"},
      {0.2, "0;;'0;0'", "0;0"},
      {NAN, "0.0m", "NaN"},
      {3, "0'open\\", "3open\\"},
      {60.1234565, "0.000000", "60.123457"},
      {12.34F, R"(0<size=8\0\%>.0</size>)", "12<size=80%>.3</size>"},
  };
  for (const auto& [number, pattern, text] : cases) {
    EXPECT_EQ(FormatNumber(number, pattern), text) << number.value << " as " << pattern;
  }
}

TEST(NumberFormat, FillsThePlacesOfAText) {
  // The hours bring their own colon, and their quoted empty zero section drops both.
  constexpr std::string_view kFlightTime = R"({0:##\:;;''}{1:00}:{2:00})";
  EXPECT_EQ(FormatNumbers(kFlightTime, {1, 2, 5}), "1:02:05");
  EXPECT_EQ(FormatNumbers(kFlightTime, {0, 2, 5}), "02:05");
  EXPECT_EQ(FormatNumbers("{{{1}}} {0:0} %", {49.5F, 0.1}), "{0.1} 50 %");
  // Places without a matching argument or a proper form stay as written.
  EXPECT_EQ(FormatNumbers("{1} {} {x} } {0", {1}), "{1} {} {x} } {0");
}

}  // namespace
}  // namespace Corvendale
