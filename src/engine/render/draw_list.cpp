#include "engine/render/draw_list.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "engine/render/camera.h"

namespace Corvendale::Engine {
namespace {

constexpr std::array<std::uint32_t, 6> kQuadCorners = {0, 1, 2, 0, 2, 3};
// Four indices that the processor works on at once, and those of two quads in a row in three such.
using IndexLanes = std::uint32_t __attribute__((vector_size(16)));
constexpr std::array<IndexLanes, 3> kQuadPairCorners{IndexLanes{0, 1, 2, 0}, IndexLanes{2, 3, 4, 5},
                                                     IndexLanes{6, 4, 6, 7}};
// How far off a backing's plane a graphic still lies on it, as a share of the backing's larger side.
constexpr float kBackingDepthShare = 0.1F;
// The world's reach around a backing is a bound, made a little larger still so that no rounding takes a point on the
// backing's edge out of it.
constexpr float kBackingSlack = 1.001F;
// How many children ahead of the one being visited the walk asks for an object's fields, and for what they point to.
constexpr std::size_t kFieldsAhead = 4;
constexpr std::size_t kListsAhead = 2;
// How many moves for each turn the draw order may take to come from the frame before's by insertion, before it is
// sorted from the start instead.
constexpr std::size_t kMostInsertionMoves = 4;
// How many of the frame before's turns the one of a renderer is looked for among, from the last one found.
constexpr std::size_t kTurnsLookedAhead = 8;

template <class T>
std::uint32_t CountOf(const std::vector<T>& items) {
  return static_cast<std::uint32_t>(items.size());
}

Look LookOf(const Material& material, const Renderer& renderer, const DrawState& state) {
  const ClipVolume* clip = renderer.clip ? renderer.clip.Get() : state.clip;
  return {.texture = material.texture.get(),
          .shader = material.shader,
          .values = material.shader != nullptr ? &material.values : nullptr,
          .clip = clip != nullptr && clip->IsEnabled() ? clip : nullptr,
          .blend = material.blend == Blend::Auto ? Blend::Alpha : material.blend,
          .depthTest = state.onTop ? DepthTest::Always : material.depthTest};
}

Look MeshLookOf(const Mesh& mesh, const Material& material, const Renderer& renderer, const DrawState& state) {
  Look look = LookOf(material, renderer, state);
  look.mesh = &mesh;
  look.lit = material.lit;
  look.cull = material.cull;
  const Vec3 scale = renderer.Owner().WorldScale();
  const bool mirrored = scale.x * scale.y * scale.z < 0;
  if (mirrored && look.cull != Cull::None) look.cull = look.cull == Cull::Back ? Cull::Front : Cull::Back;
  return look;
}

MeshInstance InstanceOf(const Mat4& m, Color color, const Vec4& tilingAndOffset) {
  const auto row = [&m](int i) { return Vec4(m[0][i], m[1][i], m[2][i], m[3][i]); };
  return {{row(0), row(1), row(2)}, color, tilingAndOffset};
}

Vec4 TilingOf(const Material& material) { return {material.tiling, material.offset}; }

// Keys that compare as unsigned numbers in the order of what they stand for.
std::uint32_t OrderKey(int order) { return std::bit_cast<std::uint32_t>(order) ^ 0x80000000U; }
// Far first. A distance is never negative and never NaN.
std::uint32_t NearnessKey(float distanceSquared) { return ~std::bit_cast<std::uint32_t>(distanceSquared + 0.0F); }

// How far from a backing's centre, in its plane and off it, a graphic lies on it.
Vec3 BackingReach(const Graphic& graphic) {
  return {graphic.size / 2.0F, std::max(graphic.size.x, graphic.size.y) * kBackingDepthShare};
}

}  // namespace

bool Look::operator==(const Look& other) const {
  return mesh == other.mesh && texture == other.texture && shader == other.shader && clip == other.clip &&
         blend == other.blend && depthTest == other.depthTest && cull == other.cull && lit == other.lit &&
         (shader == nullptr || *values == *other.values);
}

void DrawList::Build(const Object& root, const Camera& from, const Viewpoint& view, const Backdrop& backdrop) {
  camera = &from;
  viewpoint = view;
  backing = {};
  bucketByHash.fill(0);
  buckets.clear();
  gathered.clear();
  units.clear();
  layered.clear();
  open = Store::None;
  turnNotes.clear();
  batches.clear();
  quads.clear();
  quadBlocks.assign(1, {});  // for `quads`, once they are all made
  keptCount = 0;
  indexCount = 0;
  linesRemade = 0;
  linesFollowed = 0;
  linesMade = 0;

  if (backdrop.mesh != nullptr) {
    AddToBucket({.mesh = backdrop.mesh, .blend = Blend::Opaque, .depthTest = DepthTest::Always}, Stage::Backdrop,
                InstanceOf(backdrop.toWorld, backdrop.color, {1, 1, 0, 0}));
  }
  Visit(root, {});
  EmitBuckets();
  EmitLayered();
  quadBlocks.front() = quads;
}

std::optional<DrawList::DrawnTurn> DrawList::TurnOf(const Renderer& renderer, std::uint32_t part) const {
  std::optional<DrawnTurn> found;
  for (std::uint32_t sequence = 0; sequence < CountOf(turnNotes); ++sequence) {
    const TurnNote& note = turnNotes[sequence];
    if (note.renderer != &renderer || note.part != part) continue;
    if (found) return std::nullopt;
    const Unit& unit = units[note.unit];
    // The words of its place in the sort, with its place among all the renderers for the last.
    found = DrawnTurn{
        {std::uint64_t{note.onTop} << 32 | OrderKey(unit.order),
         std::uint64_t{NearnessKey(unit.distanceSquared)} << 32 | note.unit, std::uint64_t{OrderKey(note.order)} << 32},
        sequence};
  }
  return found;
}

std::size_t DrawList::TriangleCount() const {
  std::size_t triangles = 0;
  for (const Batch& batch : batches) {
    triangles += batch.look.mesh != nullptr ? batch.count * batch.look.mesh->TriangleCount() : batch.count / 3;
  }
  return triangles;
}

void DrawList::Visit(const Object& object, DrawState state) {
  if (!object.DrawingNodes().empty()) object.PrefetchForDrawing();
  for (const RenderNode* node : object.InheritingNodes()) node->Inherit(*this, state);
  if (!(state.alpha > 0) || state.unseen) return;
  const std::span<const RenderNode* const> drawing = object.DrawingNodes();
  if (!drawing.empty() && camera->layers.Contains(object.Layer())) {
    for (const RenderNode* node : drawing) node->Draw(*this, state);
  }
  // Each child's memory is asked for a few children ahead, so that the fetches overlap instead of waiting in turn.
  const auto children = object.Children();
  const std::size_t count = children.size();
  for (std::size_t i = 0; i < count && i < kFieldsAhead; ++i) children[i].PrefetchFields();
  for (std::size_t i = 0; i < count && i < kListsAhead; ++i) children[i].PrefetchLists();
  for (std::size_t i = 0; i < count; ++i) {
    if (i + kFieldsAhead < count) children[i + kFieldsAhead].PrefetchFields();
    if (i + kListsAhead < count) children[i + kListsAhead].PrefetchLists();
    const Object& child = children[i];
    // A branch in which nothing draws, such as a place kept for something to come or a group whose parts are all
    // inactive or disabled, is passed by. While frames are not trusted, only an empty object at the end of a branch is.
    if (!child.IsActiveInHierarchy()) continue;
    if (trustsFrames ? child.DrawingNodesInTree() != 0
                     : child.ChildCount() != 0 || !child.InheritingNodes().empty() || !child.DrawingNodes().empty()) {
      Visit(child, state);
    }
  }
}

std::uint32_t DrawList::StartUnit(const Vec3& position, DrawState& state) {
  const float distanceSquared = SquaredLength(position - viewpoint.eye);
  const std::uint32_t unit = CountOf(units);
  state.unit = unit;
  units.push_back({std::exchange(state.order, 0), std::isnan(distanceSquared) ? 0 : distanceSquared});
  return unit;
}

void DrawList::StartBacking(const Graphic& graphic, DrawState& state) {
  if (state.unit) return;
  const Mat4& toWorld = graphic.Owner().LocalToWorld();
  const Vec3 centre = toWorld * Vec4(graphic.Centre(), 0, 1);
  state.order += graphic.order;
  if (JoinBacking(centre, state)) return;
  // No length grows through the transform by more than the root of the sum of its axes' squared lengths.
  const Vec3 x(toWorld[0]);
  const Vec3 y(toWorld[1]);
  const Vec3 z(toWorld[2]);
  const float stretch = std::sqrt(Dot(x, x) + Dot(y, y) + Dot(z, z));
  backing = {&graphic, StartUnit(centre, state), centre, Length(BackingReach(graphic)) * stretch * kBackingSlack};
}

bool DrawList::JoinBacking(const Vec3& point, DrawState& state) const {
  if (backing.graphic == nullptr || units[backing.unit].order != state.order) return false;
  // Most graphics lie far from it, and are told so without going into its space.
  if (SquaredLength(point - backing.centre) > backing.reach * backing.reach) return false;
  const Graphic& graphic = *backing.graphic;
  const Vec3 off = glm::abs(graphic.Owner().InverseTransformPoint(point) - Vec3(graphic.Centre(), 0));
  if (glm::any(glm::greaterThan(off, BackingReach(graphic)))) return false;
  state.unit = backing.unit;
  state.order = 0;
  return true;
}

void DrawList::AddMesh(const Renderer& renderer, const Mesh& mesh, const DrawState& state) {
  const Object& object = renderer.Owner();
  const Mat4& toWorld = object.LocalToWorld();
  const Bounds& bounds = mesh.LocalBounds();
  const Vec3 centre = toWorld * Vec4(bounds.Centre(), 1);
  const Vec3 half = bounds.Size() / 2.0F;
  const Vec3 reach =
      glm::abs(Vec3(toWorld[0])) * half.x + glm::abs(Vec3(toWorld[1])) * half.y + glm::abs(Vec3(toWorld[2])) * half.z;
  if (!viewpoint.Sees(centre, Length(reach))) return;

  for (const RenderPass& pass : camera->passes) {
    if (!pass.active || !pass.layers.Contains(object.Layer())) continue;
    AddToBucket(MeshLookOf(mesh, pass.material, renderer, state), Stage::Pass,
                InstanceOf(toWorld, pass.material.color, TilingOf(pass.material)));
  }

  const Material& material = renderer.material;
  const Color color = renderer.color * material.color * kWhite.WithAlpha(state.alpha);
  const MeshInstance instance = InstanceOf(toWorld, color, TilingOf(material));
  Look look = MeshLookOf(mesh, material, renderer, state);
  if (material.blend == Blend::Auto && color.a >= 1) look.blend = Blend::Opaque;
  if (look.blend == Blend::Opaque && state.alpha < 1) look.blend = Blend::Alpha;
  if (look.blend == Blend::DepthOnly) {
    AddToBucket(look, Stage::DepthOnly, instance);
  } else if (look.blend == Blend::Opaque && look.depthTest == DepthTest::Normal) {
    AddToBucket(look, Stage::Opaque, instance);
  } else if (color.a > 0 || look.blend == Blend::Opaque || look.shader != nullptr) {
    AddLayered({look, CountOf(gathered), 1}, renderer, renderer.order, centre, state, true);
    gathered.push_back({instance});
  }
}

std::uint32_t DrawList::UnitOfTurn(const Renderer& renderer, int order, const Vec3& centre, DrawState& state,
                                   bool noted, std::uint32_t part) {
  // The order of a graphic that starts a unit is that unit's.
  if (&renderer != backing.graphic) state.order += order;
  std::uint32_t unit = 0;
  if (state.unit) {
    unit = *state.unit;
  } else {
    unit = JoinBacking(centre, state) ? backing.unit : StartUnit(centre, state);
  }
  if (notesTurns && noted) turnNotes.push_back({&renderer, part, unit, state.order, state.onTop});
  return unit;
}

Look DrawList::QuadLook(const Renderer& renderer, const DrawState& state) const {
  return LookOf(renderer.material, renderer, state);
}

void DrawList::StartKeptQuads(const Renderer& renderer, const Look& look, int order, bool ownTurn, const Vec3& centre,
                              const DrawState& state, std::span<const FlatQuad> kept, std::uint32_t part) {
  if (kept.empty()) return AddLayered({look, CountOf(quads), 0}, renderer, order, centre, state, ownTurn, part);
  DrawState turn = state;
  const std::uint32_t unit = UnitOfTurn(renderer, order, centre, turn, ownTurn, part);
  const int turnOrder = turn.order;
  // As the first of a renderer's quads, in the place of the quads before if they ended just there in the same turn.
  const auto count = static_cast<std::uint32_t>(kept.size());
  open = Store::Kept;
  quadBlocks.push_back(kept);
  if (!layered.empty()) {
    Layered& last = layered.back();
    if (last.look.mesh == nullptr && last.isKept && last.unit == unit && last.order == turnOrder &&
        last.onTop == state.onTop && last.first + last.count == keptCount && last.look == look) {
      last.count += count;
      keptCount += count;
      return;
    }
  }
  layered.push_back({{look, keptCount, count}, unit, turnOrder, state.onTop, true, &renderer});
  keptCount += count;
}

void DrawList::StartQuads(const Renderer& renderer, const Vec3& centre, const DrawState& state, std::uint32_t part) {
  AddLayered({LookOf(renderer.material, renderer, state), CountOf(quads), 0}, renderer, renderer.order, centre, state,
             true, part);
}

void DrawList::StartQuadsUnder(const Renderer& renderer, int order, const Vec3& centre, const DrawState& state) {
  AddLayered({LookOf(renderer.material, renderer, state), CountOf(quads), 0}, renderer, order, centre, state, false);
}

void DrawList::AddKeptQuads(std::span<const FlatQuad> kept) {
  if (kept.empty()) return;
  if (open != Store::Kept) ContinueLayered(Store::Kept);
  quadBlocks.push_back(kept);
  keptCount += static_cast<std::uint32_t>(kept.size());
  layered.back().count += static_cast<std::uint32_t>(kept.size());
}

void DrawList::ContinueLayered(Store store) {
  const bool isKept = store == Store::Kept;
  const bool begins = open == Store::None;
  open = store;
  Layered next = begins ? started : layered.back();
  next.first = isKept ? keptCount : CountOf(quads);
  next.count = 0;
  next.isKept = isKept;
  if (begins && !layered.empty()) {
    const Layered& last = layered.back();
    if (last.look.mesh == nullptr && last.isKept == isKept && last.unit == next.unit && last.order == next.order &&
        last.onTop == next.onTop && last.first + last.count == next.first && last.look == next.look) {
      return;
    }
  }
  layered.push_back(next);
}

void DrawList::AddToBucket(const Look& look, Stage stage, const MeshInstance& instance) {
  const std::size_t hash = std::hash<const void*>()(look.mesh) + std::hash<const void*>()(look.texture);
  std::uint32_t& newest = bucketByHash[hash % bucketByHash.size()];
  std::uint32_t found = newest;
  while (found != 0 && (buckets[found - 1].stage != stage || buckets[found - 1].batch.look != look)) {
    found = buckets[found - 1].next;
  }
  if (found == 0) {
    buckets.push_back({{look}, stage, newest});
    found = newest = CountOf(buckets);
  }
  ++buckets[found - 1].batch.count;
  gathered.push_back({instance, found - 1});
}

void DrawList::AddLayered(const Batch& batch, const Renderer& renderer, int order, const Vec3& centre, DrawState state,
                          bool noted, std::uint32_t part) {
  const std::uint32_t unit = UnitOfTurn(renderer, order, centre, state, noted, part);
  open = Store::None;
  // Quads that follow the last renderer's in its turn, in the same look, go on in its place once they come: the sort
  // would leave them just after it anyway, and has one item fewer to sort.
  if (batch.look.mesh == nullptr) {
    started = {batch, unit, state.order, state.onTop, false, &renderer};
    return;
  }
  layered.push_back({batch, unit, state.order, state.onTop, false, &renderer});
}

void DrawList::EmitBuckets() {
  std::uint32_t total = 0;
  for (const Stage stage : {Stage::Backdrop, Stage::DepthOnly, Stage::Opaque, Stage::Pass}) {
    for (Bucket& bucket : buckets) {
      if (bucket.stage != stage) continue;
      bucket.batch.first = std::exchange(total, total + bucket.batch.count);
      batches.push_back(bucket.batch);
    }
  }
  instances.resize(total);
  for (const Gathered& item : gathered) {
    if (item.bucket) instances[buckets[*item.bucket].batch.first++] = item.instance;
  }
}

void DrawList::SortTurns() {
  // No two turns are the same, each having an index of its own, so that any sort leaves them in the one order.
  const std::size_t count = turns.size();
  bool sorted = false;
  if (!lastRenderers.empty()) {
    // Each turn first takes the place in the order that the turn of the same renderer had in the frame before, which
    // the walk came to in the same sequence but for those that have gone or come: each is looked for a few ahead of the
    // last one found. Those not found follow. Most often only a few are then out of place, which a sort by insertion
    // moves as far as they must and no further, while that costs less than a sort from the start.
    constexpr std::uint32_t kNone = ~std::uint32_t{0};
    placeOf.assign(lastRenderers.size(), kNone);
    unplaced.clear();
    std::size_t next = 0;
    for (std::uint32_t index = 0; index < count; ++index) {
      const Renderer* renderer = layered[index].renderer;
      const std::size_t end = std::min(lastRenderers.size(), next + kTurnsLookedAhead);
      std::size_t found = next;
      while (found < end && lastRenderers[found] != renderer) ++found;
      if (found < end) {
        placeOf[lastPlaces[found]] = index;
        next = found + 1;
      } else {
        unplaced.push_back(index);
      }
    }
    ordered.clear();
    for (const std::uint32_t index : placeOf) {
      if (index != kNone) ordered.push_back(turns[index]);
    }
    for (const std::uint32_t index : unplaced) ordered.push_back(turns[index]);
    std::size_t moves = 0;
    const std::size_t mostMoves = kMostInsertionMoves * count;
    sorted = true;
    for (std::size_t at = 1; at < count && sorted; ++at) {
      const Turn turn = ordered[at];
      std::size_t to = at;
      for (; to > 0 && turn < ordered[to - 1]; --to) {
        ordered[to] = ordered[to - 1];
        if (++moves > mostMoves) {
          sorted = false;
          break;
        }
      }
      ordered[to] = turn;
    }
    if (sorted) std::swap(turns, ordered);
  }
  if (!sorted) std::ranges::sort(turns);
  lastRenderers.resize(count);
  lastPlaces.resize(count);
  for (std::uint32_t place = 0; place < count; ++place) {
    const auto index = static_cast<std::uint32_t>(turns[place].orderAndIndex);
    lastRenderers[index] = layered[index].renderer;
    lastPlaces[index] = place;
  }
}

void DrawList::EmitLayered() {
  turns.clear();
  for (std::uint32_t index = 0; index < CountOf(layered); ++index) {
    const Layered& item = layered[index];
    const Unit& unit = units[item.unit];
    turns.push_back({std::uint64_t{item.onTop} << 32 | OrderKey(unit.order),
                     std::uint64_t{NearnessKey(unit.distanceSquared)} << 32 | item.unit,
                     std::uint64_t{OrderKey(item.order)} << 32 | index});
  }
  SortTurns();

  std::size_t quadCount = 0;
  for (const Layered& item : layered) {
    if (item.look.mesh == nullptr) quadCount += item.count;
  }
  // Written over what earlier frames left, without clearing it first.
  if (quadIndices.size() < quadCount * kQuadCorners.size()) quadIndices.resize(quadCount * kQuadCorners.size());
  std::uint32_t* const indices = quadIndices.data();
  std::uint32_t* next = indices;
  const auto indexAt = [&] { return static_cast<std::uint32_t>(next - indices); };

  const std::size_t firstBatch = batches.size();
  for (const Turn& turn : turns) {
    const Layered& item = layered[static_cast<std::uint32_t>(turn.orderAndIndex)];
    if (item.count == 0) continue;
    const bool isMesh = item.look.mesh != nullptr;
    if (batches.size() == firstBatch || batches.back().look != item.look) {
      batches.push_back({item.look, isMesh ? CountOf(instances) : indexAt(), 0});
    }
    if (isMesh) {
      instances.push_back(gathered[item.first].instance);
    } else {
      const std::uint32_t firstCorner = ((item.isKept ? CountOf(quads) : 0) + item.first) * 4;
      const std::uint32_t endCorner = firstCorner + item.count * 4;
      std::uint32_t corner = firstCorner;
      // Two quads at a time, four indices to a store.
      for (; corner + 8 <= endCorner; corner += 8) {
        const IndexLanes at{corner, corner, corner, corner};
        for (const IndexLanes& steps : kQuadPairCorners) {
          const IndexLanes pair = at + steps;
          std::memcpy(next, &pair, sizeof pair);
          next += 4;
        }
      }
      for (; corner < endCorner; corner += 4) {
        for (const std::uint32_t step : kQuadCorners) *next++ = corner + step;
      }
    }
    batches.back().count = (isMesh ? CountOf(instances) : indexAt()) - batches.back().first;
  }
  indexCount = next - indices;
}

}  // namespace Corvendale::Engine
