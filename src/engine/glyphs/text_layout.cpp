/*
 * Breaks a styled text into lines and places its glyphs in a box. Characters are first measured
 * into cells in em, which do not depend on the font size, so shrinking a text repeats only the
 * line breaking, against a limit that grows in em. Lines are index ranges over the cells; cutting
 * shortens those ranges, and placing turns them into positions in the box's units. One typesetter
 * serves all calls and keeps its buffers between them, so calls must not overlap.
 */
#include "engine/glyphs/text_layout.h"

#include <algorithm>
#include <limits>

#include "engine/glyphs/rich_text.h"

namespace Corvendale::Engine {
namespace {

constexpr float kLineHeightEm = Fonts::kLineHeightEm;
// Puts capitals in the middle of their line.
constexpr float kAscentEm = (kLineHeightEm + Fonts::kCapHeightEm) / 2;
constexpr float kSpriteEm = 1.15F;
constexpr char32_t kEllipsis = U'…';
// A text fits the box that was made from its own measure, whatever the rounding.
constexpr float kFitSlack = 1.001F;
constexpr float kShrinkStep = 0.94F;
// Checked before each step, so the last one may pass it: 0.94 to the 19th is 0.309 and shrinks
// once more, to 0.290. That makes at most 20 steps.
constexpr float kSmallestShrink = 0.3F;

// A character with its measures, in em of the text's font size.
struct Cell {
  StyledCharacter style;
  const Glyph* glyph = nullptr;  // none for blanks
  float size = 1;
  float kerning = 0;  // to the cell before
  float advance = 0;
  Vec2 shift{0};
};

// A range of cells, end excluded. The newline that ends a line, and the blanks at which it was
// wrapped, lie outside the range.
struct Line {
  std::size_t begin = 0;
  std::size_t end = 0;
  float width = 0;
  float indent = 0;    // before its first character
  float scale = 0;     // of its largest character
  float baseline = 0;  // down from the text's top
  bool ellipsis = false;

  // Below the baseline lie 1.21 - 0.9685 = 0.2415 em, as much as above the capitals.
  float Bottom() const { return baseline + (kLineHeightEm - kAscentEm) * scale; }
  float Extent() const { return indent + width; }
};

bool IsDigit(char32_t character) { return character >= '0' && character <= '9'; }

// Lays out one text after another, keeping its memory.
class Typesetter {
 public:
  void Run(std::string_view text, const TextStyle& textStyle, Vec2 box, std::span<const TextSprite> sprites,
           TextLayout& layout) {
    style = textStyle;
    ParseRichText(text, characters);
    MeasureCells(sprites);
    float fontSize = style.fontSize;
    BreakLines(Limit(box, fontSize).x);
    while (style.overflow == TextOverflow::Shrink && !Fits(Limit(box, fontSize)) &&
           fontSize > style.fontSize * kSmallestShrink) {
      fontSize *= kShrinkStep;
      BreakLines(Limit(box, fontSize).x);
    }
    // Applies to Shrink as well: a text that is still too large at the smallest size is cut with
    // an ellipsis.
    if (style.overflow != TextOverflow::Visible) Cut(Limit(box, fontSize));
    Place(box, fontSize, layout);
  }

 private:
  // The box in em. A box 0.5 wide holds 25 em at size 0.02, before the slack, and 26.6 em after
  // one shrink step. Infinity for a side of 0 lets every later comparison pass without a special
  // case.
  static Vec2 Limit(Vec2 box, float fontSize) {
    const auto limit = [&](float side) {
      return side > 0 ? side / fontSize * kFitSlack : std::numeric_limits<float>::infinity();
    };
    return {limit(box.x), limit(box.y)};
  }

