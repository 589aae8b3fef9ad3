#pragma once

#include <array>
#include <compare>
#include <cstdint>
#include <optional>
#include <span>
#include <type_traits>
#include <vector>

#include "engine/render/mesh.h"
#include "engine/render/render_node.h"
#include "engine/render/viewpoint.h"

namespace Corvendale::Engine {

class Camera;

// What an object inherits from those above it.
struct DrawState {
  float alpha = 1;
  const ClipVolume* clip = nullptr;
  std::optional<std::uint32_t> unit;  // see SortingGroup
  int order = 0;                      // within the unit, if there is one
  bool onTop = false;
  bool unseen = false;  // set by a group that lies wholly out of view: nothing below it is drawn
};

// The floats of a Vec2, Vec3 or Vec4 as the painter uploads them. Unlike those, which zero themselves in a constructor
// of their own, they copy as plain bytes, so that quads are added by the block.
struct PackedVec2 {
  float x = 0;
  float y = 0;

  PackedVec2() = default;
  constexpr PackedVec2(float first, float second) : x(first), y(second) {}
  constexpr PackedVec2(const Vec2& v) : x(v.x), y(v.y) {}
  constexpr operator Vec2() const { return {x, y}; }
};
struct PackedVec3 {
  float x = 0;
  float y = 0;
  float z = 0;

  PackedVec3() = default;
  constexpr PackedVec3(const Vec3& v) : x(v.x), y(v.y), z(v.z) {}
  constexpr operator Vec3() const { return {x, y, z}; }
};
struct PackedVec4 {
  float x = 0;
  float y = 0;
  float z = 0;
  float w = 0;

  PackedVec4() = default;
  constexpr PackedVec4(float first, float second, float third, float fourth)
      : x(first), y(second), z(third), w(fourth) {}
  constexpr PackedVec4(const Vec4& v) : x(v.x), y(v.y), z(v.z), w(v.w) {}
  constexpr operator Vec4() const { return {x, y, z, w}; }
};

// A corner of a letter, a rounded box or a piece of line, all of which one shader draws by their distance functions.
struct FlatVertex {
  // The half length of a box without ends.
  static constexpr float kEndless = 1e9F;

  PackedVec3 position;
  PackedVec2 local;  // from the box's centre; of a glyph, its texel in the atlas
  PackedVec2 uv;
  PackedVec4 box;  // half width, half height, corner radius and width of the rim, in the units of `local`
  float isGlyph = 0;
  float dashPeriod = 0;
  Pixel color;
  Pixel rimColor;
};
using FlatQuad = std::array<FlatVertex, 4>;
static_assert(std::is_trivially_copyable_v<FlatQuad> && sizeof(FlatVertex) == 60);

struct MeshInstance {
  std::array<Vec4, 3> toWorldRows;
  Color color;
  Vec4 tilingAndOffset;
};

// All that two things must have in common to be drawn by one call.
struct Look {
  const Mesh* mesh = nullptr;  // none for flat quads
  const Texture* texture = nullptr;
  const Shader* shader = nullptr;
  const ShaderValues* values = nullptr;  // with a shader
  const ClipVolume* clip = nullptr;
  Blend blend = Blend::Alpha;  // never Auto
  DepthTest depthTest = DepthTest::Normal;
  Cull cull = Cull::None;
  bool lit = false;

  bool operator==(const Look& other) const;
};

// One draw call: a range of the instances if the look has a mesh, else of the quad indices.
struct Batch {
  Look look;
  std::uint32_t first = 0;
  std::uint32_t count = 0;
};

// What one camera sees in one frame, culled, sorted and batched. It points into the scene, so it holds only until
// that changes. It keeps its memory from frame to frame.
class DrawList {
 public:
  // Whether renderers may draw what they kept from an earlier frame. Off, each makes its geometry anew and keeps none,
  // which is what the kept geometry must look like.
  static inline bool keepsGeometry = true;
  // Whether a sorting group with a frame, or a view bound, is passed over while all around it is out of view, and a
  // branch in which nothing draws is passed by. Off, each is walked whole, which is what passing over must look like.
  static inline bool trustsFrames = true;

  // The backdrop, if any, is drawn first and hides nothing.
  struct Backdrop {
    const Mesh* mesh = nullptr;
    Mat4 toWorld;
    Color color;
  };

