#include "hud/indicator/detachable_panel.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <limits>
#include <optional>
#include <ranges>
#include <span>

#include "core/logging/logger.h"
#include "engine/animation/easing.h"
#include "engine/render/camera.h"
#include "engine/scene/scene.h"
#include "engine/widgets/layout.h"
#include "hud/indicator/elements.h"
#include "hud/instruments/compass.h"
#include "services/events/drone_events.h"
#include "ui/behaviours/hud_area.h"
#include "ui/behaviours/snappable_look_rotator.h"
#include "ui/belt/belt_controls.h"

namespace Corvendale::Hud {

using namespace Engine;

namespace {

const Logger kLog("DroneIndicatorDetachablePanel");

constexpr float kMaxUnsnappedMetres = 10;
// About a degree between the panel and the HUD.
constexpr float kHudMargin = 0.02F;
constexpr float kClearanceSeconds = 0.25F;
// Half a degree between two panels.
constexpr float kPanelMargin = 0.01F;
// A panel may come as close as this to a sign that it keeps clear of, about a tenth of a degree, as a marker's
// information stands just above its pin.
constexpr float kSignMargin = 0.002F;
constexpr float kMarginTolerance = 0.99F;
// A move in the direction of the last one wins over a move the other way that is no shorter than this share of it.
constexpr float kSameSideShare = 0.8F;
// A move to the side that the drone stands on, of those whose panels stand in the way, wins over one the other way that
// is no shorter than this share of it.
constexpr float kOwnSideShare = 0.85F;
constexpr Vec2 kZero2{0, 0};

// Of the drones about as near as one another, the one that came first stays in front: another comes before it only
// when it is nearer by this share.
constexpr float kNearerShare = 0.1F;
// A layout whose panels, areas and belt have moved by no more than this in view since it was laid out is kept: it is
// under a third of the margin between two panels, so that two that close in on each other by twice as much stay clear,
// and about two pixels on a desktop's view.
constexpr float kStillInView = 0.003F;
// Less than this, in view, is less than a pixel.
constexpr float kWithinAPixel = 0.0008F;
// A panel that moves aside comes to rest this close to where it goes, in view: a hundredth of a pixel.
constexpr float kSettledInView = kWithinAPixel / 100;
// So many frames, at most, pass before a panel sees again whether each of its wings is shown at all.
constexpr std::size_t kShownCheckFrames = 8;
// A panel that stands this much further from its drone than its own wings do, in view, points at it, until it has come
// back to within half of it.
constexpr float kLeaderFrom = 0.03F;
// A panel that stood in view slides from there by at most this, about a degree and a half, rather than leave for
// another place; and leaves it only for one nearer its drone by more.
constexpr float kStepInView = 0.03F;
// Further than this, about five degrees, the layout moves a panel to another place.
constexpr float kLeapInView = 0.09F;
// What a drone's brackets reach to, sight lines and all, in their own units: their arcs stand one unit to either side.
constexpr Vec2 kBracketsReach{1.15F, 0.8F};
// About a third of a degree on either side of a drone's height line.
constexpr float kHeightLineHalfWidth = 0.006F;
// Where neither side nor above has room in view, a panel tries as many heights as this, the nearest first, for a place
// beside the others.
constexpr std::size_t kHeightsTried = 16;
// Once this many panels have found no room in view, the others do not look for any but beside the rest.
constexpr std::size_t kPanelsWithoutRoom = 4;
// A marker's information that finds no room beside the others looks at so many places anywhere in view at most, the
// nearest first, each found from so many moves along either axis at most, the shortest.
constexpr std::size_t kPlacesWeighed = 4096;
constexpr std::size_t kMovesAlongEach = 128;

// The moves along one axis, between `from` and `to` and not at either, for which a wing meets another rectangle.
struct BlockedMoves {
  float from;
  float to;
};

// A move that takes the wings clear, and what it costs.
struct CandidateMove {
  Vec2 move;
  float cost;
  int order;
};

// Where a move in the direction of the move before costs a little less, so that nothing jumps from side to side.
float CostOf(const Vec2& move, const Vec2& previous) {
  return glm::length(move) * (glm::dot(move, previous) > 0 ? kSameSideShare : 1.0F);
}

Vec2 MoveAlong(int axis, float along) { return axis == 0 ? Vec2(along, 0) : Vec2(0, along); }

bool Overlap(float fromA, float toA, float fromB, float toB, float within) {
  return fromA < toB + within && fromB < toA + within;
}

// The moves along `axis` for which `wing`, whose edges move by `shares` of a move, meets `other`, if it meets it for
// any.
std::optional<BlockedMoves> BlockedBy(const ViewRect& wing, const ViewRect& other, int axis, float within,
                                      const EdgeShares& shares = {}) {
  const int across = 1 - axis;
  if (!Overlap(wing.min[across], wing.max[across], other.min[across], other.max[across], within)) return std::nullopt;
  return BlockedMoves{shares.UpperTo(wing, axis, other.min[axis] - within),
                      shares.LowerTo(wing, axis, other.max[axis] + within)};
}

// Joins spans sorted by where they start into the stretches that they block together, in place. Between two that
// leave less than `slack` free, nothing is free either.
void JoinSpans(std::vector<BlockedMoves>& spans, float slack) {
  std::size_t joined = 0;
  for (const BlockedMoves& span : spans) {
    if (joined > 0 && span.from < spans[joined - 1].to + slack) {
      spans[joined - 1].to = std::max(spans[joined - 1].to, span.to);
    } else {
      spans[joined++] = span;
    }
  }
  spans.resize(joined);
}

// Joins, as JoinSpans joins them, the spans of `a` and `b`, each sorted by where they start, into `joined`, as they
// come in that order: what JoinSpans would make of the two merged, without the merged copy.
void MergeJoined(std::span<const BlockedMoves> a, std::span<const BlockedMoves> b, float slack,
                 std::vector<BlockedMoves>& joined) {
  joined.clear();
  std::size_t i = 0;
  std::size_t j = 0;
  while (i < a.size() || j < b.size()) {
    // Of two that start together, the one of `a` first, as a merge takes them.
    const BlockedMoves& span = j == b.size() || (i < a.size() && !(b[j].from < a[i].from)) ? a[i++] : b[j++];
    if (!joined.empty() && span.from < joined.back().to + slack) {
      joined.back().to = std::max(joined.back().to, span.to);
    } else {
      joined.push_back(span);
    }
  }
}

// The stretches of moves along `axis` for which any of `wings` meets any of `taken`, which are sorted along it by their
// lower edges, joined as JoinSpans joins them, into `stretches`. The spans of one wing come sorted by where they start
// already, and are joined as they come, without being kept; then the stretches of the wings are joined together, which
// joins the same as joining all their spans at once.
template <int axis>
void BlockedStretches(std::span<const ViewRect> wings, std::span<const EdgeShares> shares,
                      std::span<const ViewRect> taken, float within, float slack,
                      std::vector<BlockedMoves>& stretches) {
  thread_local std::vector<BlockedMoves> ofWing;
  thread_local std::vector<BlockedMoves> merged;
  stretches.clear();
  constexpr int across = 1 - axis;
  for (std::size_t i = 0; i < wings.size(); ++i) {
    std::vector<BlockedMoves>& into = i == 0 ? stretches : ofWing;
    into.clear();
    // As BlockedBy reckons them, without its call for each of the many that lie beside the wing.
    const ViewRect& wing = wings[i];
    const float low = wing.min[across];
    const float high = wing.max[across] + within;
    const EdgeShares& share = shares[i];
    // A span that starts below where the stretch so far ends, and `slack` beyond, joins it; before the first, none.
    constexpr float kNone = std::numeric_limits<float>::lowest();
    float joinsBelow = kNone;
    BlockedMoves stretch{};
    for (const ViewRect& other : taken) {
      if (!(low < other.max[across] + within && other.min[across] < high)) continue;
      const float from = share.UpperTo(wing, axis, other.min[axis] - within);
      const float to = share.LowerTo(wing, axis, other.max[axis] + within);
      if (from < joinsBelow) {
        if (stretch.to < to) {
          stretch.to = to;
          joinsBelow = to + slack;
        }
        continue;
      }
      if (joinsBelow != kNone) into.push_back(stretch);
      stretch = {from, to};
      joinsBelow = to + slack;
    }
    if (joinsBelow != kNone) into.push_back(stretch);
    if (i == 0 || ofWing.empty()) continue;
    MergeJoined(stretches, ofWing, slack, merged);
    stretches.swap(merged);
  }
}

bool Blocks(std::span<const BlockedMoves> stretches, float along) {
  return std::ranges::any_of(stretches,
                             [along](const BlockedMoves& span) { return span.from < along && along < span.to; });
}

// The clear moves along `axis` that take the wings just past either end of each stretch, `slack` beyond it, each with
// its cost; with `upward`, only those up or to the right. Each starts from `from`, across the axis.
void AddClearMoves(std::vector<CandidateMove>& candidates, std::span<const BlockedMoves> stretches, int axis,
                   float slack, const Vec2& previous, bool upward = false, const Vec2& from = kZero2) {
  for (const BlockedMoves& span : stretches) {
    for (const float along : {span.to + slack, span.from - slack}) {
      if (along == 0 || (upward && along < 0)) continue;
      const Vec2 move = from + MoveAlong(axis, along);
      candidates.push_back({move, CostOf(move, previous), static_cast<int>(candidates.size())});
    }
  }
}

// The cheapest of `candidates` that `accept` takes; of those that cost the same, the one added first. Each is put to
// `accept` in that order, until one is taken.
std::optional<Vec2> Cheapest(std::vector<CandidateMove>& candidates, FunctionRef<bool(const Vec2&)> accept) {
  const auto before = [](const CandidateMove& a, const CandidateMove& b) {
    return a.cost != b.cost ? a.cost < b.cost : a.order < b.order;
  };
  if (candidates.empty()) return std::nullopt;
  // Most often the cheapest is taken: only where it is not are they all sorted.
  const auto cheapest = std::ranges::min_element(candidates, before);
  if (!accept || accept(cheapest->move)) return cheapest->move;
  std::ranges::sort(candidates, before);
  for (const CandidateMove& candidate : candidates | std::views::drop(1)) {
    if (accept(candidate.move)) return candidate.move;
  }
  return std::nullopt;
}

// Where it went.
std::size_t InsertSorted(std::vector<ViewRect>& rects, const ViewRect& rect, int axis) {
  const auto at =
      std::ranges::upper_bound(rects, rect.min[axis], {}, [axis](const ViewRect& r) { return r.min[axis]; });
  const auto index = at - rects.begin();
  rects.insert(at, rect);
  return static_cast<std::size_t>(index);
}

// Sorts `rects` by their lower edges along `axis`, those that start together in the order they came in, as a stable
// sort would, but without the buffer that one takes from the heap on every call: a frame allocates nothing.
void SortStably(std::vector<ViewRect>& rects, int axis) {
  thread_local std::vector<std::pair<float, std::size_t>> keys;
  thread_local std::vector<ViewRect> sorted;
  keys.clear();
  for (std::size_t i = 0; i < rects.size(); ++i) keys.emplace_back(rects[i].min[axis], i);
  std::ranges::sort(keys);
  sorted.clear();
  for (const auto& [low, i] : keys) sorted.push_back(rects[i]);
  rects.swap(sorted);
}

// Merges `added`, sorted by lower edges along `axis` and in its own order where they are the same, into `rects`, sorted
// so too, as inserting each of `added` in its own order with InsertSorted would, in one pass: `owners`, where given,
// gets `owner` at the same places.
void MergeSorted(std::vector<ViewRect>& rects, std::span<const ViewRect> added, int axis,
                 std::vector<const DetachablePanelHudClearance*>* owners, const DetachablePanelHudClearance* owner) {
  if (added.empty()) return;
  const auto low = [axis](const ViewRect& rect) { return rect.min[axis]; };
  thread_local std::vector<ViewRect> into;
  thread_local std::vector<const DetachablePanelHudClearance*> intoOwners;
  into.clear();
  intoOwners.clear();
  std::size_t j = 0;
  for (std::size_t i = 0; i < rects.size(); ++i) {
    // One that starts where one already there does goes after it.
    for (; j < added.size() && low(added[j]) < low(rects[i]); ++j) {
      into.push_back(added[j]);
      if (owners != nullptr) intoOwners.push_back(owner);
    }
    into.push_back(rects[i]);
    if (owners != nullptr) intoOwners.push_back((*owners)[i]);
  }
  for (; j < added.size(); ++j) {
    into.push_back(added[j]);
    if (owners != nullptr) intoOwners.push_back(owner);
  }
  rects.swap(into);
  if (owners != nullptr) owners->swap(intoOwners);
}

// Takes out of `rects`, sorted by lower edges along `axis`, for each of `removed`, sorted so too, the first that equals
// it and is not taken out already, as finding and erasing each in turn would, in one pass; and of `owners`, where
// given, the same.
void RemoveSorted(std::vector<ViewRect>& rects, std::span<const ViewRect> removed, int axis,
                  std::vector<const DetachablePanelHudClearance*>* owners) {
  if (removed.empty()) return;
  const auto low = [axis](const ViewRect& rect) { return rect.min[axis]; };
  thread_local std::vector<char> gone;
  gone.assign(removed.size(), 0);
  std::size_t from = 0;  // of `removed`, the first that may start where the one looked at does, or further along
  std::size_t kept = 0;
  for (std::size_t i = 0; i < rects.size(); ++i) {
    const ViewRect& rect = rects[i];
    for (; from < removed.size() && low(removed[from]) < low(rect); ++from) {
    }
    bool remove = false;
    for (std::size_t k = from; k < removed.size() && !(low(rect) < low(removed[k])); ++k) {
      if (gone[k] == 0 && removed[k].min == rect.min && removed[k].max == rect.max) {
        gone[k] = 1;
        remove = true;
        break;
      }
    }
    if (remove) continue;
    if (kept != i) {
      rects[kept] = rect;
      if (owners != nullptr) (*owners)[kept] = (*owners)[i];
    }
    ++kept;
  }
  rects.resize(kept);
  if (owners != nullptr) owners->resize(kept);
}

// The part of `rects`, sorted by their left edges and none wider than `widest`, that may reach between `from` and `to`
// across.
std::span<const ViewRect> ReachingAcross(std::span<const ViewRect> rects, float widest, float from, float to) {
  const auto left = [](const ViewRect& rect) { return rect.min.x; };
  const auto first = std::ranges::lower_bound(rects, from - widest, {}, left);
  const auto last = std::ranges::upper_bound(first, rects.end(), to, {}, left);
  return {first, last};
}

bool IsNear(const ViewRect& a, const ViewRect& b, float within) {
  const Vec2 apart = glm::max(glm::abs(a.min - b.min), glm::abs(a.max - b.max));
  return apart.x <= within && apart.y <= within;
}

// The main camera's view, as seen from the head; everywhere, where there is none.
ViewRect InView() {
  const Ref<Camera>& camera = Scene::Current().System<CameraList>().main;
  if (!camera || camera->orthographicHalfHeight)
    return {Vec2(std::numeric_limits<float>::lowest()), Vec2(std::numeric_limits<float>::max())};
  const float halfHeight = std::tan(glm::radians(camera->fieldOfViewDeg) / 2);
  const Vec2 half(halfHeight * camera->aspect, halfHeight);
  return {-half + kPanelMargin, half - kPanelMargin};
}

// How far `rects`, moved by `move`, reach out of `view`, summed over their sides.
float OutOfView(std::span<const ViewRect> rects, std::span<const EdgeShares> shares, const ViewRect& view,
                const Vec2& move) {
  float out = 0;
  for (std::size_t i = 0; i < rects.size(); ++i) {
    const ViewRect moved = shares[i].Move(rects[i], move);
    const Vec2 below = glm::max(view.min - moved.min, 0.0F);
    const Vec2 above = glm::max(moved.max - view.max, 0.0F);
    out += below.x + below.y + above.x + above.y;
  }
  return out;
}

// The moves to the side, from the left to the right, beyond which `rects` would reach further out of `view` than by
// `outOfView` and a pixel, summed over their sides as OutOfView sums them: beyond them, the one edge of one of them
// that crosses an edge of the view alone reaches further. With a margin, so that rounding takes none of those within
// out.
std::pair<float, float> SidewaysInView(std::span<const ViewRect> rects, std::span<const EdgeShares> shares,
                                       const ViewRect& view, float outOfView) {
  const float reach = outOfView + kWithinAPixel;
  float left = std::numeric_limits<float>::lowest();
  float right = std::numeric_limits<float>::max();
  for (std::size_t i = 0; i < rects.size(); ++i) {
    left = std::max(left, shares[i].LowerTo(rects[i], 0, view.min.x - reach));
    right = std::min(right, shares[i].UpperTo(rects[i], 0, view.max.x + reach));
  }
  return {left - kPanelMargin, right + kPanelMargin};
}

// Points in the world in the head's space, as its InverseTransformPoint reckons them, with what that looks up for each
// point looked up once for many.
class FromHead {
 public:
  explicit FromHead(const Object& head)
      : head(head),
        position(head.Position()),
        turn(Inverse(head.Rotation())),
        scale(head.WorldScale()),
        even(head.ScalesEvenly()) {}

