#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <unordered_map>
#include <vector>

#include "engine/math/vector.h"

namespace Corvendale::Engine {

enum class Typeface : std::uint8_t { Regular, Bold, Icons };

// One character of one typeface. Lengths are in em, from the pen's place on the baseline.
struct Glyph {
  Typeface face = Typeface::Regular;
  std::uint8_t font = 0;  // the typeface's own font or its fallback
  unsigned index = 0;     // in that font; 0 if neither has the character, which then shows nothing
  float advance = 0;
};

// A glyph's distance field: its rectangle in em, margin included, and where that lies in the atlas.
struct GlyphImage {
  Vec2 min{0};
  Vec2 max{0};
  Vec2 texelMin{0};
  Vec2 texelMax{0};

  bool IsEmpty() const { return min.x == max.x; }
};

// The program's fonts, and one atlas of distance fields that gains each glyph when it is first drawn. Main thread.
class Fonts {
 public:
  static constexpr int kAtlasSide = 2048;
  static constexpr float kTexelsPerEm = 56;
  // A texel is 0 this far outside the outline and 255 this far inside.
  static constexpr float kSpreadTexels = 8;
  static constexpr float kCapHeightEm = 0.727F;
  // From one baseline to the next.
  static constexpr float kLineHeightEm = 1.21F;

  // Throws std::runtime_error if the fonts cannot be read.
  static Fonts& Get();
  ~Fonts();

  const Glyph& Find(Typeface face, char32_t character);
  // What to add to the left glyph's advance, in em.
  float Kerning(const Glyph& left, const Glyph& right);
  // Empty for blanks, and for new glyphs once the atlas is full. Once made, a glyph's image never changes: the atlas
  // only grows, so what is drawn may keep it.
  const GlyphImage& ImageOf(const Glyph& glyph);

  // The rows in use, kAtlasSide bytes each. Glyphs are only ever added to the last shelf.
  std::span<const std::uint8_t> Atlas() const { return atlas; }
  int LastShelfRow() const { return shelfRow; }
  std::size_t ImageCount() const { return images.size(); }

 private:
  struct Faces;
  // A pair as it was last looked up. Pairs share the slots by a hash of their key, and one that another has pushed out
  // is looked up again: the cache never allocates, however many pairs a changing text brings.
  struct KerningSlot {
    std::uint64_t key = ~std::uint64_t{0};
    float advance = 0;
  };
  static constexpr int kKerningSlotBits = 12;

  Fonts();
  GlyphImage Bake(const Glyph& glyph);

  std::unique_ptr<Faces> faces;
  std::unordered_map<std::uint64_t, Glyph> glyphs;
  std::array<KerningSlot, std::size_t{1} << kKerningSlotBits> kernings{};
  std::unordered_map<std::uint64_t, GlyphImage> images;
  std::vector<std::uint8_t> atlas;
  int shelfRow = 0;
  int shelfColumn = 0;
};

}  // namespace Corvendale::Engine
