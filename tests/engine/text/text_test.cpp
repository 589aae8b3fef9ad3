/*
 * Checks rich text on its way from markup to glyphs: which tags count, how styles nest, and how
 * the result is measured, wrapped, fitted to a box, aligned and listed as shown. Expected sizes
 * come mostly from measuring other strings in the same fonts, so few depend on a font's own
 * numbers. The layout tests work on one Text of size 1, whose style and box carry over from step
 * to step within a test, so the order of the steps matters.
 */
#include "engine/text/text.h"

#include "engine/text/shown_texts.h"
#include "tests/engine/support/scene_test.h"

namespace Corvendale::Engine {
namespace {

using testing::ElementsAre;

TEST(RichText, ShowsOnlyWhatIsNotAKnownTag) {
  // A tag with an unknown name or an unusable value stays as text, while a sprite or a closing tag
  // with nothing open vanishes. Of broken UTF-8, a cut-off start such as E2 82 gives one
  // replacement character, but bytes that can start nothing give one each: two for C0 AF and three
  // for ED A0 80.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"12<size=80%>.3</size> m", "12.3 m"},
      {"<line-height=75%><alpha=#49><color=red><b>a</b></color><br>b", "a\nb"},
      {"<sprite=1 tint=1>Low", "Low"},
      {"1 < 2 > 0 <unknown> <color=nonsense> <size=-5%> <size=nan%> <",
       "1 < 2 > 0 <unknown> <color=nonsense> <size=-5%> <size=nan%> <"},
      {"</color></size>ä€𝄞°", "ä€𝄞°"},
      {"a\xFF\xE2\x82z\xC3", "a\uFFFD\uFFFDz\uFFFD"},
      // An overlong slash and a surrogate are no characters.
      {"\xC0\xAF\xED\xA0\x80", "\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD"},
  };
  for (const auto& [rich, plain] : cases) EXPECT_EQ(StripTags(rich), plain);
}

TEST(RichText, EscapedTextHasNoEffect) {
  const std::string hostile = "<color=red><lt><size=900%>x<br></b><";
  // The outer pair must vanish while the escaped text comes back unchanged, its own closing tag
  // included, which unescaped would end the bold around it.
  EXPECT_EQ(StripTags("<b>" + EscapeTags(hostile) + "</b>"), hostile);
}

TEST(RichText, ClosingTagsReturnToTheOuterStyle) {
  std::vector<StyledCharacter> text;
  ParseRichText("<color=#FF0000><size=50%>a<color=#00FF0080>b</color></size>c</color><alpha=#33>d", text);
  // By character: a is red at half size, b green with alpha 0x80, or 128 of 255, and c red again
  // at full size. After the last closing tag, d has no colour of its own, only the alpha 0x33,
  // which is 51 / 255 = 0.2.
  ASSERT_EQ(text.size(), 4);
  EXPECT_EQ(text[0].scale, 0.5F);
  EXPECT_EQ(text[1].color, Color::Hex(0x00FF00, 128 / 255.0F));
  EXPECT_EQ(text[2].color, Color::Hex(0xFF0000));
  EXPECT_EQ(text[2].scale, 1);
  EXPECT_FALSE(text[3].color);
  EXPECT_FLOAT_EQ(text[3].alpha, 0.2F);
}

class TextTest : public Testing::SceneTest {
 protected:
  Vec2 SizeOf(std::string_view rich) {
    text.Set(rich);
    return text.Measure();
  }