  Cell MeasureCell(const StyledCharacter& styled, std::span<const TextSprite> sprites) const {
    Cell cell{.style = styled, .size = styled.scale};
    // These cells get no glyph and no width, but keep their scale for the line's height. The
    // signed size matters: against an unsigned one, the -1 of an ordinary character would count as
    // past the last sprite.
    if (styled.character == '\n' || styled.sprite >= std::ssize(sprites)) return cell;
    if (styled.sprite >= 0) {
      const TextSprite& sprite = sprites[styled.sprite];
      cell.glyph = &fonts.Find(Typeface::Icons, static_cast<char32_t>(sprite.icon));
      cell.advance = cell.size = styled.scale * kSpriteEm;
      // Centres the sprite on the capitals: at scale 1 it is lowered by (1.15 - 0.727) / 2 = 0.21
      // em.
      cell.shift.y = (Fonts::kCapHeightEm * styled.scale - cell.size) / 2;
      if (sprite.color) cell.style.color = sprite.color;
      return cell;
    }
    const Typeface face = styled.bold || style.bold ? Typeface::Bold : Typeface::Regular;
    const Glyph& glyph = fonts.Find(face, styled.character);
    if (styled.character != ' ') cell.glyph = &glyph;
    const bool tabular = style.tabularDigits && IsDigit(styled.character);
    cell.advance = (tabular ? fonts.Find(face, '0') : glyph).advance * cell.size;
    // Centres a digit in the width of the zero. If the zero is 0.6 em wide and the one 0.4, the
    // one moves right by 0.1. Other characters get 0.
    cell.shift.x = (cell.advance - glyph.advance * cell.size) / 2;
    return cell;
  }

  void MeasureCells(std::span<const TextSprite> sprites) {
    cells.clear();
    const Glyph* previous = nullptr;
    for (const StyledCharacter& styled : characters) {
      Cell& cell = cells.emplace_back(MeasureCell(styled, sprites));
      // Tabular digits take no part in kerning, or their positions would change with their
      // neighbours. A blank has no glyph and so also ends the pair.
      const Glyph* kerned = style.tabularDigits && IsDigit(styled.character) ? nullptr : cell.glyph;
      if (previous && kerned) cell.kerning = fonts.Kerning(*previous, *kerned) * cell.size;
      previous = kerned;
    }
  }

  // Kerning belongs to a pair within one line, so the first cell of a line goes without it.
  float Step(const Line& line, std::size_t i) const {
    return cells[i].advance + (i > line.begin ? cells[i].kerning : 0);
  }

  // Sets the line's end and returns where the next begins. A word longer than the line is broken anywhere.
  std::size_t FindBreak(Line& line, float maxWidth) const {
    std::size_t afterWord = 0;
    float width = 0;
    for (line.end = line.begin; line.end < cells.size(); ++line.end) {
      const char32_t character = cells[line.end].style.character;
      if (character == '\n') return line.end + 1;
      width += Step(line, line.end);
      // Blanks may run past the edge without causing a break. The last condition gives each line
      // at least one cell, however narrow the box, so BreakLines always moves on.
      if (style.wrap && width > maxWidth && character != ' ' && line.end > line.begin) {
        if (afterWord > 0) line.end = afterWord;
        // Taken before the blanks are trimmed, so that they do not open the next line. With cells
        // 1 em wide and a limit of 4, "ab cd" overflows at "d": the next line begins at 3, and
        // this one ends at 2.
        const std::size_t next = line.end;
        while (line.end > line.begin && cells[line.end - 1].style.character == ' ') --line.end;
        return next;
      }
      // A hyphen allows a break after it only if it follows something visible, which keeps the
      // minus of " -5" with its number.
      if (character == ' ' || (character == '-' && line.end > line.begin && cells[line.end - 1].glyph)) {
        afterWord = line.end + 1;
      }
    }
    return line.end;
  }

  // The width of the sprite that opens a paragraph at `begin`, and of the blanks after it.
  float HangingIndent(std::size_t begin) const {
    if (!style.hangingIndent || begin >= cells.size() || cells[begin].style.sprite < 0) return 0;
    float indent = cells[begin].advance;
    for (std::size_t i = begin + 1; i < cells.size() && cells[i].style.character == ' '; ++i) {
      indent += cells[i].advance + cells[i].kerning;
    }
    return indent;
  }

  void BreakLines(float maxWidth) {
    lines.clear();
    float lineHeight = 1;
    float paragraphIndent = 0;
    for (std::size_t next = 0; next < cells.size();) {
      Line line{.begin = next};
      if (next == 0 || cells[next - 1].style.character == '\n') {
        paragraphIndent = HangingIndent(next);
      } else {
        line.indent = paragraphIndent;
      }
      next = FindBreak(line, maxWidth - line.indent);
      // Takes in at least one cell, so that an empty line gets its height from its newline.
      for (std::size_t i = line.begin; i < std::max(line.end, line.begin + 1); ++i) {
        line.width += Step(line, i);
        line.scale = std::max(line.scale, cells[i].style.scale);
      }
      line.baseline = kAscentEm * line.scale;
      if (!lines.empty()) {
        const Line& above = lines.back();
        // Two lines of scale 1 lie 0.2415 + 0.9685 = 1.21 em apart; a line height of 75% makes
        // that 0.9075.
        const float natural = above.Bottom() - above.baseline + line.baseline;
        line.baseline = above.baseline + natural * lineHeight * style.lineSpacing;
      }
      // Set after its use above, because it governs the step to the next line. The cell before
      // `next` is the newline, if one ended this line.
      lineHeight = cells[next - 1].style.lineHeight;
      lines.push_back(line);
    }
  }

