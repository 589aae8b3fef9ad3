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
  isStale = true;
  OnChanged.Send();
}

void Text::SetSprites(std::vector<TextSprite> table) {
  sprites = std::move(table);
  isStale = true;
}

Vec2 Text::Measure(float width) const {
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
  }
  return layout;
}

Bounds Text::LocalBounds() const { return Bounds::Around(Vec3(Centre() + Layout().centre, 0), Vec3(Measure(), 0)); }

void Text::Draw(DrawList& list, DrawState& state) const {
  if (!(color.a > 0) || Layout().glyphs.empty()) return;
  FlatPen pen(list, *this, state);
  if (!pen.IsInView()) return;
  for (const PlacedGlyph& placed : layout.glyphs) {
    const Color own = placed.color.value_or(color.WithAlpha(1));
    pen.Letter(*placed.glyph, placed.origin, placed.size, own.WithAlpha(own.a * color.a * placed.alpha), outline);
  }
}

}  // namespace Corvendale::Engine