  void Build(const Object& root, const Camera& from, const Viewpoint& view, const Backdrop& backdrop);

  std::span<const Batch> Batches() const { return batches; }
  std::span<const MeshInstance> Instances() const { return instances; }
  // The quads in the order that the indices count them: first those made for this frame, then those that renderers
  // keep for themselves, which are read where they are.
  std::span<const std::span<const FlatQuad>> QuadBlocks() const { return quadBlocks; }
  std::span<const std::uint32_t> QuadIndices() const { return {quadIndices.data(), indexCount}; }
  std::size_t TriangleCount() const;
  // Lines whose points, or the place of those, had changed since they were last drawn.
  std::size_t LinesRemade() const { return linesRemade; }
  // Lines that kept most of what was made of them before, and made only their ends anew, as a trail does that has only
  // lost its oldest points and gained new ones. One whose points changed while it was out of view does so once it is
  // drawn again.
  std::size_t LinesFollowed() const { return linesFollowed; }
  // Lines whose quads were made for this frame, whether they are kept from now on or not, rather than drawn from what
  // was kept, where it was or moved along with the object.
  std::size_t LinesMade() const { return linesMade; }

  // Where one renderer's turn to be drawn came, among those that blend over what is drawn before them: of two, the one
  // with the greater turn is drawn over the other. Kept only while `notesTurns` is set when the list is built, and
  // none for a renderer that took no turn or more than one, such as a node that draws many copies of one graphic. A
  // renderer that draws several parts, each in a turn of its own, as a line does its strips, tells which it is in.
  struct DrawnTurn {
    std::uint64_t words[3];
    std::uint32_t sequence;
    auto operator<=>(const DrawnTurn&) const = default;
  };
  bool notesTurns = false;
  std::optional<DrawnTurn> TurnOf(const Renderer& renderer, std::uint32_t part = 0) const;

  // For render nodes, during Build.

  const Viewpoint& View() const { return viewpoint; }
  // Makes a unit at this place for whatever is drawn with the state, and gives its index.
  std::uint32_t StartUnit(const Vec3& position, DrawState& state);
  // Makes a unit of a graphic that is in none, which later graphics that lie on it join.
  void StartBacking(const Graphic& graphic, DrawState& state);
  void AddMesh(const Renderer& renderer, const Mesh& mesh, const DrawState& state);
  // Begins the quads of one renderer.
  void StartQuads(const Renderer& renderer, const Vec3& centre, const DrawState& state, std::uint32_t part = 0);
  // Begins quads that the renderer draws under its own, in the turn that a renderer of `order` would take in its place.
  // TurnOf gives the renderer's own turn, not this one.
  void StartQuadsUnder(const Renderer& renderer, int order, const Vec3& centre, const DrawState& state);
  void AddQuad(const FlatQuad& quad) {
    if (open != Store::Made) ContinueLayered(Store::Made);
    quads.push_back(quad);
    ++layered.back().count;
  }
  // Quads that the renderer keeps from frame to frame. They are not copied, so they must stay as they are until the
  // list has been drawn.
  void AddKeptQuads(std::span<const FlatQuad> kept);
  // What a renderer's quads are drawn with, as StartQuads would take it, for one that takes several turns.
  Look QuadLook(const Renderer& renderer, const DrawState& state) const;
  // Begins a turn of kept quads in this look with these, as StartQuads, or StartQuadsUnder with this order if it is not
  // the renderer's own turn, and AddKeptQuads would. More may follow.
  void StartKeptQuads(const Renderer& renderer, const Look& look, int order, bool ownTurn, const Vec3& centre,
                      const DrawState& state, std::span<const FlatQuad> kept, std::uint32_t part = 0);
  void CountRemadeLine() { ++linesRemade; }
  void CountFollowedLine() { ++linesFollowed; }
  void CountMadeLine() { ++linesMade; }

 private:
  enum class Stage { Backdrop, DepthOnly, Opaque, Pass };
  // Where the quads of the renderer being drawn go on: none yet, those made for the frame, or those kept.
  enum class Store : std::uint8_t { None, Made, Kept };

