/*
 * Finds glyphs with their advances and kerning, and bakes their pictures into one atlas of
 * distance fields when they are first wanted. The first Get loads all font files. Find then
 * chooses a font and glyph for a character, and its result is what Kerning and ImageOf take.
 * Glyphs and images are remembered by key, while kerning pairs share a table of slots that newer
 * pairs overwrite.
 */
#include "engine/glyphs/font.h"

#include <array>
#include <optional>
#include <stdexcept>
#include <string>

#include <freetype/freetype.h>
#include <freetype/ftoutln.h>
#include <stb/stb_truetype.h>

#include "engine/assets/assets.h"
#include "engine/glyphs/distance_field.h"

namespace Corvendale::Engine {
namespace {

// One file for each typeface, in its order, then the fallback of each: the font that draws what the first lacks, such
// as the replacement character of repaired text. The icons have none.
constexpr std::array kFontFiles = {"fonts/Inter-Medium.otf", "fonts/Inter-Bold.otf", "fonts/MaterialIcons-Regular.ttf",
                                   "fonts/DejaVuSans.ttf", "fonts/DejaVuSans-Bold.ttf"};
// Indices into kFontFiles by typeface: typeface 0 falls back to file 3, typeface 1 to file 4, and
// the icons to nothing.
constexpr std::array<std::optional<std::size_t>, 3> kFallbacks = {3, 4, std::nullopt};
constexpr int kEdgesPerCurve = 8;

// The font takes the top 8 bits, `first` the next 32 and `second` the lowest 24. A larger value
// would spill into its neighbour and mix up keys.
template <typename Font>
std::uint64_t Key(Font font, std::uint64_t first, std::uint64_t second = 0) {
  return static_cast<std::uint64_t>(font) << 56 | first << 24 | second;
}

// Flattens a glyph's outline into edges.
class OutlineTracer {
 public:
  OutlineTracer(Vec2 origin, float scale) : origin(origin), scale(scale) {}

  // Callable only on a temporary, since it gives its edges away. FreeType passes `this` back to
  // each callback as `self`, and a callback's 0 tells it to go on.
  std::vector<Edge> Trace(FT_Outline& outline) && {
    using Point = const FT_Vector*;
    const FT_Outline_Funcs steps = {.move_to = [](Point to, void* self) { return Of(self).MoveTo(*to); },
                                    .line_to = [](Point to, void* self) { return Of(self).CurveTo(std::array{*to}); },
                                    .conic_to =
                                        [](Point a, Point to, void* self) {
                                          return Of(self).CurveTo(std::array{*a, *to});
                                        },
                                    .cubic_to =
                                        [](Point a, Point b, Point to, void* self) {
                                          return Of(self).CurveTo(std::array{*a, *b, *to});
                                        }};
    FT_Outline_Decompose(&outline, &steps, this);
    return std::move(edges);
  }

 private:
  static OutlineTracer& Of(void* self) { return *static_cast<OutlineTracer*>(self); }

  Vec2 ToTexels(const FT_Vector& point) const { return Vec2(point.x, point.y) * scale - origin; }

  int MoveTo(const FT_Vector& point) {
    // No edge is needed here: FreeType ends each contour with a line back to its start, and the
    // distance field relies on closed outlines.
    pen = ToTexels(point);
    return 0;
  }

  // A Bézier curve from the pen, of any degree.
  template <std::size_t Degree>
  int CurveTo(const std::array<FT_Vector, Degree>& points) {
    std::array<Vec2, Degree + 1> controls{pen};
    for (std::size_t i = 0; i < Degree; ++i) controls[i + 1] = ToTexels(points[i]);
    const int steps = Degree == 1 ? 1 : kEdgesPerCurve;
    // Each round mixes neighbouring points until one is left, the point on the curve. For a
    // quadratic curve through controls 0, 1 and 2, step 4 of 8 gives 0.5 and 1.5, then 1. A
    // straight line needs a single step.
    for (int step = 1; step <= steps; ++step) {
      auto blend = controls;
      for (std::size_t count = Degree; count > 0; --count) {
        for (std::size_t i = 0; i < count; ++i) blend[i] = glm::mix(blend[i], blend[i + 1], float(step) / steps);
      }
      edges.push_back({pen.x, pen.y, blend[0].x, blend[0].y});
      pen = blend[0];
    }
    return 0;
  }

  Vec2 origin;
  float scale;
  Vec2 pen{0};
  std::vector<Edge> edges;
};

}  // namespace

// FreeType gives the outlines; stb reads the kerning, which Inter keeps in a table that FreeType leaves alone.
struct Fonts::Faces {
  struct Face {
    // FreeType and stb both read from these bytes without copying them, so they must stay in place
    // as long as the face is used.
    std::string bytes;
    FT_Face outlines = nullptr;  // owned by the library
    stbtt_fontinfo pairs{};

    float EmPerUnit() const { return 1.0F / outlines->units_per_EM; }
    // Gives the outline in font units, or null on failure. The slot belongs to the face, so the
    // next Load on it overwrites the result.
    FT_GlyphSlot Load(unsigned index) const {
      return FT_Load_Glyph(outlines, index, FT_LOAD_NO_SCALE) == 0 ? outlines->glyph : nullptr;
    }
  };

  // This also frees the faces, and it runs before the members go, while their bytes still exist.
  ~Faces() { FT_Done_FreeType(library); }
  Face& operator[](std::size_t font) { return all[font]; }

