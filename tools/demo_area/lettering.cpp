/*
 * Draws the town's labels from distance fields, so that one rendering of a text serves every zoom
 * level, direction and tile. The constructor sets each distinct text once with a Typesetter, which
 * is dropped together with the font. Paint picks the labels for the zoom, maps canvas points back
 * to pixels of the line and turns distances into coverage. It changes nothing in the object, so
 * many map jobs can share one Lettering, each with its own canvas.
 */
#include "tools/demo_area/lettering.h"

#include <algorithm>
#include <iterator>
#include <stdexcept>

#include <ft2build.h>
#include <glm/common.hpp>
#include <glm/geometric.hpp>
#include FT_FREETYPE_H

namespace Corvendale::Town {
namespace {

constexpr int kEmPixels = 40;
constexpr int kLineHeight = 72;
constexpr int kBaseline = 50;
// Wider than the spread of 8, so the fields of the first and last letters have room to fade out.
constexpr int kMargin = 10;
constexpr float kSpreadPixels = 8;  // FreeType's distances reach this far to either side of the outline
// A byte of 128 lies on the outline, 0 is 8 pixels outside and 255 almost 8 pixels inside.
constexpr float kOnOutline = 128;
// FreeType gives advances in 64ths of a pixel.
constexpr int kSubpixels = 64;

struct LabelStyle {
  int firstZoom, lastZoom;
  // A larger number gives smaller letters: at 17, an em on a tile of 512 pixels is about 30 pixels
  // high.
  float emsPerTile;
  Rgb colour;
};
// By Label::Kind.
constexpr std::array kStyles{LabelStyle{11, 14, 17, {52, 56, 66}}, LabelStyle{14, 15, 34, {104, 104, 120}},
                             LabelStyle{15, 18, 36, {58, 112, 62}}, LabelStyle{13, 16, 28, {62, 116, 164}},
                             LabelStyle{16, 18, 40, {84, 84, 90}}};

// Renders glyphs as distance fields, each only once.
class Typesetter {
 public:
  explicit Typesetter(const std::filesystem::path& fontFile) {
    if (FT_Init_FreeType(&library) != 0 || FT_New_Face(library, fontFile.c_str(), 0, &face) != 0) {
      throw std::runtime_error("Could not read " + fontFile.string());
    }
    // A width of 0 means the same as the height.
    FT_Set_Pixel_Sizes(face, 0, kEmPixels);
  }
  // Also frees the face that was opened from this library.
  ~Typesetter() { FT_Done_FreeType(library); }
  Typesetter(const Typesetter&) = delete;
  Typesetter& operator=(const Typesetter&) = delete;

  // Goes over the text twice: once to add up the width, then to stamp each glyph at the pen. A
  // glyph without pixels, such as a space, only moves the pen.
  Lettering::Line Set(const std::string& text) {
    Lettering::Line line{.width = 2 * kMargin};
    for (const char letter : text) line.width += GlyphOf(letter).advance;
    line.distances.resize(static_cast<std::size_t>(line.width) * kLineHeight);
    int pen = kMargin;
    for (const char letter : text) {
      const Glyph& glyph = GlyphOf(letter);
      for (int i = 0; i < std::ssize(glyph.distances); ++i) {
        // The clamps keep a glyph that reaches beyond the line from writing outside its pixels.
        const int column = std::clamp(pen + glyph.left + i % glyph.width, 0, line.width - 1);
        const int row = std::clamp(kBaseline - glyph.top + i / glyph.width, 0, kLineHeight - 1);
        std::uint8_t& distance = line.distances[row * line.width + column];
        // The fields of neighbouring letters overlap. The larger value belongs to the nearer
        // letter, so the empty rim of one does not erase the other.
        distance = std::max(distance, glyph.distances[i]);
      }
      pen += glyph.advance;
    }
    return line;
  }

 private:
  struct Glyph {
    int left, top, width, advance;
    std::vector<std::uint8_t> distances;
  };

