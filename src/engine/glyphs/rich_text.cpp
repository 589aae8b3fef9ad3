/*
 * Turns tagged UTF-8 into a flat list of characters that each carry their whole style, so the
 * layout needs no knowledge of tags. The parser keeps one current style: opening tags change it,
 * closing tags bring back an earlier value, and each stored character gets a copy. Brackets that
 * hold no valid tag stay as text. Stripping runs the same parser and writes the characters back as
 * UTF-8; escaping rewrites opening brackets so that the parser returns them as plain characters.
 */
#include "engine/glyphs/rich_text.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>

#include "core/tools/utf8.h"

namespace Corvendale::Engine {
namespace {

// In bytes, both brackets included. It bounds the search for the closing bracket, so a text full
// of lone opening brackets is not scanned to its end for each one.
constexpr std::size_t kLongestTag = 64;
constexpr float kLargestScale = 10;

struct NamedColor {
  std::string_view name;
  std::uint32_t rgba;
};

// Lightened where the pure colour would be hard to read on a dark panel.
constexpr std::array<NamedColor, 9> kNamedColors = {{{"red", 0xFF5449FF},
                                                     {"orange", 0xFFB020FF},
                                                     {"yellow", 0xFFE14DFF},
                                                     {"green", 0x4CD97BFF},
                                                     {"blue", 0x5AA9FFFF},
                                                     {"purple", 0xC58AFFFF},
                                                     {"grey", 0xA0A8B0FF},
                                                     {"white", 0xFFFFFFFF},
                                                     {"black", 0x000000FF}}};

// Takes one character off the front of a text that is not empty.
char32_t TakeCharacter(std::string_view& text) {
  const Utf8Character character = ReadUtf8(text);
  text.remove_prefix(character.length);
  return character.code;
}

void AppendUtf8(std::string& text, char32_t character) {
  const int following = (character >= 0x80) + (character >= 0x800) + (character >= 0x10000);
  // The cast keeps the low eight bits of the shifted marker: 0xC0 for one following byte, 0xE0 for
  // two, 0xF0 for three. U+00E9 has one, so it becomes 0xC0 | 0x03 = 0xC3, then 0x80 | 0x29 =
  // 0xA9.
  const unsigned marker = following == 0 ? 0 : 0xFF80u >> following;
  text += static_cast<char>(marker | character >> 6 * following);
  for (int i = following - 1; i >= 0; --i) text += static_cast<char>(0x80 | (character >> 6 * i & 0x3F));
}

// Gives nothing unless the number fills the entire text and fits the type, so "12x", " 12" and an
// empty text fail. The base is a pack because from_chars takes one for integers but not for
// floats.
template <class Number, class... Base>
std::optional<Number> ParseWhole(std::string_view text, Base... base) {
  Number number{};
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number, base...);
  return error == std::errc() && end == text.data() + text.size() ? std::optional(number) : std::nullopt;
}

std::optional<std::uint32_t> ParseHex(std::string_view text, std::size_t digits) {
  if (text.size() != digits + 1 || text.front() != '#') return std::nullopt;
  return ParseWhole<std::uint32_t>(text.substr(1), 16);
}

std::optional<float> ParsePercentage(std::string_view text) {
  if (!text.ends_with('%')) return std::nullopt;
  // A failed parse becomes -0.01 and falls to the range check, which also turns away the infinity
  // and NaN that from_chars can read.
  const float share = ParseWhole<float>(text.substr(0, text.size() - 1)).value_or(-1) / 100;
  return share >= 0 && share <= kLargestScale ? std::optional(share) : std::nullopt;
}

std::optional<Color> ParseColor(std::string_view text) {
  std::optional<std::uint32_t> rgba = ParseHex(text, 8);
  // Six digits make an opaque colour: #FF8000 becomes 0xFF8000FF.
  if (const auto rgb = ParseHex(text, 6)) rgba = *rgb << 8 | 0xFF;
  const auto* named = std::ranges::find(kNamedColors, text, &NamedColor::name);
  if (named != kNamedColors.end()) rgba = named->rgba;
  if (!rgba) return std::nullopt;
  const auto channel = [&](int shift) { return (*rgba >> shift & 0xFF) / 255.0F; };
  return Color{channel(24), channel(16), channel(8), channel(0)};
}

// The values that closing tags return to. Past its depth the oldest is forgotten.
template <class T>
class TagStack {
 public:
  explicit TagStack(T& current) : current(current), initial(current) {}

