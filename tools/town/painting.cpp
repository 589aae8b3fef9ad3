/*
 * Paints a square of the town as a street map or as aerial imagery. Both kinds sample the land
 * into a coarse Survey, colour the pixels from it, add the plots, and run over the pixels again
 * for light and water before roads and buildings go on top. Each step covers the earlier ones, so
 * the order matters: water cuts off plots that reach past the shore, while roads come later and
 * cross it like bridges. Chance comes from hashes of places in metres, so a repeated call gives
 * the same picture.
 */
#include "tools/town/painting.h"

#include <algorithm>
#include <cmath>

#include <glm/common.hpp>
#include <glm/geometric.hpp>
#include <glm/vec4.hpp>

namespace Corvendale::Town {
namespace {

// These go on above the seeds of the landscape; a shared seed would make a paint pattern repeat
// the shape of the land.
enum Seed : std::uint32_t { kFields = 600, kCanopy = 700, kGrain = 800, kPatches = 900, kCars = 1000 };

// Plots, roads and buildings are tested by one point only. One that reaches further than this from
// that point could be missing from a canvas it touches.
constexpr float kLargestFeatureMetres = 170;
// The shift of a shadow for each metre of height, away from the sun. The factor 0.7 makes shadows
// shorter than the sun's direction alone would.
constexpr Point kShadowPerMetre{-0.7F * kSun.x / kSun.z, -0.7F * kSun.y / kSun.z};
constexpr Rgb kShadow{14, 20, 30};
constexpr Rgb kWhite{255, 255, 255};

struct PlotStyle {
  Rgb map, imagery;
};
// By LandUse.
constexpr std::array kPlotStyles{PlotStyle{{236, 229, 220}, {138, 135, 128}}, PlotStyle{{230, 228, 222}, {98, 116, 72}},
                                 PlotStyle{{226, 219, 228}, {150, 147, 142}}, PlotStyle{{190, 224, 172}, {98, 130, 66}},
                                 PlotStyle{{158, 212, 176}, {78, 132, 70}}};

struct RoadStyle {
  float metres;
  float leastPixels;  // on the street map
  Rgb casing, map, verge, imagery;
};
// By RoadKind.
constexpr std::array kRoadStyles{RoadStyle{2.2F, 0, {170, 200, 152}, {248, 242, 226}, {140, 140, 100}, {186, 172, 142}},
                                 RoadStyle{8, 0.7F, {188, 184, 178}, kWhite, {158, 155, 148}, {88, 90, 94}},
                                 RoadStyle{12, 3, {214, 160, 76}, {253, 216, 134}, {164, 160, 152}, {72, 74, 79}}};

constexpr std::array kCrops{Rgb{122, 138, 76}, Rgb{168, 158, 102}, Rgb{102, 128, 68}, Rgb{142, 124, 92},
                            Rgb{138, 148, 84}};
constexpr std::array kCarPaints{Rgb{230, 230, 232}, Rgb{40, 44, 52}, Rgb{168, 44, 40}, Rgb{150, 156, 164},
                                Rgb{48, 84, 150}};

// The landscape under a canvas. It changes slowly, so it is worked out for every few pixels only.
class Survey {
 public:
  // The order of the fields is also the order of x, y, z and w in the stored vectors, so the
  // constructor and ForEachPixel must change with it.
  struct Sample {
    float shore, woodland, light, patchiness;
  };

  // A pixel is blended from the nodes before and after it. With 100 pixels there are 14 nodes a
  // row, and the last pixel, 99, needs nodes 12 and 13.
  explicit Survey(const Canvas& canvas) : columns(canvas.Size() / kStepPixels + 2) {
    const float step = kStepPixels * canvas.MetresPerPixel();
    std::vector<float> heights;
    // One more row and column than the samples, because each slope looks at the next node east and
    // south.
    for (int row = 0; row <= columns; ++row) {
      for (int column = 0; column <= columns; ++column) heights.push_back(GroundHeight(PointAt(canvas, column, row)));
    }
    for (int row = 0; row < columns; ++row) {
      for (int column = 0; column < columns; ++column) {
        const Point point = PointAt(canvas, column, row);
        const float* height = &heights[row * (columns + 1) + column];
        // Rows run southwards, so the rise to the north is this height less the one a row further
        // on.
        const Point slope = Point(height[1] - height[0], height[0] - height[columns + 1]) / step;
        // Light is 1 on level ground, less where the ground rises towards the sun and more where
        // it falls towards it. The noise spans at least two steps, as the nodes could not carry
        // finer detail.
        samples.emplace_back(ShoreDistance(point), Woodland(point), 1 - glm::dot(slope, Point(kSun)),
                             Noise(point, std::max(19.0F, 2 * step), kPatches));
      }
    }
  }

