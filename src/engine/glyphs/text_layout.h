#pragma once

#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "engine/glyphs/font.h"
#include "engine/glyphs/icon.h"
#include "engine/math/color.h"

namespace Corvendale::Engine {

enum class TextAlign { Left, Center, Right };
enum class VerticalAlign { Top, Middle, Bottom };

// What becomes of a text that is larger than its box.
enum class TextOverflow {
  Visible,
  Ellipsis,  // cut, and ended with "…"
  Shrink,    // made smaller until it fits
};

struct TextStyle {
  float fontSize = 0.02F;  // one em, in the object's units; a capital letter is 0.73 of it
  bool bold = false;
  TextAlign align = TextAlign::Center;
  VerticalAlign verticalAlign = VerticalAlign::Middle;
  bool wrap = false;  // at the box's width
  TextOverflow overflow = TextOverflow::Visible;
  float lineSpacing = 1;
  bool tabularDigits = false;  // all digits equally wide, so that a changing number stands still
  // A wrapped line of a paragraph that opens with a sprite starts under the text after the sprite, not under it.
  bool hangingIndent = false;

  bool operator==(const TextStyle&) const = default;
};

// What <sprite=N> shows: an icon, in the text's colour unless it has its own.
struct TextSprite {
  Icon icon = Icon::None;
  std::optional<Color> color;
};

struct PlacedGlyph {
  const Glyph* glyph;
  Vec2 origin;  // from the box's centre
  float size;   // of one em
  std::optional<Color> color;
  float alpha;
};

struct TextLayout {
  std::vector<PlacedGlyph> glyphs;  // without blanks
  Vec2 size{0};
  Vec2 centre{0};  // from the box's centre
  int lineCount = 0;
};

// Arranges a rich text in a box. A side of length 0 sets no limit, and the text is aligned to the centre instead.
// Main thread; allocates only to grow.
void LayOutText(std::string_view text, const TextStyle& style, Vec2 box, std::span<const TextSprite> sprites,
                TextLayout& layout);

}  // namespace Corvendale::Engine
