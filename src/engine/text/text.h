#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/async/signal.h"
#include "engine/glyphs/rich_text.h"
#include "engine/glyphs/text_layout.h"
#include "engine/render/flat_pen.h"
#include "engine/render/render_node.h"

namespace Corvendale::Engine {

// Shows a rich text (see rich_text.h). `size` is its box; with the default of none, the text is aligned to the
// object's origin. It is laid out when it is measured or drawn after a change, active or not.
class Text : public Graphic {
 public:
  explicit Text(std::string_view richText = {}, float fontSize = TextStyle{}.fontSize, Color textColor = kWhite);

  // Costs nothing if the text is the same, and allocates only for a longer one.
  void Set(std::string_view richText);
  // For text from outside the program, whose tags must have no effect.
  void SetLiteral(std::string_view text) { Set(EscapeTags(text)); }
  const std::string& Get() const { return content; }
  std::string Plain() const { return StripTags(content); }
  void SetSprites(std::vector<TextSprite> table);

  // The size of the text as it is laid out in its box.
  Vec2 Measure() const { return Layout().size; }
  // The size it would have in a box of this width (0 for any) and any height.
  Vec2 Measure(float width) const;
  // The height of one line, which an empty text keeps in a layout.
  float LineHeight() const { return style.fontSize * Fonts::kLineHeightEm; }
  const TextLayout& Layout() const;
  Bounds LocalBounds() const override;

  TextStyle style;
  Outline outline;
  Signal<> OnChanged;  // by Set

  // A glyph of the layout with its image.
  struct Letter {
    LetterQuad quad;
    std::optional<Color> color;
    float alpha = 1;
  };
  // All that drawing the text as it stands now takes, for a text that stands in for many: see DrawAt.
  struct Stamp {
    std::vector<Letter> letters;
    Bounds bounds;
  };
  // Into `stamp`, whose memory it keeps.
  void TakeStamp(Stamp& stamp) const;
  // Draws a stamp of this text, as if the text stood at `toWorld`. The stamp may be of what the text held before, as
  // long as its size and pivot are the same. The state must have a unit.
  void DrawAt(DrawList& list, const DrawState& state, const Mat4& toWorld, const Stamp& stamp) const;

 private:
  void Draw(DrawList& list, DrawState& state) const override;
  Bounds BoundsOf(const TextLayout& laidOut) const;
  static void LettersOf(const TextLayout& laidOut, std::vector<Letter>& into);
  void DrawLetters(FlatPen& pen, std::span<const Letter> shown) const;

  std::string content;
  std::vector<TextSprite> sprites;
  mutable TextLayout layout;
  mutable TextStyle laidOutStyle;
  mutable Vec2 laidOutBox;
  mutable bool isStale = true;
  // Those of `layout` that show something, from when it was first drawn.
  mutable std::vector<Letter> letters;
  mutable bool lettersAreStale = true;
  // What the kept quads were made from.
  struct Look {
    std::uint64_t letters = 0;  // the version of `letters`
    Color color;
    Color tint;
    Outline outline;

    bool operator==(const Look&) const = default;
  };
  mutable std::uint64_t lettersVersion = 0;
  mutable Look keptLook;
  mutable KeptQuads kept;
};

}  // namespace Corvendale::Engine