  // Calls `visit(Rgb& pixel, Point, Sample)` for the whole canvas.
  template <class Visit>
  void ForEachPixel(Canvas& canvas, Visit visit) const {
    std::vector<glm::vec4> line(columns);
    for (int row = 0; row < canvas.Size(); ++row) {
      const glm::vec4* above = &samples[row / kStepPixels * columns];
      // Blending between node rows happens once per pixel row, which leaves one blend for each
      // pixel.
      for (int i = 0; i < columns; ++i) line[i] = glm::mix(above[i], above[i + columns], Fraction(row));
      for (int column = 0; column < canvas.Size(); ++column) {
        const glm::vec4 value = glm::mix(line[column / kStepPixels], line[column / kStepPixels + 1], Fraction(column));
        visit(canvas.At(column, row), canvas.PointAt(column + 0.5F, row + 0.5F),
              Sample{value.x, value.y, value.z, value.w});
      }
    }
  }

 private:
  static constexpr int kStepPixels = 8;

  // Measures at the pixel's centre, so it runs from 0.0625 to 0.9375 within a step.
  static float Fraction(int pixel) { return (pixel % kStepPixels + 0.5F) / kStepPixels; }
  static Point PointAt(const Canvas& canvas, int column, int row) {
    return canvas.PointAt(column * kStepPixels, row * kStepPixels);
  }