  Text& text = AddObject().Add<Text>("", 1);
};

TEST_F(TextTest, MeasuresWithKerningSizesAndLineHeights) {
  // The margin of 0.03 keeps rounding from passing for kerning.
  EXPECT_LT(SizeOf("AV").x, SizeOf("A").x + SizeOf("V").x - 0.03F);
  EXPECT_FLOAT_EQ(SizeOf("<size=50%>Height").x, SizeOf("Height").x / 2);
  const float line = SizeOf("a").y;
  EXPECT_FLOAT_EQ(SizeOf("a\n\nb").y, 3 * line);
  // The first line keeps its full height, though the 75% tag stands before it. Each break then
  // adds the height in force there: 0.75 at the first, 1.2 at the second, 2.95 lines in all.
  EXPECT_FLOAT_EQ(SizeOf("<line-height=75%>a<br>b<line-height=120%>\nc").y, (1 + 0.75F + 1.2F) * line);
  EXPECT_EQ(SizeOf(""), Vec2(0));

  EXPECT_LT(SizeOf("117").x, SizeOf("400").x);
  text.style.tabularDigits = true;
  EXPECT_FLOAT_EQ(SizeOf("117").x, SizeOf("400").x);
}

TEST_F(TextTest, WrapsAtWordsAndInsideWordsThatAreTooLong) {
  // Measured before wrapping is turned on, so that the box fits these two words exactly and "now"
  // must go to a second line.
  const float width = SizeOf("return home").x;
  text.style.wrap = true;
  text.size.x = width;
  EXPECT_FLOAT_EQ(SizeOf("return home now").x, width);
  EXPECT_EQ(text.Layout().lineCount, 2);
  EXPECT_LE(SizeOf(std::string(40, 'm')).x, width);
  EXPECT_EQ(text.Layout().glyphs.size(), 40);
  // Even a box narrower than a letter gets one letter on each line, so the 40 letters make 40
  // lines.
  text.size.x = 0.01F;
  EXPECT_EQ(text.Layout().lineCount, 40);
}

TEST_F(TextTest, AWrappedLineCanHangUnderTheTextAfterItsParagraphsIcon) {
  text.SetSprites({{Icon::Info}});
  text.style.wrap = true;
  text.style.align = TextAlign::Left;
  text.size.x = SizeOf("<sprite=0> return home").x;
  // Glyphs: the icon, "return", "home", "now", then "back" on a paragraph of its own.
  const auto lefts = [this] {
    text.Set("<sprite=0> return home now\nback");
    const auto& glyphs = text.Layout().glyphs;
    EXPECT_EQ(text.Layout().lineCount, 3);
    // Spaces have no glyph: "return" takes 1 to 6, "home" 7 to 10 and "now" 11 to 13. So 11 begins
    // the wrapped line and 14 the next paragraph.
    return std::array{glyphs.at(0).origin.x, glyphs.at(1).origin.x, glyphs.at(11).origin.x, glyphs.at(14).origin.x};
  };
  const auto flush = lefts();
  EXPECT_FLOAT_EQ(flush[2], flush[0]);
  text.style.hangingIndent = true;
  const auto hanging = lefts();
  EXPECT_NEAR(hanging[2], hanging[1], 1e-5F);
  EXPECT_FLOAT_EQ(hanging[3], hanging[0]);
  EXPECT_LE(text.Measure().x, text.size.x);
}

TEST_F(TextTest, KeepsInsideItsBoxByCuttingOrShrinking) {
  text.Set("Battery low, land at once");
  // The height has room for one line only, so wrapping cannot save the text from being cut.
  text.size = {5, 1.3F};
  text.style.overflow = TextOverflow::Ellipsis;
  for (const bool wrap : {false, true}) {
    text.style.wrap = wrap;
    EXPECT_LE(text.Measure().x, 5);
    EXPECT_EQ(text.Layout().lineCount, 1);
    EXPECT_EQ(text.Layout().glyphs.back().glyph, &Fonts::Get().Find(Typeface::Regular, U'…'));
  }
  text.style.overflow = TextOverflow::Shrink;
  // Shrinking drops nothing: 7 + 4 + 4 + 2 + 4 glyphs, the comma among them and the spaces left
  // out.
  EXPECT_EQ(text.Layout().glyphs.size(), 21);
  EXPECT_TRUE(text.Measure().x <= 5.01F && text.Measure().y <= 1.31F);
}

// Outside text may hold what Inter lacks, such as the replacement character of repaired UTF-8: another font draws it,
// and what no font has takes no room and shows nothing, never the font's box for a missing character.
TEST_F(TextTest, DrawsCharactersTheFontLacksFromAnotherFontOrNotAtAll) {
  Fonts& fonts = Fonts::Get();
  for (const Typeface face : {Typeface::Regular, Typeface::Bold}) {
    const Glyph& missing = fonts.Find(face, U'\uFFFD');
    // Glyph 0 is the one a font shows for characters it lacks, so any other index is a real
    // drawing.
    EXPECT_NE(missing.index, 0);
    EXPECT_NE(missing.font, fonts.Find(face, U'a').font);
    EXPECT_FALSE(fonts.ImageOf(missing).IsEmpty());
    EXPECT_GT(missing.advance, 0.5F);
    // Unicode assigns U+0378 to no character, so no font is expected to have it.
    const Glyph& unassigned = fonts.Find(face, U'\u0378');
    EXPECT_TRUE(fonts.ImageOf(unassigned).IsEmpty());
    EXPECT_EQ(unassigned.advance, 0);
  }
  EXPECT_FLOAT_EQ(SizeOf("a\u0378b").x, SizeOf("ab").x);
  text.Set("a\xFF");
  ASSERT_EQ(text.Layout().glyphs.size(), 2);
  EXPECT_EQ(text.Layout().glyphs.back().glyph, &fonts.Find(Typeface::Regular, U'\uFFFD'));
}

TEST_F(TextTest, AlignsToItsBoxOrItsOrigin) {
  text.Set("Map");
  text.style.align = TextAlign::Left;
  text.style.verticalAlign = VerticalAlign::Bottom;
  EXPECT_THAT(text.LocalBounds().min, Testing::IsNear(kZero));
  text.size = {10, 4};
  text.style.align = TextAlign::Right;
  text.style.verticalAlign = VerticalAlign::Top;
  // The box is centred on the origin, so 10 by 4 puts its upper right corner at (5, 2).
  EXPECT_THAT(text.LocalBounds().max, Testing::IsNear({5, 2, 0}));
}

TEST_F(TextTest, CountsAsShownUnlessInactiveDisabledOrFadedOut) {
  text.Set("<b>Two</b>\nlines");
  AddObject().Add<Text>("Disabled").SetEnabled(false);
  AddObject().Add<Text>("Inactive").Owner().SetActive(false);
  // The group is on the parent, so its alpha has to reach the text of the child.
  Object& faded = AddObject();
  faded.Add<AlphaGroup>().alpha = 0;
  faded.AddChild().Add<Text>("Faded");
  // Being shown does not depend on where the head looks.
  scene.Root().AddChild("Behind the head", {0, 0, -5}).Add<Text>("Behind");
  EXPECT_THAT(ShownTexts(), ElementsAre("Two lines", "Behind"));
}

}  // namespace
}  // namespace Corvendale::Engine