  // False for no value.
  template <class Value>
  bool Open(const std::optional<Value>& value) {
    if (!value) return false;
    // The index wraps after eight, so deeper nesting reuses slots from the first on instead of
    // writing past the array.
    saved[depth++ % saved.size()] = current;
    current = *value;
    return true;
  }
  // Always true, so a closing tag without an opening one is swallowed, not shown as text.
  bool Close() {
    current = depth > 0 ? saved[--depth % saved.size()] : initial;
    return true;
  }

 private:
  T& current;
  T initial;
  std::array<T, 8> saved{};
  std::size_t depth = 0;
};

class Parser {
 public:
  explicit Parser(std::vector<StyledCharacter>& characters) : characters(characters) {}

  void Parse(std::string_view text) {
    while (!text.empty()) {
      // When no valid tag starts here, only the bracket itself is emitted and the search resumes
      // right after it. A bracket typed just before a real tag therefore shows, and the tag still
      // works.
      const std::size_t end = text.front() == '<' ? text.substr(0, kLongestTag).find('>') : std::string_view::npos;
      if (end != std::string_view::npos && ApplyTag(text.substr(1, end - 1))) {
        text.remove_prefix(end + 1);
      } else {
        Emit(TakeCharacter(text));
      }
    }
  }

 private:
  // Always true, so that ApplyTag can return it directly. Tabs become spaces and other control
  // characters below the space vanish, except the newline.
  bool Emit(char32_t character, int sprite = -1) {
    if (character == '\t') character = ' ';
    if (character < ' ' && character != '\n') return true;
    characters.push_back(style);
    characters.back().character = character;
    characters.back().sprite = sprite;
    return true;
  }

  bool ApplyTag(std::string_view tag) {
    if (tag == "br") return Emit('\n');
    if (tag == "lt") return Emit('<');
    if (tag == "b") return weights.Open(std::optional(true));
    if (tag == "/b") return weights.Close();
    if (tag == "/color") return colors.Close();
    if (tag == "/size") return scales.Close();
    if (tag == "/line-height") return lineHeights.Close();
    const std::size_t equals = tag.find('=');
    return equals != std::string_view::npos && ApplyValue(tag.substr(0, equals), tag.substr(equals + 1));
  }

  bool ApplyValue(std::string_view name, std::string_view value) {
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
    if (name == "color") return colors.Open(ParseColor(value));
    if (name == "size") return scales.Open(ParsePercentage(value));
    if (name == "line-height") return lineHeights.Open(ParsePercentage(value));
    if (name == "alpha") {
      const auto alpha = ParseHex(value, 2);
      // Alpha has no closing tag and no stack: it holds until the next alpha tag. #49 is 73 / 255,
      // about 0.29.
      if (alpha) style.alpha = *alpha / 255.0F;
      return alpha.has_value();
    }
    if (name != "sprite") return false;
    // Only the part before the first space is the number; whatever follows it in the tag is
    // ignored.
    const int sprite = ParseWhole<int>(value.substr(0, value.find(' '))).value_or(-1);
    return sprite >= 0 && Emit(kReplacementCharacter, sprite);
  }

  std::vector<StyledCharacter>& characters;
  // Must stay above the stacks: they bind to its members and copy their first values while the
  // parser is being constructed. For the same reason a copied parser would steer the style of the
  // one it came from.
  StyledCharacter style;
  TagStack<std::optional<Color>> colors{style.color};
  TagStack<float> scales{style.scale};
  TagStack<float> lineHeights{style.lineHeight};
  TagStack<bool> weights{style.bold};
};

}  // namespace

void ParseRichText(std::string_view text, std::vector<StyledCharacter>& characters) {
  characters.clear();
  Parser(characters).Parse(text);
}

std::string StripTags(std::string_view text) {
  std::vector<StyledCharacter> characters;
  ParseRichText(text, characters);
  std::string plain;
  for (const StyledCharacter& styled : characters) {
    if (styled.sprite < 0) AppendUtf8(plain, styled.character);
  }
  return plain;
}

std::string EscapeTags(std::string_view text) {
  std::string escaped;
  // Working by bytes is enough, as no byte of a longer UTF-8 sequence equals the bracket. Escape
  // once only: a second pass would make the inserted tags visible.
  for (const char byte : text) escaped += byte == '<' ? std::string_view("<lt>") : std::string_view(&byte, 1);
  return escaped;
}

}  // namespace Corvendale::Engine