  int columns;
  std::vector<glm::vec4> samples;
};

// From one colour to the other as `metres` passes zero, over the distance `softness`.
Rgb Across(Rgb below, Rgb above, float metres, float softness) {
  // At zero metres both colours count half. With a softness of 2 the change runs from -1 to 1
  // metre; the softness must be above zero.
  return glm::mix(below, above, std::clamp(metres / softness + 0.5F, 0.0F, 1.0F));
}

// The member pointer picks the map or the imagery column of the style table, so both pictures
// share this code.
void PaintPlots(Canvas& canvas, const Model& town, Rgb PlotStyle::*colour) {
  for (const Plot& plot : town.plots) {
    if (!canvas.IsNear(plot.outline[0], kLargestFeatureMetres)) continue;
    // Half a pixel of growth makes adjoining plots overlap; otherwise the ground would shine
    // through their half-covered edges.
    canvas.FillConvex(plot.outline, kPlotStyles[static_cast<int>(plot.use)].*colour, 1, canvas.MetresPerPixel() / 2);
    if (plot.use != LandUse::Pitch) continue;
    const auto mark = [&](Point from, Point to) { canvas.Stroke(from, to, 0.4F, kWhite, 0.8F); };
    for (int i = 0; i < 4; ++i) mark(plot.outline[i], plot.outline[(i + 1) % 4]);
    mark(PointOn(plot.outline, 0.5F, 0), PointOn(plot.outline, 0.5F, 1));
  }
}

// Lesser roads first, so that greater ones run over them.
template <class Paint>
void ForEachRoad(const Canvas& canvas, const Model& town, Paint paint) {
  for (const RoadKind kind : {RoadKind::Path, RoadKind::Street, RoadKind::Main}) {
    for (const Road& road : town.roads) {
      if (road.kind == kind && canvas.IsNear(road.from, kLargestFeatureMetres)) {
        paint(road, kRoadStyles[static_cast<int>(kind)]);
      }
    }
  }
}

template <class Paint>
void ForEachBuilding(const Canvas& canvas, const Model& town, Paint paint) {
  for (const Building& building : town.buildings) {
    if (canvas.IsNear(building.outline[0], kLargestFeatureMetres)) paint(building);
  }
}

// The outline, or the four wings around the courtyard.
std::vector<Quad> Wings(const Building& building) {
  // A ring is not convex, so FillConvex needs it in four pieces. Each joins a side of the outline
  // to the courtyard's side of the same index, so both must list their corners in matching order.
  if (!building.courtyard) return {building.outline};
  std::vector<Quad> wings;
  for (int i = 0; i < 4; ++i) {
    const int next = (i + 1) % 4;
    wings.push_back(
        {building.outline[i], building.outline[next], (*building.courtyard)[next], (*building.courtyard)[i]});
  }
  return wings;
}

void PaintFootprint(Canvas& canvas, const Building& building, Rgb fill, Rgb edge, float edgeWidth) {
  // Wings share their slanting ends, where a seam would show without overlap. A plain outline has
  // no such joints and keeps its exact size.
  const float overlap = building.courtyard ? canvas.MetresPerPixel() / 2 : 0;
  for (const Quad& wing : Wings(building)) canvas.FillConvex(wing, fill, 1, overlap);
  for (const auto& ring : {std::optional(building.outline), building.courtyard}) {
    for (int i = 0; ring && i < 4; ++i) canvas.Stroke((*ring)[i], (*ring)[(i + 1) % 4], edgeWidth, edge);
  }
}

Rgb Countryside(Point point, const Survey::Sample& land, float pixel) {
  constexpr Rgb kForest{48, 76, 46};
  constexpr float kCrownMetres = 6;
  Rgb forest = kForest;
  // Further out the crowns cannot show, so their noise is skipped; the limits leave room for the
  // ragged edge made below.
  if (land.woodland > -2 * kCrownMetres - pixel) {
    const float crowns = Noise(point, std::max(kCrownMetres, 1.5F * pixel), kCanopy);
    // When a pixel is larger than a crown, the noise widens with the pixel and weakens, so that
    // distant woods look even instead of speckled.
    forest *= 1 + crowns * (pixel < kCrownMetres ? 0.34F : 0.14F);
    if (land.woodland > 2 * kCrownMetres + pixel) return forest;
  }
  // Fields lie on a grid turned by about 20 degrees: strips 150 m wide, cut every 240 m. Each
  // strip shifts its cuts by its own hash, so that they do not line up across strips.
  const Point turned{0.94F * point.x + 0.34F * point.y, 0.94F * point.y - 0.34F * point.x};
  const int strip = static_cast<int>(std::floor(turned.y / 150));
  const int field = static_cast<int>(std::floor(turned.x / 240 + Hash(strip, 0, kFields)));
  // Hash stays below 1, so the index stays inside the table.
  const Rgb crop = kCrops[static_cast<std::size_t>(Hash(field, strip, kFields) * kCrops.size())];
  // Bright crowns push the edge of the wood outwards and dark ones pull it in. At most this is 76
  // * 0.34 / 3, or about 8.6 m, which is within the 12 m allowed for above.
  return Across(crop, forest, land.woodland + (forest.g - kForest.g) / 3, std::max(pixel, 2.0F));
}

Rgb Water(float depth) {
  constexpr Rgb kShallow{62, 98, 104};
  constexpr Rgb kDeep{28, 58, 82};
  // The depth here is the distance from the shore, and must not be negative. At 45 m the colour is
  // halfway to the deep one, which it nears but does not reach.
  return glm::mix(kShallow, kDeep, depth / (depth + 45));
}

void PaintTraffic(Canvas& canvas, const Road& road, const RoadStyle& style) {
  constexpr float kSlotMetres = 9;
  const float length = glm::distance(road.from, road.to);
  const Point along = (road.to - road.from) / length;
  // Roads of up to 18 m get no marks or cars. That includes a road without length, whose direction
  // is not a number.
  for (float metres = kSlotMetres; metres < length - kSlotMetres; metres += kSlotMetres) {
    const Point place = road.from + along * metres;
    if (road.kind == RoadKind::Main) canvas.Stroke(place, place + along * 3.5F, 0.3F, kWhite, 0.8F);
    // One draw decides everything: about 5 slots in 24 hold a car, the whole part picks its paint
    // and the fraction its side. A draw of 2.7 gives the third paint, left of the line from the
    // road's start to its end.
    const float chance = Hash(static_cast<int>(place.x), static_cast<int>(place.y), kCars) * 24;
    if (chance >= kCarPaints.size()) continue;
    const float side = std::fmod(chance, 1.0F) < 0.5F ? 0.3F : -0.3F;
    const Point car = place + Point(along.y, -along.x) * style.metres * side;
    // The round ends add 0.9 m each, so the car is 4.4 m long.
    canvas.Stroke(car, car + along * 2.6F, 1.8F, kCarPaints[static_cast<std::size_t>(chance)]);
    canvas.Disc(car + along * 1.8F, 0.6F, kShadow, 0.55F);
  }
}

// Each wall that faces away from the sun sweeps its shadow over the ground.
void PaintShadow(Canvas& canvas, const Building& building) {
  const Point reach = kShadowPerMetre * building.height;
  const auto sweep = [&](Point from, Point to) {
    // Positive only for walls whose outer side looks along the shadow. For the others the quad
    // below would run clockwise, which FillConvex cannot fill.
    if ((to.y - from.y) * reach.x - (to.x - from.x) * reach.y <= 0) return;
    canvas.FillConvex(Quad{to, from, from + reach, to + reach}, kShadow, 0.45F);
  };
  for (int i = 0; i < 4; ++i) {
    sweep(building.outline[i], building.outline[(i + 1) % 4]);
    // Courtyard walls face into the yard, so their corners are passed in reverse.
    if (building.courtyard) sweep((*building.courtyard)[(i + 1) % 4], (*building.courtyard)[i]);
  }
}

void PaintRoof(Canvas& canvas, const Building& building) {
  const Quad& outline = building.outline;
  if (!building.gabled) {
    PaintFootprint(canvas, building, building.roof, building.roof * 1.22F, 0.7F);
    for (const float v : {0.3F, 0.7F}) {
      canvas.Stroke(PointOn(outline, 0.14F, v), PointOn(outline, 0.14F, v + 0.05F), 2, building.roof * 0.72F);
    }
    return;
  }
  // Positive when the side from corner 0 to corner 1 faces the sun, negative when it faces away,
  // so one half of the roof brightens by as much as the other darkens.
  const float sunward = glm::dot(glm::normalize(outline[0] - outline[3]), Point(kSun)) * 0.36F;
  // The whole roof is filled first and the other half laid over it, so no ground shows along the
  // ridge.
  canvas.FillConvex(outline, building.roof * (1 - sunward));
  canvas.FillConvex(Quad{outline[0], outline[1], PointOn(outline, 1, 0.5F), PointOn(outline, 0, 0.5F)},
                    building.roof * (1 + sunward));
}

void PaintTrees(Canvas& canvas, const Model& town) {
  // Must cover a crown together with its shadow, or trees just off the canvas would lose the part
  // that falls on it.
  constexpr float kReachMetres = 12;
  for (const Tree& tree : town.trees) {
    if (!canvas.IsNear(tree.place, kReachMetres)) continue;
    canvas.Disc(tree.place + kShadowPerMetre * tree.radius * 1.6F, tree.radius, kShadow, 0.4F);
    canvas.Disc(tree.place, tree.radius, tree.colour);
    canvas.Disc(tree.place + Point(kSun) * tree.radius * 0.45F, tree.radius * 0.62F, tree.colour * 1.35F, 0.7F);
  }
}

}  // namespace

Canvas PaintStreetMap(const Model& town, Square area, int pixels) {
  constexpr Rgb kLand{240, 238, 226};
  constexpr Rgb kWood{186, 214, 168};
  constexpr Rgb kWater{156, 200, 230};
  constexpr Rgb kHouse{208, 198, 188};
  constexpr Rgb kHouseEdge{178, 166, 154};
  Canvas canvas(area, pixels);
  const float pixel = canvas.MetresPerPixel();
  const Survey survey(canvas);
  survey.ForEachPixel(canvas, [=](Rgb& colour, Point, const Survey::Sample& land) {
    colour = Across(kLand, kWood, land.woodland, pixel);
  });
  PaintPlots(canvas, town, &PlotStyle::map);
  // Runs after the plots, so that they are shaded with the land and end at the shore. The light is
  // softened: 0.5 darkens the map only to 0.7.
  survey.ForEachPixel(canvas, [=](Rgb& colour, Point, const Survey::Sample& land) {
    colour = Across(kWater, colour * (0.4F + 0.6F * land.light), land.shore, pixel);
  });
  // At 10 m a pixel a main road grows from 12 to 30 m so that it stays readable, while a path has
  // no minimum and fades.
  const auto width = [pixel](const RoadStyle& style) { return std::max(style.metres, style.leastPixels * pixel); };
  // All casings go down before any filling, so that roads open into each other at junctions
  // instead of being cut by an outline.
  ForEachRoad(canvas, town, [&](const Road& road, const RoadStyle& style) {
    canvas.Stroke(road.from, road.to, width(style) + std::min(2.4F * pixel, width(style)), style.casing);
  });
  ForEachRoad(canvas, town, [&](const Road& road, const RoadStyle& style) {
    canvas.Stroke(road.from, road.to, width(style), style.map);
  });
  ForEachBuilding(canvas, town, [&](const Building& building) {
    PaintFootprint(canvas, building, kHouse, kHouseEdge, std::min(1.2F * pixel, 0.8F));
  });
  return canvas;
}

Canvas PaintImagery(const Model& town, Square area, int pixels) {
  constexpr Rgb kSand{164, 154, 124};
  constexpr float kBeachMetres = 2.5F;
  constexpr float kTrafficVisibleMetres = 1.5F;  // per pixel
  Canvas canvas(area, pixels);
  const float pixel = canvas.MetresPerPixel();
  const Survey survey(canvas);
  survey.ForEachPixel(canvas, [=](Rgb& colour, Point point, const Survey::Sample& land) {
    // Pixels further out are skipped, since the water below covers them completely.
    if (land.shore > -pixel) colour = Countryside(point, land, pixel);
  });
  PaintPlots(canvas, town, &PlotStyle::imagery);
  survey.ForEachPixel(canvas, [=](Rgb& colour, Point point, const Survey::Sample& land) {
    const float grain = Hash(static_cast<int>(point.x * 8), static_cast<int>(point.y * 8), kGrain) - 0.5F;
    colour *= land.light * (1 + 0.055F * land.patchiness + 0.09F * grain);
    // Beyond this distance both blends below would return the colour unchanged.
    if (land.shore > 2 * kBeachMetres + pixel) return;
    // Sand and water come after the shading, so the slope of the land does not darken them. Sand
    // goes first, as the water has to cover its outer edge.
    colour = Across(kSand, colour, land.shore - kBeachMetres, std::max(kBeachMetres, 2 * pixel));
    colour = Across(Water(std::max(0.0F, -land.shore)) * (1 + 0.04F * grain), colour, land.shore, pixel);
  });
  ForEachRoad(canvas, town, [&](const Road& road, const RoadStyle& style) {
    canvas.Stroke(road.from, road.to, style.metres * 1.45F, style.verge);
  });
  ForEachRoad(canvas, town, [&](const Road& road, const RoadStyle& style) {
    canvas.Stroke(road.from, road.to, style.metres, style.imagery);
    // Cars are painted along with their road, so a greater road that follows covers those of a
    // lesser one at the crossing.
    if (road.kind != RoadKind::Path && pixel < kTrafficVisibleMetres) PaintTraffic(canvas, road, style);
  });
  PaintTrees(canvas, town);
  // Shadows of all buildings come before the first roof. They fall on roads and trees, but taking
  // each building in one go would also darken roofs already painted.
  ForEachBuilding(canvas, town, [&](const Building& building) { PaintShadow(canvas, building); });
  ForEachBuilding(canvas, town, [&](const Building& building) { PaintRoof(canvas, building); });
  return canvas;
}

}  // namespace Corvendale::Town