  const Glyph& GlyphOf(char letter) {
    if (const auto known = glyphs.find(letter); known != glyphs.end()) return known->second;
    // The glyph is first rendered as a bitmap, and the distance field is then made from that.
    FT_Load_Char(face, letter, FT_LOAD_NO_HINTING | FT_LOAD_RENDER);
    FT_Render_Glyph(face->glyph, FT_RENDER_MODE_SDF);
    const FT_GlyphSlotRec& slot = *face->glyph;
    const FT_Bitmap& bitmap = slot.bitmap;
    // The pitch serves as the width, so that Set's division and remainder match the rows even if
    // they are padded. Advances are rounded: 1504 / 64 = 23.5 becomes 24.
    return glyphs[letter] = {slot.bitmap_left,
                             slot.bitmap_top,
                             bitmap.pitch,
                             static_cast<int>((slot.advance.x + kSubpixels / 2) / kSubpixels),
                             {bitmap.buffer, bitmap.buffer + bitmap.rows * bitmap.pitch}};
  }

  FT_Library library = nullptr;
  FT_Face face = nullptr;
  std::map<char, Glyph> glyphs;
};

// In the line's own pixels, positive inside a letter.
float DistanceAt(const Lettering::Line& line, Point pixel) {
  // Beyond the line everything counts as far outside. The last column and row are left out because
  // the blend reads one pixel further right and down.
  if (pixel.x < 0 || pixel.y < 0 || pixel.x >= line.width - 1 || pixel.y >= kLineHeight - 1) return -kSpreadPixels;
  const std::uint8_t* at = &line.distances[static_cast<int>(pixel.y) * line.width + static_cast<int>(pixel.x)];
  const Point blend = glm::fract(pixel);
  const float value = glm::mix(glm::mix<float>(at[0], at[1], blend.x),
                               glm::mix<float>(at[line.width], at[line.width + 1], blend.x), blend.y);
  // For example, 192 gives (192 / 128 - 1) * 8 = 4 pixels inside the letter.
  return (value / kOnOutline - 1) * kSpreadPixels;
}

}  // namespace

Lettering::Lettering(const Model& town, const std::filesystem::path& fontFile) : labels(town.labels) {
  Typesetter typesetter(fontFile);
  for (const Label& label : labels) {
    if (!lines.contains(label.text)) lines[label.text] = typesetter.Set(label.text);
  }
}

void Lettering::Paint(Canvas& canvas, int zoom) const {
  constexpr Rgb kHalo{255, 255, 255};
  constexpr float kHaloPixels = 4;
  for (const Label& label : labels) {
    const LabelStyle& style = kStyles[static_cast<int>(label.kind)];
    if (zoom < style.firstZoom || zoom > style.lastZoom) continue;
    const Line& line = lines.at(label.text);
    const float metres = canvas.Area().size / style.emsPerTile / kEmPixels;  // per pixel of the line
    const Point along = label.direction;
    // A quarter turn clockwise, as y points north here while the rows of a line run down: along
    // (1, 0) gives down (0, -1).
    const Point down{along.y, -along.x};
    const Point middle = Point(line.width, kLineHeight) / 2.0F;
    // Half the sides of the upright box around the turned label, so only points that can matter
    // are painted.
    const Point reach = (glm::abs(along) * middle.x + glm::abs(down) * middle.y) * metres;
    // The halo comes first, so the letters lie on top of it.
    for (const auto& [colour, grow] : {std::pair{kHalo, kHaloPixels}, {style.colour, 0.0F}}) {
      canvas.Paint(label.place - reach, label.place + reach, colour, 1, [&, grow = grow](Point point) {
        const Point offset = (point - label.place) / metres;
        const float distance = DistanceAt(line, middle + Point(glm::dot(offset, along), glm::dot(offset, down)));
        // Converted from line pixels to canvas pixels; the 0.5 puts half coverage on the edge,
        // which smooths it over one pixel. The halo grows by 4, which must stay below the spread
        // of 8 for its edge to be found.
        return (distance + grow) * metres / canvas.MetresPerPixel() + 0.5F;
      });
    }
  }
}

}  // namespace Corvendale::Town