  Vec2 Size() const {
    if (lines.empty()) return Vec2(0);
    return {std::ranges::max(lines, {}, &Line::Extent).Extent(), lines.back().Bottom()};
  }

  bool Fits(Vec2 limit) const { return glm::all(glm::lessThanEqual(Size(), limit)); }

  // Takes the style of the last cell left in the line, or of its first once all are gone, so it
  // must be asked again whenever the line's end moves.
  Cell EllipsisAfter(const Line& line) const {
    StyledCharacter styled = cells[line.end > line.begin ? line.end - 1 : line.begin].style;
    styled.character = kEllipsis;
    styled.sprite = -1;
    return MeasureCell(styled, {});
  }

  void Cut(Vec2 limit) {
    // The first line stays even if it is too tall for the box.
    while (lines.size() > 1 && lines.back().Bottom() > limit.y) {
      lines.pop_back();
      lines.back().ellipsis = true;
    }
    for (Line& line : lines) {
      line.ellipsis |= line.Extent() > limit.x;
      if (!line.ellipsis) continue;
      // Removes cells until the ellipsis fits, then any blanks before it. If it does not fit even
      // alone, the line is emptied and the ellipsis stands there anyway.
      while (line.end > line.begin &&
             (line.Extent() + EllipsisAfter(line).advance > limit.x || !cells[line.end - 1].glyph)) {
        line.width -= Step(line, --line.end);
      }
      line.width += EllipsisAfter(line).advance;
    }
  }

  void Place(Vec2 box, float fontSize, TextLayout& layout) const {
    layout.glyphs.clear();
    layout.size = Size() * fontSize;
    layout.lineCount = static_cast<int>(lines.size());
    // Both alignments count 0, 1, 2 from the left or the top.
    const float leftShare = static_cast<float>(style.align) / 2;
    const float topShare = static_cast<float>(style.verticalAlign) / 2;
    // Heights count upwards from the box's centre. For a box of height 0 and a text of height h,
    // this gives 0, h / 2 or h for top, middle and bottom.
    const float top = box.y / 2 - (box.y - layout.size.y) * topShare;
    layout.centre = {(box.x - layout.size.x) * (leftShare - 0.5F), top - layout.size.y / 2};
    for (const Line& line : lines) {
      Vec2 pen((box.x - line.Extent() * fontSize) * leftShare - box.x / 2 + line.indent * fontSize,
               top - line.baseline * fontSize);
      const auto put = [&](const Cell& cell, float step) {
        // The pen moves first, by advance and kerning together; the origin then steps back by the
        // advance alone, which leaves the kerning in front of the glyph.
        pen.x += step * fontSize;
        if (!cell.glyph) return;
        const Vec2 origin = pen + (cell.shift - Vec2(cell.advance, 0)) * fontSize;
        layout.glyphs.push_back({cell.glyph, origin, cell.size * fontSize, cell.style.color, cell.style.alpha});
      };
      for (std::size_t i = line.begin; i < line.end; ++i) put(cells[i], Step(line, i));
      if (line.ellipsis) put(EllipsisAfter(line), EllipsisAfter(line).advance);
    }
  }

  Fonts& fonts = Fonts::Get();
  TextStyle style;
  std::vector<StyledCharacter> characters;
  std::vector<Cell> cells;
  std::vector<Line> lines;
};

}  // namespace

void LayOutText(std::string_view text, const TextStyle& style, Vec2 box, std::span<const TextSprite> sprites,
                TextLayout& layout) {
  // Built on the first call, which loads the fonts and can throw; the next call then tries again.
  static Typesetter typesetter;
  typesetter.Run(text, style, box, sprites, layout);
}

}  // namespace Corvendale::Engine
