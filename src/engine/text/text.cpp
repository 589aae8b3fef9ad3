/*
 * Turns rich text into quads in stages, each cached and redone only when its input changes: the
 * content is laid out, the layout yields letters, and the letters are drawn into kept quads. Draw
 * goes through all of them. Stamps take a separate path, with letters held by the caller, so one
 * text can be drawn in many places without disturbing its own cache.
 */
#include "engine/text/text.h"

#include "engine/render/flat_pen.h"

namespace Corvendale::Engine {

Text::Text(std::string_view richText, float fontSize, Color textColor)
    : Graphic(Vec2(0)), style{.fontSize = fontSize}, content(richText) {
  color = textColor;
}

void Text::Set(std::string_view richText) {
  if (content == richText) return;
  content = richText;
  // Layout compares the style and size itself, but learns of new content or sprites only through
  // this flag.
  isStale = true;
  OnChanged.Send();
}

void Text::SetSprites(std::vector<TextSprite> table) {
  sprites = std::move(table);
  isStale = true;
}

Vec2 Text::Measure(float width) const {
  // Shared by all texts to reuse its memory; the text's own layout stays as it is.
  static TextLayout trial;
  LayOutText(content, style, {width, 0}, sprites, trial);
  return trial.size;
}

const TextLayout& Text::Layout() const {
  if (isStale || style != laidOutStyle || size != laidOutBox) {
    LayOutText(content, style, size, sprites, layout);
    laidOutStyle = style;
    laidOutBox = size;
    isStale = false;
    lettersAreStale = true;
  }
  return layout;
}

Bounds Text::LocalBounds() const { return BoundsOf(Layout()); }

Bounds Text::BoundsOf(const TextLayout& laidOut) const {
  return Bounds::Around(Vec3(Centre() + laidOut.centre, 0), Vec3(laidOut.size, 0));
}

void Text::LettersOf(const TextLayout& laidOut, std::vector<Letter>& into) {
  into.clear();
  for (const PlacedGlyph& placed : laidOut.glyphs) {
    if (const auto quad = PlaceLetter(*placed.glyph, placed.origin, placed.size)) {
      into.push_back({*quad, placed.color, placed.alpha});
    }
  }
}

void Text::DrawLetters(FlatPen& pen, std::span<const Letter> shown) const {
  for (const Letter& letter : shown) {
    // The text's alpha is applied in the next line, so it is taken as 1 here, or it would count
    // twice. A letter with its own colour still fades with the text: 0.5 of its own and 0.5 of the
    // text give 0.25.
    const Color own = letter.color.value_or(color.WithAlpha(1));
    pen.Letter(letter.quad, own.WithAlpha(own.a * color.a * letter.alpha), outline);
  }
}

void Text::Draw(DrawList& list, DrawState& state) const {
  if (!(color.a > 0)) return;
  const TextLayout& laidOut = Layout();
  if (laidOut.glyphs.empty()) return;
  FlatPen pen(list, *this, state, BoundsOf(laidOut), Centre(), kept);
  if (!pen.IsInView()) return;
  // Glyphs gain their images when they are first seen, not when a text is only measured or out of view.
  if (std::exchange(lettersAreStale, false)) {
    LettersOf(laidOut, letters);
    ++lettersVersion;
  }
  // The version stands for the whole list of letters, which makes the comparison cheap.
  const Look look{lettersVersion, color, pen.Tint(), outline};
  if (pen.DrawKept(kept, look == keptLook, false)) return;
  DrawLetters(pen, letters);
  // The look is recorded only if the quads were really kept; otherwise the next draw would take
  // older quads for current ones.
  if (pen.FinishKeeping()) keptLook = look;
}

void Text::TakeStamp(Stamp& stamp) const {
  const TextLayout& laidOut = Layout();
  LettersOf(laidOut, stamp.letters);
  stamp.bounds = BoundsOf(laidOut);
}

// Colour and outline are those of the text now; only letters and bounds come from the stamp.
void Text::DrawAt(DrawList& list, const DrawState& state, const Mat4& toWorld, const Stamp& stamp) const {
  if (!(color.a > 0) || stamp.letters.empty()) return;
  FlatPen pen(list, *this, state, stamp.bounds, toWorld, Centre());
  if (pen.IsInView()) DrawLetters(pen, stamp.letters);
}

}  // namespace Corvendale::Engine
