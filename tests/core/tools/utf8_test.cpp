#include "core/tools/utf8.h"

#include <gtest/gtest.h>

#include "core/records/json.h"

namespace Corvendale {
namespace {

constexpr std::string_view kR = "\uFFFD";

// Each maximal ill-formed part is one replacement character.
TEST(Utf8, RepairsEachIllFormedPartToOneReplacement) {
  const std::string r(kR);
  const std::pair<std::string_view, std::string> cases[] = {
      // Stray continuation bytes, alone and in a row.
      {"a\x80z", "a" + r + "z"},
      {"\x80\xBF\x80", r + r + r},
      // Overlong forms: their lead can start nothing, or their second byte breaks the sequence off.
      {"\xC0\xAF", r + r},
      {"\xC1\xBF", r + r},
      {"\xE0\x80\xAF", r + r + r},
      {"\xE0\x9F\xBF", r + r + r},
      {"\xF0\x8F\xBF\xBF", r + r + r + r},
      // Surrogates, alone and as a pair.
      {"\xED\xA0\x80", r + r + r},
      {"\xED\xA0\x80\xED\xBF\xBF", r + r + r + r + r + r},
      // Beyond U+10FFFF, and bytes that start nothing.
      {"\xF4\x90\x80\x80", r + r + r + r},
      {"\xF5\x80", r + r},
      {"\xF8\x88\x80\x80\x80", r + r + r + r + r},
      {"a\xF5\xF6\xF7\xF8\xF9\xFA\xFB\xFC\xFD\xFE\xFFz", "a" + r + r + r + r + r + r + r + r + r + r + r + "z"},
      // Cut short at the end, and in the middle: the start of a sequence that breaks off is one part.
      {"a\xC3", "a" + r},
      {"a\xE2\x82", "a" + r},
      {"a\xF0\x9F\x9A", "a" + r},
      {"\xFF\xE2\x82", r + r},
      {"\xE2\x82z\xF0\x9F\x9A\xC3\xA4", r + "z" + r + "\u00E4"},
      {"\xE2\x82\xE2\x82\xAC", r + "\u20AC"},
      {"\xF4\x8F\xBF", r},
  };
  for (const auto& [bytes, expected] : cases) {
    std::string text(bytes);
    EXPECT_TRUE(RepairUtf8(text)) << testing::PrintToString(bytes);
    EXPECT_EQ(text, expected) << testing::PrintToString(bytes);
    // JSON written from the same text repairs it the same way.
    EXPECT_EQ(CompactJson(Json(std::string(bytes))), "\"" + expected + "\"") << testing::PrintToString(bytes);
  }
}

TEST(Utf8, KeepsWellFormedTextAtTheEdgesOfEachRange) {
  for (const std::string_view text :
       {"", "a\x7F", "\xC2\x80\xDF\xBF", "\xE0\xA0\x80\xED\x9F\xBF\xEE\x80\x80\xEF\xBF\xBF",
        "\xF0\x90\x80\x80\xF4\x8F\xBF\xBF", "\uFFFD"}) {
    std::string copy(text);
    EXPECT_FALSE(RepairUtf8(copy));
    EXPECT_EQ(copy, text);
    EXPECT_EQ(WellFormedUtf8Length(text), text.size());
  }
}

TEST(Utf8, ReadsCharactersAndTheBytesOfEachIllFormedPart) {
  struct Case {
    std::string_view bytes;
    char32_t code;
    std::size_t length;
  };
  const Case cases[] = {{"A", U'A', 1},
                        {"\xC3\xA4z", U'\u00E4', 2},
                        {"\xE2\x82\xAC", U'\u20AC', 3},
                        {"\xF4\x8F\xBF\xBF", U'\U0010FFFF', 4},
                        {"\xE2\x82z", kReplacementCharacter, 2},
                        {"\xF0\x9F\x9Az", kReplacementCharacter, 3},
                        {"\xED\xA0\x80", kReplacementCharacter, 1},
                        {"\xFF\x80", kReplacementCharacter, 1}};
  for (const Case& c : cases) {
    const Utf8Character character = ReadUtf8(c.bytes);
    EXPECT_EQ(character.code, c.code) << testing::PrintToString(c.bytes);
    EXPECT_EQ(character.length, c.length) << testing::PrintToString(c.bytes);
    EXPECT_EQ(character.wellFormed, c.code != kReplacementCharacter);
  }
}

}  // namespace
}  // namespace Corvendale