  // Instances of one look that may be drawn in any order.
  struct Bucket {
    Batch batch;
    Stage stage;
    std::uint32_t next;  // with the same hash, plus one
  };
  struct Unit {
    int order;
    float distanceSquared;
  };
  // A renderer that must be drawn in its turn: a range of `quads` or of the kept quads, or one of `gathered`.
  struct Layered : Batch {
    std::uint32_t unit;
    int order;
    bool onTop;
    bool isKept = false;  // its range counts the kept quads, which follow `quads`
    const Renderer* renderer = nullptr;
  };
  // A layered renderer's place in the drawing order, worked out once before the sort: back to front within each order.
  // The fields go in pairs into words that compare as the pairs would, which sorts faster than six fields.
  struct Turn {
    std::uint64_t onTopAndOrder;    // and the unit's order
    std::uint64_t nearnessAndUnit;  // far first
    std::uint64_t orderAndIndex;    // the renderer's own order, and its index into `layered`
    auto operator<=>(const Turn&) const = default;
  };
  struct Gathered {
    MeshInstance instance;
    std::optional<std::uint32_t> bucket;
  };
  struct TurnNote {
    const Renderer* renderer;
    std::uint32_t part;
    std::uint32_t unit;
    int order;
    bool onTop;
  };
  struct Backing {
    const Graphic* graphic = nullptr;
    std::uint32_t unit = 0;
    // In the world: no graphic farther than this from its centre lies on it.
    Vec3 centre{};
    float reach = 0;
  };

  void Visit(const Object& object, DrawState state);
  void AddToBucket(const Look& look, Stage stage, const MeshInstance& instance);
  // Of a renderer that takes the turn of one of `order`; a turn that is `noted` is the one that TurnOf gives.
  void AddLayered(const Batch& batch, const Renderer& renderer, int order, const Vec3& centre, DrawState state,
                  bool noted, std::uint32_t part = 0);
  // The unit that a renderer's turn of `order` at `centre` falls in, with the state's order made its order there, and
  // notes the turn if `noted`.
  std::uint32_t UnitOfTurn(const Renderer& renderer, int order, const Vec3& centre, DrawState& state, bool noted,
                           std::uint32_t part);
  // Goes on with the renderer's quads in the other store, in its turn, just after those so far; or, for its first
  // quads, begins its turn, in the place of the one before it if that one ended just there in the same turn and look.
  void ContinueLayered(Store store);
  bool JoinBacking(const Vec3& point, DrawState& state) const;
  void EmitBuckets();
  // Puts the turns in their drawing order.
  void SortTurns();
  void EmitLayered();

  const Camera* camera = nullptr;
  Viewpoint viewpoint;
  Backing backing;
  std::array<std::uint32_t, 509> bucketByHash{};  // index plus one
  std::vector<Bucket> buckets;
  std::vector<Gathered> gathered;
  std::vector<Unit> units;
  std::vector<Layered> layered;
  // The turn that the renderer being drawn has begun, which joins `layered` only once it adds a quad: one that is out
  // of view after all, or has nothing to show, leaves nothing to sort.
  Layered started{};
  Store open = Store::None;
  std::vector<Turn> turns;
  // Of the frame before, for each turn in the order the walk came to them: its renderer and its place in the drawing
  // order. With the turns of now in that order as they are sorted, and the one that takes each place.
  std::vector<const Renderer*> lastRenderers;
  std::vector<std::uint32_t> lastPlaces;
  std::vector<Turn> ordered;
  std::vector<std::uint32_t> placeOf;
  std::vector<std::uint32_t> unplaced;  // the indices of turns whose renderer had none in that place
  std::vector<TurnNote> turnNotes;      // in the order the renderers took their turns

  std::vector<Batch> batches;
  std::vector<MeshInstance> instances;
  std::vector<FlatQuad> quads;
  std::vector<std::span<const FlatQuad>> quadBlocks;  // `quads`, then the kept ones
  std::uint32_t keptCount = 0;
  std::vector<std::uint32_t> quadIndices;  // of which the first `indexCount` are this frame's; it only grows
  std::size_t indexCount = 0;
  std::size_t linesRemade = 0;
  std::size_t linesFollowed = 0;
  std::size_t linesMade = 0;
};

}  // namespace Corvendale::Engine