  FT_Library library = nullptr;
  std::array<Face, kFontFiles.size()> all;
};

Fonts::Fonts() : faces(std::make_unique<Faces>()) {
  if (FT_Init_FreeType(&faces->library) != 0) throw std::runtime_error("Cannot start FreeType");
  for (std::size_t i = 0; i < kFontFiles.size(); ++i) {
    Faces::Face& face = faces->all[i];
    face.bytes = ReadAsset(kFontFiles[i]);
    const auto* data = reinterpret_cast<const unsigned char*>(face.bytes.data());
    if (FT_New_Memory_Face(faces->library, data, std::ssize(face.bytes), 0, &face.outlines) != 0 ||
        !stbtt_InitFont(&face.pairs, data, 0)) {
      throw std::runtime_error(std::string("Damaged font ") + kFontFiles[i]);
    }
  }
}

// Defaulted here because the unique_ptr needs the complete Faces to destroy it.
Fonts::~Fonts() = default;

Fonts& Fonts::Get() {
  // If loading throws, the object does not count as made, and the next call tries again.
  static Fonts fonts;
  return fonts;
}

const Glyph& Fonts::Find(Typeface face, char32_t character) {
  // The entry is made before the search, so a character that no font has is remembered as well,
  // with index 0.
  const auto [entry, isNew] = glyphs.try_emplace(Key(face, character));
  Glyph& glyph = entry->second;
  if (isNew) {
    const auto first = static_cast<std::size_t>(face);
    // The typeface's own font comes first, then its fallback. FreeType gives index 0 for a
    // character that a font lacks.
    for (const std::optional<std::size_t> font : {std::optional(first), kFallbacks[first]}) {
      if (!font) continue;
      glyph = {face, static_cast<std::uint8_t>(*font), FT_Get_Char_Index((*faces)[*font].outlines, character)};
      if (glyph.index != 0) break;
    }
    // What no font has is left out, rather than drawn as the font's box for a missing character.
    if (glyph.index == 0) return glyph;
    const Faces::Face& font = (*faces)[glyph.font];
    if (const FT_GlyphSlot slot = font.Load(glyph.index)) glyph.advance = slot->metrics.horiAdvance * font.EmPerUnit();
  }
  return glyph;
}

float Fonts::Kerning(const Glyph& left, const Glyph& right) {
  // Kerning is defined within one font, so a pair with one glyph from the fallback gets none.
  if (left.font != right.font || left.face == Typeface::Icons) return 0;
  constexpr std::uint64_t kGoldenRatio = 0x9E3779B97F4A7C15;
  const std::uint64_t key = Key(left.font, left.index, right.index);
  // The multiplication spreads the key over the top bits, which pick the slot. Two pairs may share
  // a slot, but the whole key is compared, so a clash costs another lookup and never gives the
  // wrong kerning.
  KerningSlot& slot = kernings[(key * kGoldenRatio) >> (64 - kKerningSlotBits)];
  if (slot.key != key) {
    const Faces::Face& font = (*faces)[left.font];
    // FreeType's glyph indices serve stb too, as both number glyphs the way the font file does.
    slot = {key, stbtt_GetGlyphKernAdvance(&font.pairs, left.index, right.index) * font.EmPerUnit()};
  }
  return slot.advance;
}

const GlyphImage& Fonts::ImageOf(const Glyph& glyph) {
  // The key is the glyph rather than the character, so characters that share a glyph share its
  // image. An empty image is remembered too.
  const auto [entry, isNew] = images.try_emplace(Key(glyph.font, glyph.index));
  if (isNew) entry->second = Bake(glyph);
  return entry->second;
}

GlyphImage Fonts::Bake(const Glyph& glyph) {
  if (glyph.index == 0) return {};
  const Faces::Face& font = (*faces)[glyph.font];
  const FT_GlyphSlot slot = font.Load(glyph.index);
  // A glyph without an outline, such as a space, needs no room in the atlas.
  if (!slot || slot->outline.n_points == 0) return {};

  FT_BBox box;
  // This box encloses the control points, so it may be larger than the curve but never cuts it
  // off.
  FT_Outline_Get_CBox(&slot->outline, &box);
  const float scale = kTexelsPerEm * font.EmPerUnit();
  // The margin leaves room for the field to fade out, and whole texels keep it on the atlas grid.
  // With a spread of 4, a box from 3.3 to 20.6 becomes -1 to 25, 26 texels wide.
  const Vec2 low = glm::floor(Vec2(box.xMin, box.yMin) * scale - kSpreadTexels);
  const Vec2 high = glm::ceil(Vec2(box.xMax, box.yMax) * scale + kSpreadTexels);
  const glm::ivec2 size(high - low);

  // A new shelf starts at the atlas's present height, which is the lower end of the tallest glyph
  // so far.
  if (shelfColumn + size.x > kAtlasSide) {
    shelfRow = static_cast<int>(atlas.size() / kAtlasSide);
    shelfColumn = 0;
  }
  // Once the atlas is full, further glyphs get an empty image.
  if (shelfRow + size.y > kAtlasSide) return {};
  // The atlas grows by whole rows, and the maximum keeps a low glyph from cutting off a taller
  // neighbour. Growing may move the bytes, so the address below is taken afterwards.
  atlas.resize(std::max(atlas.size(), static_cast<std::size_t>(shelfRow + size.y) * kAtlasSide));
  DrawDistanceField(OutlineTracer(low, scale).Trace(slot->outline), kSpreadTexels,
                    {&atlas[shelfRow * kAtlasSide + shelfColumn], size.x, size.y, kAtlasSide});

  const Vec2 corner(shelfColumn, shelfRow);
  shelfColumn += size.x;
  // The first two corners are in ems from the glyph's origin, the last two in texels of the atlas.
  return {low / kTexelsPerEm, high / kTexelsPerEm, corner, corner + high - low};
}

}  // namespace Corvendale::Engine