  Vec3 operator()(const Vec3& world) const {
    if (!even) return head.InverseTransformPoint(world);
    const Vec3 turned = turn * (world - position);
    const auto divide = [](float a, float b) { return b == 0 ? 0 : a / b; };
    return {divide(turned.x, scale.x), divide(turned.y, scale.y), divide(turned.z, scale.z)};
  }

 private:
  const Object& head;
  Vec3 position;
  Quat turn;
  Vec3 scale;
  bool even;
};

// The element's corners as seen from the head, shifted by `shift` in the world, and how far ahead of it each stands;
// none if any of them lies behind it.
std::optional<std::array<Vec2, 4>> SeenCorners(const FromHead& fromHead, const Object& object,
                                               const Vec3& shift = kZero, std::array<float, 4>* depths = nullptr) {
  const auto* element = object.Get<Element>();
  if (element == nullptr || !object.IsActiveInHierarchy()) return std::nullopt;
  const Vec2 half = element->Size() / 2.0F;
  if (half.x <= 0 || half.y <= 0) return std::nullopt;
  std::array<Vec2, 4> corners{-half, Vec2(half.x, -half.y), Vec2(-half.x, half.y), half};
  const Mat4& toWorld = object.LocalToWorld();
  for (std::size_t i = 0; i < corners.size(); ++i) {
    const Vec3 seen = fromHead(Vec3(toWorld * Vec4(corners[i], 0, 1)) + shift);
    if (seen.z < Ui::kNearestSeenDepth) return std::nullopt;
    corners[i] = {seen.x / seen.z, seen.y / seen.z};
    if (depths != nullptr) (*depths)[i] = seen.z;
  }
  return corners;
}

float EdgeAt(const Vec2& bottom, const Vec2& top, float y) {
  return top.y - bottom.y > 0 ? Lerp(bottom.x, top.x, std::clamp((y - bottom.y) / (top.y - bottom.y), 0.0F, 1.0F))
                              : bottom.x;
}

// The outline moved by `move`, each corner by its own share.
ViewQuad MovedQuad(const ViewQuad& quad, const EdgeShares& shares, const Vec2& move) {
  const std::array<float, 4>& share = shares.ofCorners;
  return {quad.bottomLeft + move * share[0], quad.bottomRight + move * share[1], quad.topLeft + move * share[2],
          quad.topRight + move * share[3]};
}

// The point of the outline, or of what it holds, nearest `point`: where a line from there ends at the outline, rather
// than at the rectangle around it, which a leaning outline leaves a corner of to cut through.
Vec2 NearestOn(const ViewQuad& quad, const Vec2& point) {
  const std::array<Vec2, 4> corners{quad.bottomLeft, quad.bottomRight, quad.topRight, quad.topLeft};
  Vec2 nearest = point;
  float best = std::numeric_limits<float>::max();
  int inside = 0;
  for (std::size_t i = 0; i < corners.size(); ++i) {
    const Vec2& a = corners[i];
    const Vec2 edge = corners[(i + 1) % corners.size()] - a;
    const Vec2 to = point - a;
    inside += edge.x * to.y - edge.y * to.x >= 0 ? 1 : -1;
    const float length = glm::dot(edge, edge);
    const Vec2 on = a + edge * (length > 0 ? std::clamp(glm::dot(to, edge) / length, 0.0F, 1.0F) : 0.0F);
    if (const float apart = glm::distance(on, point); apart < best) {
      best = apart;
      nearest = on;
    }
  }
  return std::abs(inside) == static_cast<int>(corners.size()) ? point : nearest;
}

// A wing whose nearest edge lies no further from the drone than this share more than the nearer wing's is about as
// near: a panel's line may end at either, as it does at a panel that stands square under its drone or over it.
constexpr float kAboutAsNearShare = 0.1F;

// A panel's line to its drone, and the wing it ends at.
struct Leader {
  ViewSegment line;
  std::size_t wing = 0;
};

// Where a moved panel's line to its drone runs in view, with its wings, as they would stand without moving aside,
// moved by `move`: from beside the drone, as far from it as the nearest of those wings, to the nearest edge of the
// nearer wing as moved, or of `wing` while that is about as near and its end in `view`. None while the panel stands too
// near its drone to point at it (by half the distance at which it begins to, as it goes on pointing until it comes that
// near), or where the line would end out of `view`. `quads` are the wings' outlines as they would stand alone, and
// `move` is reckoned from there.
std::optional<Leader> LeaderAt(const Vec2& drone, std::span<const ViewQuad> quads, std::span<const EdgeShares> shares,
                               const Vec2& move, const ViewRect& view, std::optional<std::size_t> wing = std::nullopt,
                               float from = kLeaderFrom / 2) {
  float besideDrone = std::numeric_limits<float>::max();
  float length = std::numeric_limits<float>::max();
  Vec2 end = drone;
  std::size_t endsAt = 0;
  std::optional<std::pair<float, Vec2>> atWing;
  for (std::size_t i = 0; i < quads.size() && i < shares.size(); ++i) {
    const ViewRect around = quads[i].Around();
    besideDrone = std::min(besideDrone, glm::distance(drone, glm::clamp(drone, around.min, around.max)));
    const Vec2 nearest = NearestOn(MovedQuad(quads[i], shares[i], move), drone);
    const float to = glm::distance(drone, nearest);
    if (to < length) {
      length = to;
      end = nearest;
      endsAt = i;
    }
    if (wing == i) atWing = std::pair(to, nearest);
  }
  const auto inView = [&view](const Vec2& point) {
    return glm::all(glm::greaterThanEqual(point, view.min)) && glm::all(glm::lessThanEqual(point, view.max));
  };
  // Only to an end in view, where the line to the nearer is drawn.
  if (atWing && atWing->first <= length * (1 + kAboutAsNearShare) && inView(atWing->second)) {
    std::tie(length, end) = *atWing;
    endsAt = *wing;
  }
  if (quads.empty() || length - besideDrone <= from || !inView(end)) return std::nullopt;
  return Leader{{drone + (end - drone) * (besideDrone / length), end}, endsAt};
}

// Whether the segment passes through the rectangle.
bool Crosses(const ViewSegment& line, const ViewRect& rect) {
  float enters = 0;
  float leaves = 1;
  const Vec2 along = line.to - line.from;
  for (int axis = 0; axis < 2; ++axis) {
    const float low = rect.min[axis] - line.from[axis];
    const float high = rect.max[axis] - line.from[axis];
    if (along[axis] == 0) {
      if (low >= 0 || high <= 0) return false;
      continue;
    }
    const float a = low / along[axis];
    const float b = high / along[axis];
    enters = std::max(enters, std::min(a, b));
    leaves = std::min(leaves, std::max(a, b));
    if (enters >= leaves) return false;
  }
  return true;
}

// Whether two segments cross each other.
bool Cross(const ViewSegment& a, const ViewSegment& b) {
  const auto side = [](const Vec2& from, const Vec2& to, const Vec2& point) {
    const Vec2 along = to - from;
    const Vec2 off = point - from;
    return along.x * off.y - along.y * off.x;
  };
  const float c = side(a.from, a.to, b.from);
  const float d = side(a.from, a.to, b.to);
  const float e = side(b.from, b.to, a.from);
  const float f = side(b.from, b.to, a.to);
  return ((c < 0 && d > 0) || (c > 0 && d < 0)) && ((e < 0 && f > 0) || (e > 0 && f < 0));
}

// A panel's line to its drone keeps this clear of what it passes, about a tenth of a degree, in view.
constexpr float kLeaderMargin = kSignMargin;
// The panels after it keep clear of it as of pieces about this long, in view, each the rectangle around it; at most so
// many.
constexpr float kLeaderPiece = 0.02F;
constexpr int kLeaderPieces = 32;
// About the line's half width, in view.
constexpr float kLeaderHalfWidth = 0.001F;

}  // namespace

void DroneIndicatorDetachablePanel::UpdateHeading(float headingDeg) { headingUpdater->UpdateHeadingState(headingDeg); }

void DroneIndicatorDetachablePanel::OnInitialize() {
  for (auto* receiver : Owner().AllInChildren<DetachablePanelEventReceiver>()) receiver->Initialize(*this);
  if (rotator->autoUpdate) {
    kLog.Error("Rotator set to auto update. Auto update must be turned off, since we update it manually.");
  }
  rotator->trackedTransform = Head();
  rotator->snappingTransform = droneIndicator->Owner();

  listeners += rotator->SnapPhaseChanged().Subscribe([this](float phase) { SetSnapPhase(phase); });
  SetSnapPhase(rotator->SnapPhase());
  listeners += rotator->IsSnappedChanged().Subscribe([this](bool isSnapped) { IsSnappedEvent.Send(isSnapped); });
  IsSnappedEvent.Send(rotator->IsSnapped());
  listeners.OnEvent<DronePanelCanDetachEvent>([this](const DronePanelCanDetachEvent& setting) {
    using enum Ui::SnappableLookRotator::ForcedSnapState;
    rotator->SetForcedSnapState(setting.CanDetach ? None : ForceSnapped);
  });
}

void DroneIndicatorDetachablePanel::OnUpdateElement() {
  rotator->UpdateRotator();

  const float toDrone = droneIndicator->CurrentDistanceToUser();
  const float distance = Lerp(std::min(toDrone, kMaxUnsnappedMetres), toDrone, easedPanelPhase);
  distanceAndScalingTransform->SetLocalPosition(kForward * distance);
  distanceAndScalingTransform->SetLocalScale(droneIndicator->GetIndicatorScaleAtDistance(distance) * kPanelScaleFactor);
  // Only a panel snapped onto its drone points at it.
  if (clearance) {
    clearance->atItsDrone = easedPanelPhase >= 1;
    clearance->drone = droneIndicator->id;
    clearance->indicator = droneIndicator;
  }

  const float anchorScale =
      droneIndicator->CurrentBracketSize() / (droneIndicator->CurrentIndicatorScale() * kPanelScaleFactor);
  if (Approximately(anchorScale, bracketAnchorScale)) return;
  bracketAnchorScale = anchorScale;
  BracketAnchorScaleEvent.Send(anchorScale);
}

void DroneIndicatorDetachablePanel::SetSnapPhase(float phase) {
  easedPanelPhase = Eased(Ease::InOutCubic, phase);
  SnapPhaseEvent.Send(phase);
  EasedSnapPhaseEvent.Send(easedPanelPhase);
}

void DroneIndicatorDetachablePanel::ShowFrame(bool whole) {
  for (const auto& bracket : {bracketLeft, bracketRight, bracketBottom}) bracket->SetActive(whole);
  bracketTop->SetActive(true);
  if (clearance) clearance->focused = whole;
}

ViewRect ViewQuad::Around() const {
  return {glm::min(glm::min(bottomLeft, bottomRight), glm::min(topLeft, topRight)),
          glm::max(glm::max(bottomLeft, bottomRight), glm::max(topLeft, topRight))};
}

ViewQuad ViewQuad::Moved(const Vec2& offset) const {
  return {bottomLeft + offset, bottomRight + offset, topLeft + offset, topRight + offset};
}

EdgeShares EdgeShares::Of(const std::array<Vec2, 4>& corners, const std::array<float, 4>& shares) {
  EdgeShares edges;
  edges.ofCorners = shares;
  // Each edge is made by the two corners outermost across it, of which the outer one makes it where the two stand.
  const auto edge = [&](int axis, bool upper, float& share, float& other, float& inside) {
    std::array<std::size_t, 4> order{0, 1, 2, 3};
    std::ranges::sort(order, [&](std::size_t a, std::size_t b) {
      return upper ? corners[a][axis] > corners[b][axis] : corners[a][axis] < corners[b][axis];
    });
    share = shares[order[0]];
    other = shares[order[1]];
    inside = std::abs(corners[order[0]][axis] - corners[order[1]][axis]);
  };
  edge(0, false, edges.min.x, edges.minOther.x, edges.minInside.x);
  edge(1, false, edges.min.y, edges.minOther.y, edges.minInside.y);
  edge(0, true, edges.max.x, edges.maxOther.x, edges.maxInside.x);
  edge(1, true, edges.max.y, edges.maxOther.y, edges.maxInside.y);
  return edges;
}

EdgeShares EdgeShares::After(const ViewRect& rect, const Vec2& move) const {
  EdgeShares after = *this;
  for (int axis = 0; axis < 2; ++axis) {
    const float lowOuter = rect.min[axis] + move[axis] * min[axis];
    const float lowInner = rect.min[axis] + minInside[axis] + move[axis] * minOther[axis];
    if (lowInner < lowOuter) std::swap(after.min[axis], after.minOther[axis]);
    after.minInside[axis] = std::abs(lowInner - lowOuter);
    const float highOuter = rect.max[axis] + move[axis] * max[axis];
    const float highInner = rect.max[axis] - maxInside[axis] + move[axis] * maxOther[axis];
    if (highInner > highOuter) std::swap(after.max[axis], after.maxOther[axis]);
    after.maxInside[axis] = std::abs(highOuter - highInner);
  }
  return after;
}

ViewRect ViewQuad::Within(float bottom, float top) const {
  const float from = std::max(bottom, Bottom());
  const float to = std::min(top, Top());
  return {{std::min(EdgeAt(bottomLeft, topLeft, from), EdgeAt(bottomLeft, topLeft, to)), from},
          {std::max(EdgeAt(bottomRight, topRight, from), EdgeAt(bottomRight, topRight, to)), to}};
}

float DropToClear(const ViewQuad& panel, const ViewRect& area, float margin) {
  const float clearBelow = area.min.y - margin;
  if (panel.Bottom() >= area.max.y || panel.Top() <= clearBelow) return 0;
  const ViewRect beside = panel.Within(clearBelow, area.max.y);
  if (beside.max.x + margin <= area.min.x || beside.min.x - margin >= area.max.x) return 0;
  return panel.Top() - clearBelow;
}

Vec2 MoveToClear(std::span<const ViewRect> wings, std::span<const ViewRect> taken, float margin, const Vec2& previous,
                 FunctionRef<bool(const Vec2&)> allowed, MoveAxes axes) {
  // A move that ends exactly `margin` away is clear.
  const float within = margin * kMarginTolerance;
  const float slack = margin - within;
  // A wing and another rectangle that overlap across one axis meet for every move along it within an open span of
  // moves; those that do not can never meet by a move along it. The shortest clear moves take some wing just past the
  // end of a stretch that such spans block together. Kept, as the layout runs every frame.
  thread_local std::vector<BlockedMoves> blocked;
  thread_local std::vector<CandidateMove> candidates;
  const auto stretchesAlong = [&](int axis) {
    blocked.clear();
    for (const ViewRect& wing : wings) {
      for (const ViewRect& other : taken) {
        if (const auto span = BlockedBy(wing, other, axis, within)) blocked.push_back(*span);
      }
    }
    std::ranges::sort(blocked, {}, &BlockedMoves::from);
    JoinSpans(blocked, slack);
  };
  candidates.clear();
  stretchesAlong(0);
  if (!Blocks(blocked, 0) && (!allowed || allowed(kZero2))) return kZero2;
  AddClearMoves(candidates, blocked, 0, slack, previous);
  if (axes != MoveAxes::Sideways) {
    stretchesAlong(1);
    AddClearMoves(candidates, blocked, 1, slack, previous);
  }
  return Cheapest(candidates, allowed).value_or(kZero2);
}

void SeenHudAreas::OnCreated() {
  for (auto* area : Owner().AllInChildren<Ui::HudArea>()) areas.emplace_back(*area);
}

std::span<const SeenHudAreas::Seen> SeenHudAreas::ThisFrame() {
  if (std::exchange(seenInFrame, Time::FrameCount()) == Time::FrameCount()) return seen;
  seen.swap(seenBefore);
  inSight.swap(inSightBefore);
  seen.clear();
  inSight.clear();
  // Fixed to the head, they are rectangles in view.
  const FromHead fromHead(Owner());
  for (const auto& area : areas) {
    if (!area) continue;
    if (const auto corners = SeenCorners(fromHead, area->Owner())) {
      seen.emplace_back(area.Get(), ViewRect{(*corners)[0], (*corners)[3]});
      inSight.push_back(area->KeepsAnythingInSight());
    }
  }
  const auto same = [](const Seen& a, const Seen& b) {
    return a.first == b.first && a.second.min == b.second.min && a.second.max == b.second.max;
  };
  if (!std::ranges::equal(seen, seenBefore, same) || inSight != inSightBefore) ++version;
  return seen;
}

void SeenPanelLayout::Join(DetachablePanelHudClearance& panel, SeenHudAreas& areas) {
  reserved = areas;
  panel.shownCheckIn = panels.size() % kShownCheckFrames;
  panels.emplace_back(panel);
}

void SeenPanelLayout::Order() {
  const auto comesBefore = [](const DetachablePanelHudClearance& a, const DetachablePanelHudClearance& b) {
    if (a.focused != b.focused) return a.focused;
    return a.depth < b.depth * (1 - kNearerShare);
  };
  // Mostly in order already from the frame before.
  for (std::size_t i = 1; i < panels.size(); ++i) {
    for (std::size_t j = i; j > 0 && comesBefore(*panels[j], *panels[j - 1]); --j) std::swap(panels[j], panels[j - 1]);
  }
}

bool SeenPanelLayout::MovedSinceLaid(const DetachablePanelHudClearance& panel) {
  const std::span<const ViewRect> now = panel.seenRects;
  const auto near = [](const ViewRect& a, const ViewRect& b) { return IsNear(a, b, kStillInView); };
  return panel.focused != panel.wasFocused || !std::ranges::equal(now, panel.laidWings, near) ||
         !std::ranges::equal(panel.seenSigns, panel.laidSigns, near) ||
         !std::ranges::equal(panel.seenMarks, panel.laidMarks, near);
}

void SeenPanelLayout::TakeMeasure(DetachablePanelHudClearance& panel) {
  panel.laidWings.assign(panel.seenRects.begin(), panel.seenRects.end());
  panel.laidShares.assign(panel.seenShares.begin(), panel.seenShares.end());
  panel.laidQuads.assign(panel.seenWings.begin(), panel.seenWings.end());
  panel.laidSigns.assign(panel.seenSigns.begin(), panel.seenSigns.end());
  panel.laidMarks.assign(panel.seenMarks.begin(), panel.seenMarks.end());
  panel.laidDrop = panel.hudDrop;
  panel.laidCentre = panel.seenCentre;
  panel.wasFocused = panel.focused;
}

std::pair<std::size_t, std::uint64_t> SeenPanelLayout::TakenWithin(const ViewRect& reach) const {
  std::size_t count = 0;
  std::uint64_t latest = 0;
  const std::span<const ViewRect> reaching = ReachingAcross(takenAcross, widestAcross, reach.min.x, reach.max.x);
  const auto first = static_cast<std::size_t>(reaching.data() - takenAcross.data());
  for (std::size_t j = first; j < first + reaching.size(); ++j) {
    const DetachablePanelHudClearance* owner = ownersAcross[j];
    if (owner == nullptr || !reach.Intersects(takenAcross[j])) continue;
    ++count;
    latest = std::max(latest, owner->movedAt);
  }
  return {count, latest};
}

bool SeenPanelLayout::StandsAsPlaced(const DetachablePanelHudClearance& panel, std::size_t at) const {
  return panel.placedAt != 0 && panel.laidAt == at && !MovedSinceLaid(panel) &&
         panel.mayLookElsewhere == (withoutRoom < kPanelsWithoutRoom);
}

bool SeenPanelLayout::NothingMovedInItsWay(const DetachablePanelHudClearance& panel, std::uint64_t latestBefore) const {
  const std::optional<ViewRect>& reach = panel.inViewReach ? panel.inViewReach : panel.reach;
  if (!reach) return latestBefore <= panel.placedAt;
  // None of the wings that stood where it looked has been placed elsewhere since, nor moved by its drone by more than
  // the stillness, and no other has come there.
  const auto [count, latest] = TakenWithin(*reach);
  return count == panel.reachedWings && latest <= panel.placedAt;
}

bool SeenPanelLayout::StillWithoutRoomInView(DetachablePanelHudClearance& panel) {
  // Only what stands where it would look in view can make room there or take it: it looks among those alone, as it
  // would among all.
  probeAcross.clear();
  probeOwners.clear();
  const ViewRect& reach = *panel.inViewReach;
  const std::span<const ViewRect> reaching = ReachingAcross(takenAcross, widestAcross, reach.min.x, reach.max.x);
  const auto first = static_cast<std::size_t>(reaching.data() - takenAcross.data());
  for (std::size_t j = first; j < first + reaching.size(); ++j) {
    if (!reach.Intersects(takenAcross[j])) continue;
    probeAcross.push_back(takenAcross[j]);
    probeOwners.push_back(ownersAcross[j]);
  }
  const std::size_t reached = probeAcross.size();
  const Vec2 apart = panel.apart;
  const std::optional<ViewRect> wider = panel.reach;
  const std::size_t withoutRoomBefore = withoutRoom;
  takenAcross.swap(probeAcross);
  ownersAcross.swap(probeOwners);
  TakeSigns(panel, true);
  Place(panel, laidAreas, laidView);
  TakeSigns(panel, false);
  takenAcross.swap(probeAcross);
  ownersAcross.swap(probeOwners);
  const bool without = panel.foundNoRoom;
  if (!without) withoutRoom = withoutRoomBefore;
  panel.foundNoRoom = true;
  panel.apart = apart;
  panel.reach = wider;
  panel.inViewReach = reach;
  if (!without) return false;
  panel.reachedWings = reached;
  panel.placedAt = clock;
  return true;
}

void SeenPanelLayout::Lay() {
  if (std::exchange(laidInFrame, Time::FrameCount()) == Time::FrameCount()) return;
  const bool someLeft = std::erase_if(panels, [](const Ref<DetachablePanelHudClearance>& panel) { return !panel; }) > 0;
  const std::span<const SeenHudAreas::Seen> areas =
      reserved ? reserved->ThisFrame() : std::span<const SeenHudAreas::Seen>();
  const ViewRect view = InView();
  // As far as anything of a wing may be seen.
  seenView = {view.min - 2 * kPanelMargin, view.max + 2 * kPanelMargin};
  SeeMarks();
  for (const auto& panel : panels) {
    panel->Measure(areas);
    panel->SeeKeptClear(view, marks);
  }
  Order();
  if (!lookedForBelt && !belt) {
    lookedForBelt = true;
    Scene::Current().Root().ForEachInChildren<Ui::BeltGuiManager>([this](Ui::BeltGuiManager& manager) {
      if (auto* clearance = manager.Owner().Get<Ui::HudClearance>()) belt = *clearance;
    });
  }
  // The panels keep above the belt's columns that reach into the view, and out from beside them below.
  seenBelt.clear();
  if (belt && belt->Owner().IsActiveInHierarchy()) {
    for (const auto& column : belt->panels) {
      const auto rect = column ? Ui::Seen(Head(), *column) : std::nullopt;
      if (rect && rect->max.x > view.min.x && rect->min.x < view.max.x && rect->min.y < view.max.y) {
        InsertSorted(seenBelt, *rect, 0);
      }
    }
  }
  const auto near = [](const ViewRect& a, const ViewRect& b) { return IsNear(a, b, kStillInView); };
  const bool areasMoved =
      !near(view, laidView) || !std::ranges::equal(seenBelt, laidBelt, near) ||
      !std::ranges::equal(areas, laidAreas, [&](const SeenHudAreas::Seen& a, const SeenHudAreas::Seen& b) {
        return a.first == b.first && near(a.second, b.second);
      });
  const bool relay = !everLaid || someLeft || areasMoved;
  // Where nothing has moved, or come to another place in the order, the layout stands as it was laid out.
  if (!relay) {
    bool still = true;
    for (std::size_t i = 0; i < panels.size() && still; ++i) {
      const DetachablePanelHudClearance& panel = *panels[i];
      still = panel.laidAt == i && !MovedSinceLaid(panel);
    }
    if (still) return;
  }
  everLaid = true;
  if (relay) {
    laidView = view;
    laidAreas.assign(areas.begin(), areas.end());
    laidBelt.swap(seenBelt);
    // Whatever is below a column is as much out of bounds as the column itself.
    belowBelt.clear();
    for (const ViewRect& column : laidBelt) {
      belowBelt.push_back({{column.min.x, std::numeric_limits<float>::lowest() / 2}, column.max});
    }
  }

  takenAcross.clear();
  takenUp.clear();
  ownersAcross.clear();
  widestAcross = 0;
  wingsAcross.clear();
  wingOwners.clear();
  widestWing = 0;
  leadersLaid.clear();
  withoutRoom = 0;
  // A panel's place hangs only on what it was found from: one whose drone, and what stood where it looked, have not
  // moved since it was placed keeps it.
  std::uint64_t latestBefore = 0;
  for (std::size_t i = 0; i < panels.size(); ++i) {
    DetachablePanelHudClearance& panel = *panels[i];
    const bool standsAsPlaced = !relay && StandsAsPlaced(panel, i);
    const bool kept = standsAsPlaced && NothingMovedInItsWay(panel, latestBefore);
    if (kept) withoutRoom += panel.foundNoRoom ? 1 : 0;
    // One that stands out of view for want of room in it stays there while it still finds none, wherever the others
    // out of view have gone: none of them is seen over it.
    if (!kept && !(standsAsPlaced && panel.inViewReach && StillWithoutRoomInView(panel))) {
      // It is placed as it stood when it last moved, as are the others: one that finds the same place, where its drone
      // has not moved it, stands as it did, and the panels after it that were placed clear of it need not look again.
      const bool moved = panel.placedAt == 0 || panel.laidAt != i || MovedSinceLaid(panel);
      if (moved) TakeMeasure(panel);
      const Vec2 before = panel.apart;
      panel.mayLookElsewhere = withoutRoom < kPanelsWithoutRoom;
      TakeSigns(panel, true);
      Place(panel, laidAreas, laidView);
      TakeSigns(panel, false);
      // Only one that stands wholly out of view, where nothing is seen over it, may stay there.
      if (panel.inViewReach &&
          std::ranges::any_of(std::views::iota(std::size_t{0}, panel.laidWings.size()), [&](std::size_t w) {
            return panel.laidShares[w].Move(panel.laidWings[w], panel.apart).Intersects(seenView);
          })) {
        panel.inViewReach.reset();
      }
      const std::optional<ViewRect>& reach = panel.inViewReach ? panel.inViewReach : panel.reach;
      panel.reachedWings = reach ? TakenWithin(*reach).first : 0;
      panel.placedAt = clock;
      if (moved || panel.apart != before) panel.movedAt = ++clock;
      panel.leaderCrosses = LeaderCrosses(panel, panel.apart, &panel.leaderWing);
    }
    panel.laidAt = i;
    Take(panel);
    latestBefore = std::max(latestBefore, panel.movedAt);
  }
  gliding.clear();
  widestWay = 0;
  for (const auto& panel : panels) {
    if (panel->move == panel->apart) continue;
    for (std::size_t j = 0; j < panel->seenRects.size(); ++j) {
      // From where it stands, or where a leap takes it first, to where it goes.
      const EdgeShares& shares = panel->seenShares[j];
      const ViewRect from = shares.Move(panel->seenRects[j], panel->move);
      const ViewRect leapt = shares.Move(panel->seenRects[j], panel->move + panel->apart - panel->laidApart);
      const ViewRect to = shares.Move(panel->seenRects[j], panel->apart);
      // With what the drone may yet move before the layout looks again.
      const ViewRect way{glm::min(glm::min(from.min, leapt.min), to.min) - kStillInView,
                         glm::max(glm::max(from.max, leapt.max), to.max) + kStillInView};
      // Out of view all the way, it is seen over nothing.
      if (!way.Intersects(seenView)) continue;
      gliding.push_back({way, panel, j});
      widestWay = std::max(widestWay, way.max.x - way.min.x);
    }
  }
  std::ranges::sort(gliding, {}, [](const Gliding& glider) { return glider.way.min.x; });
}

void SeenPanelLayout::Place(DetachablePanelHudClearance& panel, std::span<const SeenHudAreas::Seen> areas,
                            const ViewRect& view) {
  const std::span<const ViewRect> wings = panel.laidWings;
  // Where it stood in view, as last placed, it may stay, or slide from.
  const bool stoodInView = panel.placedAt != 0 && !panel.foundNoRoom;
  // Or, where it found no room in view, it may keep the place it found instead.
  const bool stoodWithoutRoom = panel.placedAt != 0 && panel.foundNoRoom;
  panel.foundNoRoom = false;
  // Unless it finds its place nearby, it weighs moves to anywhere.
  panel.reach.reset();
  panel.inViewReach.reset();
  if (wings.empty()) {
    panel.apart = kZero2;
    panel.reach = ViewRect{};
    return;
  }
  const Vec2 dropped{0, -panel.laidDrop};
  const std::span<const EdgeShares> shares = panel.laidShares;
  // Not onto the belt or below it, nor further down where it already stands over it.
  const auto ontoBelt = [&](const Vec2& move) {
    for (std::size_t i = 0; i < wings.size(); ++i) {
      const ViewRect moved = shares[i].Move(wings[i], move);
      for (const ViewRect& column : belowBelt) {
        // As the moves clear of it are reckoned.
        const auto over = [&column](const ViewRect& wing) {
          constexpr float kWithin = kPanelMargin * kMarginTolerance;
          return Overlap(wing.min.x, wing.max.x, column.min.x, column.max.x, kWithin) &&
                 wing.min.y < column.max.y + kWithin;
        };
        if (over(moved) && (move.y < 0 || !over(wings[i]))) return true;
      }
    }
    return false;
  };
  // Nor within the margin of a corner of the HUD that keeps something in sight, which the drop keeps it clear of; nor
  // under one that fades that the drop alone keeps it clear of, but where the panel finds no other room in view.
  // Whether each keeps something in sight, and which wings the drop leaves under each that fades, are looked up once.
  thread_local std::vector<char> keepsInSight;
  thread_local std::vector<char> underFadingAlready;
  keepsInSight.clear();
  underFadingAlready.clear();
  for (const auto& [area, rect] : areas) {
    keepsInSight.push_back(area->KeepsAnythingInSight() ? 1 : 0);
    for (const ViewQuad& wing : panel.laidQuads) {
      underFadingAlready.push_back(!keepsInSight.back() && DropToClear(wing.Moved(dropped), rect, kHudMargin) > 0);
    }
  }
  bool underFading = false;
  // Until a corner that fades has turned a move down, looking again under such corners finds nothing new.
  bool fadingInTheWay = false;
  // Where nothing in view is clear, its line is not weighed either, and is not drawn where it crosses what it would.
  bool weighLeader = true;
  const auto allowed = [&](const Vec2& move) {
    for (std::size_t a = 0; a < areas.size(); ++a) {
      const ViewRect& rect = areas[a].second;
      if (keepsInSight[a] != 0) {
        for (std::size_t i = 0; i < wings.size(); ++i) {
          const ViewRect moved = shares[i].Move(wings[i], move);
          constexpr float kWithin = kHudMargin * kMarginTolerance;
          if (Overlap(moved.min.x, moved.max.x, rect.min.x, rect.max.x, kWithin) &&
              Overlap(moved.min.y, moved.max.y, rect.min.y, rect.max.y, kWithin)) {
            return false;
          }
        }
        continue;
      }
      if (underFading) continue;
      for (std::size_t i = 0; i < panel.laidQuads.size(); ++i) {
        if (underFadingAlready[a * panel.laidQuads.size() + i] == 0 &&
            DropToClear(panel.laidQuads[i].Moved(dropped + move), rect, kHudMargin) > 0) {
          fadingInTheWay = true;
          return false;
        }
      }
    }
    // Nor where its line to its drone would cross another panel, or what marks another drone.
    return !ontoBelt(move) && !(weighLeader && LeaderCrosses(panel, move));
  };
  const float outOfView = OutOfView(wings, shares, view, kZero2);
  const auto allowedInView = [&](const Vec2& move) {
    return OutOfView(wings, shares, view, move) <= outOfView + kWithinAPixel && allowed(move);
  };

  // One that found no room in view comes back into it only where it clears the others by twice the margin, so that it
  // does not go out of view and back as the room in view comes and goes by a pixel.
  const float margin = stoodWithoutRoom ? 2 * kPanelMargin : kPanelMargin;
  const float within = margin * kMarginTolerance;
  const float slack = margin - within;
  thread_local std::vector<BlockedMoves> across;
  thread_local std::vector<BlockedMoves> up;
  thread_local std::vector<CandidateMove> sideways;
  thread_local std::vector<CandidateMove> elsewhere;
  thread_local std::vector<ViewRect> shifted;
  thread_local std::vector<BlockedMoves> byBelt;
  thread_local std::vector<BlockedMoves> merged;
  thread_local std::vector<float> heights;
  BlockedStretches<0>(wings, shares, takenAcross, within, slack, across);
  const Vec2 previous = panel.apart;
  // Where the wings would stand in view for moves along `axis` from `from` to `to`, and a margin round them: where what
  // stands in the way of those moves stands.
  const auto swept = [&](int axis, float from, float to) {
    ViewRect around;
    for (std::size_t i = 0; i < wings.size(); ++i) {
      for (const float along : {from, to}) {
        const ViewRect moved = shares[i].Move(wings[i], MoveAlong(axis, along));
        around = {glm::min(around.min, moved.min), glm::max(around.max, moved.max)};
      }
    }
    return ViewRect{around.min - margin, around.max + margin};
  };
  std::optional<Vec2> move;
  if (!Blocks(across, 0) && allowed(kZero2)) {
    move = kZero2;
    panel.reach = swept(0, 0, 0);
  }
  const auto rise = [&]() -> std::optional<Vec2> {
    BlockedStretches<1>(wings, shares, takenUp, within, slack, up);
    elsewhere.clear();
    AddClearMoves(elsewhere, up, 1, slack, previous, true);
    return Cheapest(elsewhere, allowedInView);
  };
  // Beside the others at another height, up or down: at those where an edge just clears something that stands in the
  // way, the nearest first.
  const auto asideAtAnotherHeight = [&]() -> std::optional<Vec2> {
    heights.clear();
    for (std::size_t i = 0; i < wings.size(); ++i) {
      const ViewRect& wing = wings[i];
      const EdgeShares& share = shares[i];
      // Only those that keep it in view.
      const auto add = [&](float height) {
        if (OutOfView(wings, shares, view, {0, height}) <= outOfView + kWithinAPixel) heights.push_back(height);
      };
      const auto above = [&](float top) { add(share.LowerTo(wing, 1, top + margin)); };
      const auto below = [&](float bottom) { add(share.UpperTo(wing, 1, bottom - margin)); };
      for (const ViewRect& other : takenUp) {
        above(other.max.y);
        below(other.min.y);
      }
      for (const ViewRect& column : laidBelt) above(column.max.y);
      for (const auto& [area, rect] : areas) below(rect.min.y - kHudMargin);
    }
    std::ranges::sort(heights, {}, [](float height) { return std::abs(height); });
    std::optional<Vec2> best;
    float bestCost = std::numeric_limits<float>::max();
    std::size_t tried = 0;
    std::optional<float> last;
    for (const float height : heights) {
      if (std::abs(height) * kSameSideShare >= bestCost || tried == kHeightsTried) break;
      // Many panels stand in a row at the same height.
      if (last && std::abs(height - *last) < kWithinAPixel) continue;
      last = height;
      ++tried;
      shifted.clear();
      for (std::size_t i = 0; i < wings.size(); ++i) shifted.push_back(shares[i].Move(wings[i], {0, height}));
      BlockedStretches<0>(shifted, shares, takenAcross, within, slack, across);
      // At a height that takes it down beside the belt, it moves out from over the belt, too.
      const float bottom = std::ranges::min(shifted, {}, [](const ViewRect& wing) { return wing.min.y; }).min.y;
      if (std::ranges::any_of(laidBelt, [&](const ViewRect& column) { return bottom < column.max.y + within; })) {
        BlockedStretches<0>(shifted, shares, belowBelt, within, slack, byBelt);
        MergeJoined(across, byBelt, slack, merged);
        across.swap(merged);
      }
      elsewhere.clear();
      const Vec2 straight(0, height);
      if (!Blocks(across, 0)) elsewhere.push_back({straight, CostOf(straight, previous), 0});
      AddClearMoves(elsewhere, across, 0, slack, previous, false, straight);
      if (const auto found = Cheapest(elsewhere, allowedInView)) {
        if (const float cost = CostOf(*found, previous); cost < bestCost) {
          best = found;
          bestCost = cost;
        }
      }
    }
    return best;
  };
  // What the user asked to see stays whole in view where it can: where no place beside the others, above them or at
  // another height clears it, it takes the nearest in view that does, wherever that is. Such a place has each edge
  // against an edge of something in its way, of a column of the HUD or of the view, or stands as far as it would.
  const auto anywhereInView = [&]() -> std::optional<Vec2> {
    thread_local std::vector<float> alongX;
    thread_local std::vector<float> alongY;
    alongX.assign(1, 0);
    alongY.assign(1, 0);
    for (std::size_t i = 0; i < wings.size(); ++i) {
      const ViewRect& wing = wings[i];
      const EdgeShares& share = shares[i];
      const auto beside = [&](const ViewRect& other, float gap) {
        for (const int axis : {0, 1}) {
          std::vector<float>& along = axis == 0 ? alongX : alongY;
          along.push_back(share.UpperTo(wing, axis, other.min[axis] - gap));
          along.push_back(share.LowerTo(wing, axis, other.max[axis] + gap));
        }
      };
      for (const ViewRect& other : takenAcross) {
        if (other.Intersects(view)) beside(other, margin);
      }
      for (const auto& [area, rect] : areas) beside(rect, kHudMargin);
      for (const ViewRect& column : laidBelt) beside(column, margin);
      for (const int axis : {0, 1}) {
        std::vector<float>& along = axis == 0 ? alongX : alongY;
        along.push_back(share.LowerTo(wing, axis, view.min[axis]) + kWithinAPixel / 2);
        along.push_back(share.UpperTo(wing, axis, view.max[axis]) - kWithinAPixel / 2);
      }
    }
    for (std::vector<float>* along : {&alongX, &alongY}) {
      std::ranges::sort(*along);
      along->erase(std::ranges::unique(*along, [](float a, float b) { return b - a < kWithinAPixel; }).begin(),
                   along->end());
    }
    const auto clear = [&](const Vec2& to) {
      if (OutOfView(wings, shares, view, to) > kWithinAPixel) return false;
      for (std::size_t i = 0; i < wings.size(); ++i) {
        const ViewRect moved = shares[i].Move(wings[i], to);
        for (const ViewRect& other : takenAcross) {
          if (Overlap(moved.min.x, moved.max.x, other.min.x, other.max.x, within) &&
              Overlap(moved.min.y, moved.max.y, other.min.y, other.max.y, within)) {
            return false;
          }
        }
      }
      return allowed(to);
    };
    // One that stood so keeps its place while that stays clear, as the others do.
    if (stoodInView && clear(previous)) return previous;
    // The cheapest first, of the shortest moves along each axis; however crowded the view, it weighs so many at most.
    const auto shorter = [](float a, float b) { return std::abs(a) < std::abs(b); };
    for (std::vector<float>* along : {&alongX, &alongY}) {
      std::ranges::sort(*along, shorter);
      along->resize(std::min(along->size(), kMovesAlongEach));
    }
    elsewhere.clear();
    for (const float y : alongY) {
      for (const float x : alongX) {
        const Vec2 to(x, y);
        if (OutOfView(wings, shares, view, to) <= kWithinAPixel) {
          elsewhere.push_back({to, CostOf(to, previous), static_cast<int>(elsewhere.size())});
        }
      }
    }
    std::size_t weighed = 0;
    return Cheapest(elsewhere, [&](const Vec2& to) { return weighed++ < kPlacesWeighed && clear(to); });
  };
  if (!move) {
    sideways.clear();
    AddClearMoves(sideways, across, 0, slack, previous);
    // A drone to the left of those whose panels stand in its panel's way gives way to the left, and one to their right
    // to the right, so that the panels stand in the order of their drones.
    // Only those whose wings lie near its own across can stand in its way, and each counts once.
    int othersToTheRight = 0;
    thread_local std::vector<const DetachablePanelHudClearance*> inTheWay;
    inTheWay.clear();
    for (const ViewRect& wing : wings) {
      const std::span<const ViewRect> reaching =
          ReachingAcross(takenAcross, widestAcross, wing.min.x - 2 * kPanelMargin, wing.max.x + 2 * kPanelMargin);
      const std::size_t first = static_cast<std::size_t>(reaching.data() - takenAcross.data());
      for (std::size_t j = first; j < first + reaching.size(); ++j) {
        const DetachablePanelHudClearance* other = ownersAcross[j];
        const ViewRect& laid = takenAcross[j];
        const ViewRect near{laid.min - kPanelMargin, laid.max + kPanelMargin};
        if (other == nullptr || !near.Intersects(wing) || std::ranges::find(inTheWay, other) != inTheWay.end())
          continue;
        inTheWay.push_back(other);
        othersToTheRight += other->laidCentre.x > panel.laidCentre.x ? 1 : -1;
      }
    }
    for (CandidateMove& candidate : sideways) {
      if (candidate.move.x * static_cast<float>(othersToTheRight) < 0) candidate.cost *= kOwnSideShare;
    }
    // Those that would take it out of the view need no look: many, where the view is full.
    thread_local std::vector<CandidateMove> sidewaysInView;
    sidewaysInView.clear();
    const auto [leftmost, rightmost] = SidewaysInView(wings, shares, view, outOfView);
    std::ranges::copy_if(sideways, std::back_inserter(sidewaysInView), [&](const CandidateMove& candidate) {
      return candidate.move.x >= leftmost && candidate.move.x <= rightmost;
    });
    // Once it has left its drone's height, it stays at another while it may, so as not to jump back and forth.
    // Once as many as have found no room in view, the view is full: the others only look beside them.
    const bool mayLookElsewhere = withoutRoom < kPanelsWithoutRoom;
    const bool leftItsHeight = previous.y != 0 && mayLookElsewhere;
    // A move found first among those of one kind hangs only on what stands in the way of those no costlier, which
    // cost at least the shares that favour a side of their length.
    if (leftItsHeight) {
      move = rise();
      if (move) panel.reach = swept(1, 0, std::abs(move->y) / kSameSideShare + 2 * margin);
    }
    if (leftItsHeight && !move) move = asideAtAnotherHeight();
    if (!move) {
      move = Cheapest(sidewaysInView, allowedInView);
      if (move && !leftItsHeight) {
        const float reach = std::abs(move->x) / (kSameSideShare * kOwnSideShare) + 2 * margin;
        panel.reach = swept(0, -reach, reach);
      }
    }
    if (!leftItsHeight && mayLookElsewhere && !move) move = rise();
    if (!leftItsHeight && mayLookElsewhere && !move) move = asideAtAnotherHeight();
    // Rather than reach out of the view, it lies under a column of the HUD that fades while it does.
    if (mayLookElsewhere && fadingInTheWay && !move) {
      underFading = true;
      move = Cheapest(sidewaysInView, allowedInView);
      if (!move) move = rise();
      if (!move) move = asideAtAnotherHeight();
      underFading = false;
    }
    if (!move && panel.asked) move = anywhereInView();
    if (!move) {
      ++withoutRoom;
      panel.foundNoRoom = true;
      // One that found none before keeps the place it found while that stays clear, rather than go out of view on
      // one side and then the other as the others move.
      // Wholly out of view, it is seen over nothing, and may stay there whatever else is there.
      // Standing at the edge of the view for want of room in it, it may lie under a column of the HUD that fades, as
      // it may in view, rather than leave the column's side of the view for the other as its drone climbs into it.
      underFading = true;
      if (stoodWithoutRoom) {
        shifted.clear();
        for (std::size_t i = 0; i < wings.size(); ++i) shifted.push_back(shares[i].Move(wings[i], previous));
        const bool unseen =
            std::ranges::none_of(shifted, [this](const ViewRect& wing) { return wing.Intersects(seenView); });
        BlockedStretches<0>(shifted, shares, takenAcross, within, slack, merged);
        if (unseen || (!Blocks(merged, 0) && allowed(previous))) move = previous;
      }
      // Else it goes out of view on the side it stood on, rather than across the view.
      if (!move && previous.x != 0) {
        move = Cheapest(sideways, [&](const Vec2& to) { return to.x * previous.x > 0 && allowed(to); });
      }
      underFading = false;
      if (!move) move = Cheapest(sideways, allowed);
      if (!move) {
        weighLeader = false;
        move = Cheapest(sideways, allowed);
        weighLeader = true;
      }
      // Where every move clear of the others is ruled out, the shortest of them that lies under no column of the HUD
      // that keeps something in sight, nor on the belt, still keeps it off them, rather than stand at its drone over
      // what marks the others.
      if (!move) {
        underFading = true;
        weighLeader = false;
        move = Cheapest(sideways, allowed);
        weighLeader = true;
        underFading = false;
      }
      // One that stood at an edge of the view for want of room in it and finds no place on that half of the view but
      // under what the HUD keeps in sight goes wholly out of the view past that edge, where it is seen over nothing,
      // rather than leap across the view to the other edge.
      if (stoodWithoutRoom && move) {
        const auto middle = [&](const Vec2& to) {
          float sum = 0;
          for (std::size_t i = 0; i < wings.size(); ++i) {
            const ViewRect moved = shares[i].Move(wings[i], to);
            sum += moved.min.x + moved.max.x;
          }
          return sum / static_cast<float>(2 * wings.size());
        };
        const float stood = middle(previous);
        shifted.clear();
        for (std::size_t i = 0; i < wings.size(); ++i) shifted.push_back(shares[i].Move(wings[i], previous));
        const bool atItsEdge = std::ranges::any_of(shifted, [&](const ViewRect& wing) {
          return stood > 0 ? wing.max.x > view.max.x : wing.min.x < view.min.x;
        });
        if (atItsEdge && stood * middle(*move) < 0) {
          float out = stood > 0 ? std::numeric_limits<float>::lowest() : std::numeric_limits<float>::max();
          for (std::size_t i = 0; i < wings.size(); ++i) {
            if (stood > 0) {
              out = std::max(out, shares[i].LowerTo(wings[i], 0, seenView.max.x) + kWithinAPixel);
            } else {
              out = std::min(out, shares[i].UpperTo(wings[i], 0, seenView.min.x) - kWithinAPixel);
            }
          }
          const Vec2 beyond(out, previous.y);
          underFading = true;
          if (allowed(beyond)) move = beyond;
          underFading = false;
        }
      }
      // Where it looked only beside the others, only those beside it, at any distance, stood in its way.
      if (!mayLookElsewhere) {
        constexpr float kFar = std::numeric_limits<float>::max() / 4;
        const ViewRect beside = swept(0, 0, 0);
        panel.reach = ViewRect{{-kFar, beside.min.y}, {kFar, beside.max.y}};
        panel.inViewReach = swept(0, std::min(leftmost, 0.0F), std::max(rightmost, 0.0F));
      }
    }
  }
  // A panel that stood in view stays where it stood while that is clear, or slides from there by a step of a few
  // pixels where that clears it, as one whose drone climbs into what it stood beside does: it leaves that place only
  // for one nearer its drone by more than a step, so that it does not leap back and forth across the view as its drone
  // and the others move.
  if (stoodInView) {
    thread_local std::vector<BlockedMoves> fromBefore;
    const auto clearAlong = [&]<int axis>(std::span<const ViewRect> taken) -> std::optional<Vec2> {
      shifted.clear();
      for (std::size_t i = 0; i < wings.size(); ++i) shifted.push_back(shares[i].Move(wings[i], previous));
      BlockedStretches<axis>(shifted, shares, taken, within, slack, fromBefore);
      if (!Blocks(fromBefore, 0)) return allowedInView(previous) ? std::optional<Vec2>(previous) : std::nullopt;
      std::optional<Vec2> nearest;
      for (const BlockedMoves& span : fromBefore) {
        for (const float along : {span.to + slack, span.from - slack}) {
          const Vec2 step = MoveAlong(axis, along);
          if (glm::length(step) > kStepInView || (nearest && glm::distance(*nearest, previous) <= glm::length(step)))
            continue;
          if (allowedInView(previous + step)) nearest = previous + step;
        }
      }
      return nearest;
    };
    std::optional<Vec2> stay = clearAlong.template operator()<0>(takenAcross);
    if (const auto up = clearAlong.template operator()<1>(takenUp);
        up && (!stay || glm::distance(*up, previous) < glm::distance(*stay, previous))) {
      stay = up;
    }
    if (stay && (!move || panel.foundNoRoom || glm::length(*move) > glm::length(*stay) - kStepInView)) {
      if (panel.foundNoRoom) --withoutRoom;
      panel.foundNoRoom = false;
      panel.reach.reset();
      panel.inViewReach.reset();
      move = stay;
    }
  }
  panel.apart = move.value_or(kZero2);
}

bool SeenPanelLayout::InTheWay(const DetachablePanelHudClearance& panel, const Vec2& move) const {
  const std::span<const SeenHudAreas::Seen> areas =
      reserved ? reserved->ThisFrame() : std::span<const SeenHudAreas::Seen>();
  // Nor may its line to its drone cross another panel on its way, as laid out.
  if (LeaderCrosses(panel, move)) return true;
  for (std::size_t i = 0; i < panel.seenRects.size(); ++i) {
    const ViewRect wing = panel.seenShares[i].Move(panel.seenRects[i], move);
    // Out of view, it is seen over nothing.
    if (!wing.Intersects(seenView)) continue;
    const auto meets = [&wing](const ViewRect& other) { return wing.Intersects(other); };
    if (std::ranges::any_of(panel.seenSigns, meets)) return true;
    for (const auto& [area, rect] : areas) {
      if (area->KeepsAnythingInSight() && meets(rect)) return true;
    }
    // Where the others go, as last laid out, which may be as much out of date as the layout keeps.
    const ViewRect near{wing.min - kStillInView, wing.max + kStillInView};
    const std::span<const ViewRect> reaching = ReachingAcross(takenAcross, widestAcross, near.min.x, near.max.x);
    const auto first = static_cast<std::size_t>(reaching.data() - takenAcross.data());
    for (std::size_t j = first; j < first + reaching.size(); ++j) {
      if (ownersAcross[j] != &panel && near.Intersects(takenAcross[j])) return true;
    }
    // And where those on their way there stand now, which is somewhere on their way.
    const auto firstWay = std::ranges::lower_bound(gliding, near.min.x - widestWay, {},
                                                   [](const Gliding& other) { return other.way.min.x; });
    for (auto other = firstWay; other != gliding.end() && other->way.min.x < near.max.x; ++other) {
      const DetachablePanelHudClearance* glider = other->panel.Get();
      if (glider == nullptr || glider == &panel || !near.Intersects(other->way)) continue;
      const std::size_t j = other->wing;
      if (j < glider->seenRects.size() && meets(glider->seenShares[j].Move(glider->seenRects[j], glider->move))) {
        return true;
      }
    }
  }
  return false;
}

void SeenPanelLayout::Take(const DetachablePanelHudClearance& panel) {
  for (std::size_t i = 0; i < panel.laidWings.size(); ++i) {
    const ViewRect laid = panel.laidShares[i].Move(panel.laidWings[i], panel.apart);
    TakeAcross(laid, &panel);
    InsertSorted(takenUp, laid, 1);
    const std::size_t at = InsertSorted(wingsAcross, laid, 0);
    wingOwners.insert(wingOwners.begin() + static_cast<std::ptrdiff_t>(at), &panel);
    widestWing = std::max(widestWing, laid.max.x - laid.min.x);
  }
  if (!panel.leader || !panel.atItsDrone) return;
  const auto leader = LeaderAt(panel.laidCentre, panel.laidQuads, panel.laidShares,
                               panel.apart - Vec2(0, panel.laidDrop), laidView, panel.leaderWing);
  if (!leader || panel.leaderCrosses) return;
  const ViewSegment& line = leader->line;
  leadersLaid.push_back({line.from, line.to, &panel});
  // In pieces, so that a line aslant takes little more room than its own.
  const Vec2 along = line.to - line.from;
  const int pieces = std::clamp(static_cast<int>(std::ceil(glm::length(along) / kLeaderPiece)), 1, kLeaderPieces);
  for (int k = 0; k < pieces; ++k) {
    const Vec2 a = line.from + along * (static_cast<float>(k) / static_cast<float>(pieces));
    const Vec2 b = line.from + along * (static_cast<float>(k + 1) / static_cast<float>(pieces));
    const ViewRect piece{glm::min(a, b) - kLeaderHalfWidth, glm::max(a, b) + kLeaderHalfWidth};
    TakeAcross(piece, &panel);
    InsertSorted(takenUp, piece, 1);
  }
}

bool SeenPanelLayout::LeaderCrosses(const DetachablePanelHudClearance& panel, const Vec2& move,
                                    std::optional<std::size_t>* wing) const {
  if (!panel.leader || !panel.atItsDrone) return false;
  const Vec2 moved = move - Vec2(0, panel.laidDrop);
  const auto leader = LeaderAt(panel.laidCentre, panel.laidQuads, panel.laidShares, moved, laidView, panel.leaderWing);
  if (!leader) return false;
  const auto clear = [&](const Leader& line) {
    if (LineCrosses(panel, line.line)) return false;
    if (wing != nullptr) *wing = line.wing;
    return true;
  };
  if (clear(*leader)) return false;
  // Where the line to the wing it ends at would cross, a line to another wing about as near may keep clear.
  for (std::size_t other = 0; other < panel.laidQuads.size(); ++other) {
    if (other == leader->wing) continue;
    const auto line = LeaderAt(panel.laidCentre, panel.laidQuads, panel.laidShares, moved, laidView, other);
    if (line && line->wing == other && clear(*line)) return false;
  }
  return true;
}

bool SeenPanelLayout::LineCrosses(const DetachablePanelHudClearance& panel, const ViewSegment& line) const {
  // What its drone stands behind, no place of the panel's can keep its line clear of: a panel that the line begins
  // under, or a sign over the drone itself. A sign beside the drone, such as a pilot's badge by the drone on the
  // ground, lies on the lines towards that side alone.
  const auto inside = [](const Vec2& point, const ViewRect& rect) {
    return glm::all(glm::greaterThan(point, rect.min)) && glm::all(glm::lessThan(point, rect.max));
  };
  const auto near = [](const ViewRect& rect) { return ViewRect{rect.min - kLeaderMargin, rect.max + kLeaderMargin}; };
  const auto crosses = [&](const ViewRect& rect) {
    return Crosses(line, near(rect)) && !inside(line.from, near(rect));
  };
  const auto crossesMark = [&](const ViewRect& rect) {
    return Crosses(line, near(rect)) && !inside(panel.laidCentre, near(rect));
  };
  const float left = std::min(line.from.x, line.to.x) - kLeaderMargin;
  const float right = std::max(line.from.x, line.to.x) + kLeaderMargin;
  const std::span<const ViewRect> reaching = ReachingAcross(wingsAcross, widestWing, left, right);
  const auto first = static_cast<std::size_t>(reaching.data() - wingsAcross.data());
  for (std::size_t j = first; j < first + reaching.size(); ++j) {
    if (wingOwners[j] != &panel && crosses(wingsAcross[j])) return true;
  }
  // Nor may it cross the line of a panel before it: two lines in an X leave it unclear which drone each points at.
  if (std::ranges::any_of(leadersLaid, [&](const LaidLeader& other) {
        return other.owner != &panel && Cross(line, ViewSegment{other.from, other.to});
      })) {
    return true;
  }
  return std::ranges::any_of(panel.laidMarks, crossesMark);
}

void SeenPanelLayout::TakeAcross(const ViewRect& rect, const DetachablePanelHudClearance* owner) {
  const std::size_t at = InsertSorted(takenAcross, rect, 0);
  ownersAcross.insert(ownersAcross.begin() + static_cast<std::ptrdiff_t>(at), owner);
  widestAcross = std::max(widestAcross, rect.max.x - rect.min.x);
}

void SeenPanelLayout::TakeSigns(const DetachablePanelHudClearance& panel, bool take) {
  // A panel that keeps clear of the other drones has signs for each of them: they go in, and come out again, all in
  // one pass over what is taken rather than one for each, and come out sorted as they went in.
  thread_local std::vector<ViewRect> nears;    // by their left edges
  thread_local std::vector<ViewRect> nearsUp;  // by their lower edges
  thread_local const DetachablePanelHudClearance* sortedFor = nullptr;
  if (take || sortedFor != &panel) {
    nears.clear();
    for (const ViewRect& sign : panel.laidSigns) {
      // Kept clear by the margin between two panels, less what it may come closer by.
      const Vec2 centre = (sign.min + sign.max) / 2.0F;
      constexpr float kCloser = kPanelMargin - kSignMargin;
      nears.push_back({glm::min(sign.min + kCloser, centre), glm::max(sign.max - kCloser, centre)});
      if (take) widestAcross = std::max(widestAcross, nears.back().max.x - nears.back().min.x);
    }
    nearsUp.assign(nears.begin(), nears.end());
    // Each goes after those before it that start no further along, so those that start together keep their order.
    SortStably(nears, 0);
    SortStably(nearsUp, 1);
  }
  sortedFor = take ? &panel : nullptr;
  if (take) {
    MergeSorted(takenAcross, nears, 0, &ownersAcross, nullptr);
    MergeSorted(takenUp, nearsUp, 1, nullptr, nullptr);
  } else {
    RemoveSorted(takenAcross, nears, 0, &ownersAcross);
    RemoveSorted(takenUp, nearsUp, 1, nullptr);
  }
}

namespace {

std::vector<DetachablePanelHudClearance*>& AllPanels() {
  static std::vector<DetachablePanelHudClearance*> panels;
  return panels;
}

std::vector<CrossedByNoLeader*>& AllUncrossed() {
  static std::vector<CrossedByNoLeader*> signs;
  return signs;
}

std::vector<DroneGroundRing*>& AllGroundRings() {
  static std::vector<DroneGroundRing*> rings;
  return rings;
}

}  // namespace

std::span<CrossedByNoLeader* const> CrossedByNoLeader::All() { return AllUncrossed(); }

void CrossedByNoLeader::OnCreated() { AllUncrossed().push_back(this); }

void CrossedByNoLeader::OnDestroyed() { std::erase(AllUncrossed(), this); }

std::span<DroneGroundRing* const> DroneGroundRing::All() { return AllGroundRings(); }

void DroneGroundRing::OnCreated() { AllGroundRings().push_back(this); }

void DroneGroundRing::OnDestroyed() { std::erase(AllGroundRings(), this); }

std::span<DetachablePanelHudClearance* const> DetachablePanelHudClearance::All() { return AllPanels(); }

void DetachablePanelHudClearance::OnCreated() { AllPanels().push_back(this); }

void DetachablePanelHudClearance::OnDestroyed() { std::erase(AllPanels(), this); }

void DetachablePanelHudClearance::Start() {
  Object& head = Head();
  auto* areas = head.Get<SeenHudAreas>();
  reserved = areas != nullptr ? *areas : head.Add<SeenHudAreas>();
  if (!keepsApart) return;
  auto* panels = head.Get<SeenPanelLayout>();
  layout = panels != nullptr ? *panels : head.Add<SeenPanelLayout>();
  layout->Join(*this, *reserved);
}

void DetachablePanelHudClearance::LateUpdate() {
  const std::span<const SeenHudAreas::Seen> seenAreas =
      reserved ? reserved->ThisFrame() : std::span<const SeenHudAreas::Seen>();
  if (layout) {
    layout->Lay();
  } else {
    Measure(seenAreas);
    apart = kZero2;
  }
  // A panel that the layout sends elsewhere goes there at once, rather than sliding over the others on its way; so
  // does one that the layout, laid out again, moves by a few pixels at most, so that no panel creeps by less
  // than a pixel a frame, which what is drawn would follow only by fits.
  if (const Vec2 leap = apart - std::exchange(laidApart, apart);
      glm::length(leap) > kLeapInView || glm::length(leap) < 2 * kStillInView) {
    move += leap;
  }
  const Vec3 target(apart, 0);
  move = Vec2(SmoothDamp(Vec3(move, 0), target, moveVelocity, kClearanceSeconds, Time::Delta()));
  // Nor does it glide over another panel, where that stands now or where it goes, nor over a column of the HUD that
  // keeps something in sight or a sign that it keeps clear of, none of which the layout saw on its way: where its way
  // would cross one, it goes at once.
  if (move != apart && layout && layout->InTheWay(*this, move)) {
    move = apart;
    moveVelocity = kZero;
  }
  // Come to rest, it stays put to the last bit, and so do the transforms under it.
  if (glm::distance(move, Vec2(target)) < kSettledInView) {
    move = Vec2(target);
    moveVelocity = kZero;
  }
  // The drop is not eased: it follows the wings as they move, and an eased one would trail a panel that climbs with its
  // drone into the corner it clears.
  const Vec2 offset = Offset();

  if (!seenAreas.empty()) {
    for (std::size_t i = 0; i < seenRects.size(); ++i) {
      // A wing that has given way to the belt stands faded out of sight: a column gives way to nothing there. Should
      // the belt leave it, the column gives way at once, while the wing fades back in over a moment.
      const Object* shown = i < seenWingOf.size() ? wings[seenWingOf[i]].Get() : nullptr;
      const auto* giver = shown != nullptr ? shown->Get<Ui::GivesWayToBelt>() : nullptr;
      if (giver != nullptr && giver->IsYielding()) continue;
      // As dropped, and moved aside.
      const ViewRect wing = seenShares[i].Move(seenRects[i], move);
      for (const auto& [area, rect] : seenAreas) {
        if (wing.Intersects(rect)) area->Yield();
      }
    }
  }

  // As seen from the head, which moves every point at the panel's depth by the same amount in view.
  const Object& head = Head();
  Object& content = *Owner().Parent();
  const Vec3 shift = head.Rotation() * (Vec3(offset, 0) * depth);
  Owner().SetLocalPosition(content.InverseTransformVector(shift));
  PointAtDrone();
}

void DetachablePanelHudClearance::PointAtDrone() {
  if (!leader) return;
  // The drone stands in the gap between the wings; a wing further from it than from where the panel would stand is
  // further than its brackets. The line ends at the nearest edge of the nearer wing: the gap between them holds nothing
  // to point at. Only to a panel in view: one out of it shows nothing to point at. Nor where the layout found that it
  // would cross another panel or what marks another drone, as from a panel that found no room for it.
  const auto leads = atItsDrone && !leaderCrosses ? LeaderAt(seenCentre, seenWings, seenShares, Offset(), InView(),
                                                             leaderWing, leaderShown ? kLeaderFrom / 2 : kLeaderFrom)
                                                  : std::nullopt;
  const std::optional<ViewSegment> line = leads ? std::optional(leads->line) : std::nullopt;
  // Nor while the panel gives way to the belt: faded out of sight, it leaves nothing for the line to point from, and
  // the line would cross the belt.
  const auto givesWay = [](const Ref<Object>& wing) {
    const auto* giver = wing ? wing->Get<Ui::GivesWayToBelt>() : nullptr;
    return giver != nullptr && giver->IsYielding();
  };
  const bool show = line.has_value() && std::ranges::none_of(wings, givesWay);
  if (std::exchange(leaderShown, show) != show) leader->Owner().SetActive(show);
  if (!show) return;

  const Object& head = Head();
  const Object& content = *Owner().Parent();
  const auto place = [&](const Vec2& seen) {
    return content.InverseTransformPoint(head.TransformPoint(Vec3(seen * depth, depth)));
  };
  leader->SetEnds(place(line->from), place(line->to));
}

namespace {

// The rectangle that a drone's brackets frame, sight lines and all, as seen from the head, which their object faces;
// none while they are hidden or reach behind the eye.
std::optional<ViewRect> SeenBrackets(const Object& head, const Object& brackets, const Vec2& reach) {
  if (!brackets.IsActiveInHierarchy()) return std::nullopt;
  ViewRect seen;
  for (const Vec2& corner : {-reach, reach, Vec2(-reach.x, reach.y), Vec2(reach.x, -reach.y)}) {
    const Vec3 point = head.InverseTransformPoint(brackets.TransformPoint(Vec3(corner, 0)));
    if (point.z < Ui::kNearestSeenDepth) return std::nullopt;
    seen = {glm::min(seen.min, Vec2(point) / point.z), glm::max(seen.max, Vec2(point) / point.z)};
  }
  return seen;
}

// The rectangle around a ring drawn by a line in its object's space, as seen from the head, with the line's width;
// none while it is not shown or any of it lies behind the head.
std::optional<ViewRect> SeenRing(const Object& head, const LineRenderer& line) {
  if (!line.IsShown() || line.worldSpace) return std::nullopt;
  const Bounds bounds = line.LocalBounds();
  if (bounds.Empty()) return std::nullopt;
  ViewRect seen;
  for (const float x : {bounds.min.x, bounds.max.x}) {
    for (const float z : {bounds.min.z, bounds.max.z}) {
      const Vec3 point = head.InverseTransformPoint(line.Owner().TransformPoint({x, bounds.Centre().y, z}));
      if (point.z < Ui::kNearestSeenDepth) return std::nullopt;
      seen = {glm::min(seen.min, Vec2(point) / point.z), glm::max(seen.max, Vec2(point) / point.z)};
    }
  }
  return ViewRect{seen.min - kHeightLineHalfWidth, seen.max + kHeightLineHalfWidth};
}

}  // namespace

void SeenPanelLayout::SeeMarks() {
  const Object& head = Head();
  marks.signs.clear();
  for (const Ui::KeptClearSign* sign : Ui::KeptClearSign::All()) {
    if (const auto rect = Ui::Seen(head, sign->Owner())) marks.signs.push_back({sign, *rect});
  }
  marks.uncrossed.clear();
  for (const CrossedByNoLeader* sign : CrossedByNoLeader::All()) {
    if (const auto rect = Ui::Seen(head, sign->Owner())) marks.uncrossed.push_back(*rect);
  }
  marks.drones.resize(std::ranges::count_if(
      DetachablePanelHudClearance::All(),
      [](const DetachablePanelHudClearance* panel) { return static_cast<bool>(panel->indicator); }));
  std::size_t at = 0;
  for (const DetachablePanelHudClearance* panel : DetachablePanelHudClearance::All()) {
    if (!panel->indicator) continue;
    SeenMarks::Drone& drone = marks.drones[at++];
    drone.panel = panel;
    drone.signs.clear();
    drone.sensed.reset();
    drone.ground.reset();
    const Ref<DroneIndicatorBrackets>& brackets = panel->indicator->Brackets();
    drone.frame = brackets ? SeenBrackets(head, brackets->Owner(), kBracketsReach) : std::nullopt;
    if (!drone.frame) continue;
    const Ref<DroneIndicatorSensoredHeightVisualizer>& sensed = panel->indicator->SensedHeightLine();
    if (const auto* span = sensed ? &sensed->Shown() : nullptr; span != nullptr && *span) {
      ViewRect line;
      bool seen = true;
      for (const Vec3& world : {(*span)->top, (*span)->footLeft, (*span)->footRight}) {
        const Vec3 point = head.InverseTransformPoint(world);
        seen = seen && point.z >= Ui::kNearestSeenDepth;
        if (!seen) break;
        line = {glm::min(line.min, Vec2(point) / point.z), glm::max(line.max, Vec2(point) / point.z)};
      }
      if (seen) drone.sensed = ViewRect{line.min - kHeightLineHalfWidth, line.max + kHeightLineHalfWidth};
    }
    if (panel->drone == Uuid{}) continue;
    for (std::size_t i = 0; i < marks.signs.size(); ++i) {
      if (marks.signs[i].sign->drone == panel->drone) drone.signs.push_back(i);
    }
    for (const DroneGroundRing* ring : DroneGroundRing::All()) {
      if (ring->drone == panel->drone && ring->line) drone.ground = SeenRing(head, *ring->line);
    }
  }
}

void DetachablePanelHudClearance::SeeKeptClear(const ViewRect& view, const SeenMarks& marks) {
  seenSigns.clear();
  seenMarks.clear();
  const Object& head = Head();
  for (const auto& sign : keptClear) {
    if (const auto rect = sign ? Ui::Seen(head, *sign) : std::nullopt) seenSigns.push_back(*rect);
  }
  if (keepsClearOfSigns) {
    // Only those in view can stand in its way, as it stays in view.
    for (const SeenMarks::Sign& seen : marks.signs) {
      const Object& object = seen.sign->Owner();
      if (std::ranges::any_of(keptClear, [&object](const Ref<Object>& own) { return own.Get() == &object; })) continue;
      if (seen.rect.Intersects(view)) seenSigns.push_back(seen.rect);
    }
  }
  if (!keepsClearOfDrones) return;
  SeeDrones(view, marks);
  // Its line to its drone keeps clear of every sign that is read, besides the other drones', and of the pilot's and the
  // homes' badges, which the panel may stand over.
  for (const SeenMarks::Sign& seen : marks.signs) {
    if (seen.sign->drone == Uuid{} && seen.rect.Intersects(view)) seenMarks.push_back(seen.rect);
  }
  for (const ViewRect& rect : marks.uncrossed) {
    if (rect.Intersects(view)) seenMarks.push_back(rect);
  }
}

void DetachablePanelHudClearance::SeeDrones(const ViewRect& view, const SeenMarks& marks) {
  for (const SeenMarks::Drone& other : marks.drones) {
    // Its own drone's marks stand between its wings while it stands at the drone, where it keeps clear of them too, as
    // it may rise over them or move aside past them: of its brackets, sight lines and all, which stop short of its
    // wings as they stand there.
    const bool own = other.panel == this;
    if (own && !atItsDrone) continue;
    const std::optional<ViewRect>& frame = other.frame;
    if (!frame) continue;
    const float middle = (frame->min.x + frame->max.x) / 2;
    // Its line to its own drone keeps clear of the others' brackets, which it would seem to point at, of their badges
    // and distances, which are read, and of their height lines and the lines down to the ground that their sensors
    // see, which it would seem to end at; it may cross their rings on the ground.
    const auto see = [&](const ViewRect& rect, bool read) {
      if (!rect.Intersects(view)) return;
      seenSigns.push_back(rect);
      if (read && !own) seenMarks.push_back(rect);
    };
    see(*frame, true);
    // And the line down to the ground that its sensor sees, with its foot. What stands for no drone, a marker's
    // information, keeps off the drones' rings on the ground too; a drone's panel may stand over them, as the panels
    // rise from the ground with their drones, which would otherwise leap aside as the rings came under them.
    if (other.sensed) see(*other.sensed, true);
    if (other.ground && !indicator) see(*other.ground, false);
    for (const std::size_t i : other.signs) {
      const ViewRect& rect = marks.signs[i].rect;
      see(rect, true);
      // Its height line comes down from the brackets to its distance on the ground.
      const ViewRect line{{middle - kHeightLineHalfWidth, rect.max.y}, {middle + kHeightLineHalfWidth, frame->min.y}};
      if (line.min.y < line.max.y) see(line, true);
    }
  }
}

bool DetachablePanelHudClearance::ChangedSinceMeasured() const {
  const MeasuredFrom& from = measuredFrom;
  if (!from.ever || Head().TransformVersion() != from.head || Owner().Parent()->TransformVersion() != from.content ||
      (reserved ? reserved->Version() : 0) != from.areas || wings.size() != from.wings.size()) {
    return true;
  }
  for (std::size_t w = 0; w < wings.size(); ++w) {
    const Object* wing = wings[w].Get();
    const bool active = wing != nullptr && wing->IsActiveInHierarchy();
    if (active != from.active[w]) return true;
    if (!active) continue;
    const auto* element = wing->Get<Element>();
    if (wing->TransformVersion() != from.wings[w] ||
        (element != nullptr ? element->Size() : Vec2(0)) != from.sizes[w]) {
      return true;
    }
  }
  return false;
}

void DetachablePanelHudClearance::Measure(std::span<const SeenHudAreas::Seen> seenAreas) {
  // Among the panels that keep apart, one that is faded out or shrunk to nothing takes no room. A wing that has gone
  // is costly to find out and harmless to find late, so that each panel looks now and then, the panels in turn; one
  // that is active and not yet counted as shown is looked at every frame, since until it is it may be drawn over
  // another panel.
  bool shownChanged = false;
  const bool allDue = wingsShown.size() != wings.size() || shownCheckIn-- == 0;
  if (allDue) {
    shownCheckIn = kShownCheckFrames - 1;
    shownChanged = wingsShown.size() != wings.size();
    wingsShown.resize(wings.size());
  }
  for (std::size_t w = 0; w < wings.size(); ++w) {
    const Object* wing = wings[w].Get();
    if (!allDue && (wingsShown[w] || wing == nullptr || !wing->IsActiveInHierarchy())) continue;
    // One that has given way to the belt, faded out of sight, still takes its room: else it would come back at once,
    // lie over the corner of the HUD that gave way to it, and give way again, a flicker every few frames.
    const auto* giver = wing != nullptr ? wing->Get<Ui::GivesWayToBelt>() : nullptr;
    const bool shown =
        wing != nullptr && (!keepsApart || IsShown(*wing) || (giver != nullptr && giver->IsShownButForItsFade()));
    shownChanged = shownChanged || shown != wingsShown[w];
    wingsShown[w] = shown;
  }
  // A wing that waits for its layout, as a new one does before it is first drawn, is measured at the size it is drawn
  // at.
  for (std::size_t w = 0; w < wings.size(); ++w) {
    Object* wing = wings[w].Get();
    auto* element = wingsShown[w] && wing != nullptr ? wing->Get<Element>() : nullptr;
    if (element != nullptr && element->AwaitsLayout()) element->LayOutNow();
  }
  // What stands still, as seen, and is seen the same, measures the same.
  if (!shownChanged && !ChangedSinceMeasured()) return;

  const Object& head = Head();
  Object& content = *Owner().Parent();
  const Vec3 seenContent = head.InverseTransformPoint(content.Position());
  depth = std::max(seenContent.z, Ui::kNearestSeenDepth);
  seenCentre = Vec2(seenContent) / depth;
  // Measured where the panel would stand without moving aside.
  const Vec3 applied = Owner().Position() - content.Position();
  seenWings.clear();
  seenShares.clear();
  seenWingOf.clear();
  const FromHead fromHead(head);
  for (std::size_t w = 0; w < wings.size(); ++w) {
    const auto& wing = wings[w];
    std::array<float, 4> depths{};
    if (!wingsShown[w]) continue;
    if (const auto corners = SeenCorners(fromHead, *wing, -applied, &depths)) {
      seenWings.push_back({(*corners)[0], (*corners)[1], (*corners)[2], (*corners)[3]});
      // A move by the same amount in the world at the content's depth moves a corner further ahead by less in view.
      std::array<float, 4> shares{};
      for (std::size_t c = 0; c < shares.size(); ++c) shares[c] = depth / depths[c];
      seenShares.push_back(EdgeShares::Of(*corners, shares));
      seenWingOf.push_back(w);
    }
  }

  // A column that can fade yields once the panel has moved down by half its height.
  float drop = 0;
  for (const auto& [area, rect] : seenAreas) {
    if (area->KeepsAnythingInSight()) continue;
    float halfHeight = std::numeric_limits<float>::max();
    float areaDrop = 0;
    for (const ViewQuad& wing : seenWings) {
      halfHeight = std::min(halfHeight, (wing.Top() - wing.Bottom()) / 2);
      areaDrop = std::max(areaDrop, DropToClear(wing, rect, kHudMargin));
    }
    drop = std::max(drop, std::min(areaDrop, halfHeight));
  }
  // One that keeps something in sight is never covered: each wing beside it may not drop by any of a stretch of
  // drops, which would take it within the margin of it. Where the drop falls in such stretches, the panel drops only
  // as far as keeps it over them where that takes it no higher than it would stand, and else below them, rather than up
  // out of the view: the panel of a drone so high that it reaches over the column stands below it until it would clear
  // the column from above, by twice the margin once it stands below it, so as not to jump back and forth.
  const float over = hudUnder ? 2 * kHudMargin : kHudMargin;
  thread_local std::vector<BlockedMoves> ruledOut;
  ruledOut.clear();
  for (const auto& [area, rect] : seenAreas) {
    if (!area->KeepsAnythingInSight()) continue;
    for (std::size_t i = 0; i < seenWings.size(); ++i) {
      const ViewRect wing = seenWings[i].Around();
      if (!Overlap(wing.min.x, wing.max.x, rect.min.x, rect.max.x, kHudMargin)) continue;
      // As drops: from the one that takes either lower corner within the margin above it, to the one that takes both
      // upper corners down clear of it.
      const EdgeShares& shares = seenShares[i];
      ruledOut.push_back({std::min((wing.min.y - rect.max.y - over) / shares.min.y,
                                   (wing.min.y + shares.minInside.y - rect.max.y - over) / shares.minOther.y),
                          std::max((wing.max.y - rect.min.y + kHudMargin) / shares.max.y,
                                   (wing.max.y - shares.maxInside.y - rect.min.y + kHudMargin) / shares.maxOther.y)});
    }
  }
  std::ranges::sort(ruledOut, {}, &BlockedMoves::from);
  JoinSpans(ruledOut, 0);
  const auto within = std::ranges::find_if(
      ruledOut, [drop](const BlockedMoves& stretch) { return stretch.from < drop && drop < stretch.to; });
  hudUnder = within != ruledOut.end() && within->from < 0;
  if (within != ruledOut.end()) drop = hudUnder ? within->to : within->from;
  hudDrop = drop;
  seenRects.clear();
  for (std::size_t i = 0; i < seenWings.size(); ++i) {
    const ViewRect around = seenWings[i].Around();
    seenRects.push_back(seenShares[i].Move(around, {0, -hudDrop}));
    seenShares[i] = seenShares[i].After(around, {0, -hudDrop});
  }

  MeasuredFrom& from = measuredFrom;
  from.ever = true;
  from.head = head.TransformVersion();
  from.content = content.TransformVersion();
  from.areas = reserved ? reserved->Version() : 0;
  from.wings.resize(wings.size());
  from.sizes.resize(wings.size());
  from.active.resize(wings.size());
  for (std::size_t w = 0; w < wings.size(); ++w) {
    const Object* wing = wings[w].Get();
    from.active[w] = wing != nullptr && wing->IsActiveInHierarchy();
    const auto* element = from.active[w] ? wing->Get<Element>() : nullptr;
    from.wings[w] = from.active[w] ? wing->TransformVersion() : 0;
    from.sizes[w] = element != nullptr ? element->Size() : Vec2(0);
  }
}

void DetachablePanelEventReceiver::Initialize(DroneIndicatorDetachablePanel& panel) {
  const auto relay = [this](auto& event, const auto& actions) {
    for (const auto& action : actions) relays += event.Subscribe(action);
  };
  relay(panel.SnapPhaseEvent, sceneEvents.SnapPhaseEvent);
  relay(panel.EasedSnapPhaseEvent, sceneEvents.EasedSnapPhaseEvent);
  relay(panel.IsSnappedEvent, sceneEvents.IsSnappedEvent);
  relay(panel.BracketAnchorScaleEvent, sceneEvents.BracketAnchorScaleEvent);
}

}  // namespace Corvendale::Hud
