#pragma once

#include <array>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <vector>

#include "core/async/signal.h"
#include "core/records/uuid.h"
#include "engine/render/render_node.h"
#include "engine/scene/component.h"
#include "engine/scene/ref.h"

namespace Corvendale::Engine {
class ClearArea;
class Element;
class LineRenderer;
}  // namespace Corvendale::Engine

namespace Corvendale::Ui {

// Nearer to the eye than this, in metres, a point is taken for one behind it, and is not seen.
inline constexpr float kNearestSeenDepth = 0.05F;

// A rectangle as seen from the head: x right and y up, in units of the distance ahead.
struct SeenRect {
  Engine::Vec2 min{std::numeric_limits<float>::max()};
  Engine::Vec2 max{std::numeric_limits<float>::lowest()};

  bool Intersects(const SeenRect& other) const {
    return min.x < other.max.x && other.min.x < max.x && min.y < other.max.y && other.min.y < max.y;
  }
};

// Around the corners of the object's clear area, or else of its element, which is centred on it, or else of its flat
// graphic, as seen from `head`; none if it has neither, is not laid out or reaches behind the eye.
std::optional<SeenRect> Seen(const Engine::Object& head, const Engine::Object& object);

// The head's transform undone in one step, for a quick look at where things are seen from it.
class HeadView {
 public:
  explicit HeadView(const Engine::Object& head);

 private:
  friend class SeenShape;

  glm::mat3 turn{1};  // and scale
  Engine::Vec3 shift{0};
  float turnSize = 0;   // the most that the turn and scale stretch any coordinate by
  float headReach = 0;  // what the head's place adds to the coordinates that a point is seen from, at most
  bool usable = false;
};

// What `Seen` measures an object by, looked up once: for what is seen every frame.
class SeenShape {
 public:
  explicit SeenShape(const Engine::Object& object);
  std::optional<SeenRect> From(const Engine::Object& head) const;
  // Whether what From sees may meet any of `rects`: false only where it surely does not, or sees nothing. It takes the
  // outline's corners in one step rather than one by one, with a bound on what that rounds differently.
  bool MayMeet(const HeadView& view, std::span<const SeenRect> rects) const;

 private:
  const Engine::Object* object;
  Engine::Ref<Engine::ClearArea> area;
  Engine::Ref<Engine::Element> element;
  Engine::Ref<Engine::Graphic> graphic;
};

// Fades its object out at once while something that the user turns to stands before it as seen from the head, and
// fades it back in over a moment after the last frame that asked it to yield. Out of sight, not faint: a faint text or
// panel over what the user turned to read still lies over it. Not wholly nought, so that what a column keeps in sight
// can undo the column's fade.
class Yielding : public Engine::Component {
 public:
  static constexpr float kYieldedAlpha = 0.01F;

  // For this frame and the next.
  void Yield();
  bool IsYielding() const;
  // Whether its object is shown, or would be but for its fade: what has yielded still stands where it is, and takes its
  // room there.
  bool IsShownButForItsFade() const;

 protected:
  void OnCreated() override;
  void LateUpdate() override;
  Engine::AlphaGroup& Group();

 private:
  Engine::Ref<Engine::AlphaGroup> group;
  std::uint64_t yieldFrame = 0;
  bool everYielded = false;
};

// Marks a column of the head-locked HUD. What stands in the world keeps out of the corner of the view that it holds;
// where it cannot, it asks the column to yield.
class HudArea : public Yielding {
 public:
  // Keeps `object`, which stands in the column, at full opacity while the rest of the column yields, or again lets it
  // fade with the rest: a warning or the state of a link must stay readable whatever covers it.
  void KeepInSight(Engine::Object& object, bool keep = true);
  // Whether something that is shown in the column stays in sight while it yields.
  bool KeepsAnythingInSight() const;
  // Whether something that it keeps in sight lies over `rect`, as seen from the head.
  bool KeepsInSightOver(const Engine::Object& head, const SeenRect& rect) const;
  // Each shown thing that it keeps in sight, as seen from the head where the column stands when it has not risen.
  void SeeKeptAtRest(const Engine::Object& head, std::vector<SeenRect>& rects) const;
  // The column as seen from the head, worked out once a frame for every panel that asks.
  std::optional<SeenRect> SeenFrom(const Engine::Object& head);
  // As SeenFrom, but worked out again once the frame's layouts have run, where the column is drawn: its panels may
  // change size, and it may move, after what stands behind it has looked.
  std::optional<SeenRect> SeenWhereDrawn(const Engine::Object& head);
  // Each part that the column shows, as seen from the head, worked out with SeenFrom: its panels, texts and icons, not
  // the room that its rows and columns keep beside or between them. A panel before the column that lies over none of
  // them covers nothing of it.
  std::span<const SeenRect> PartsSeenFrom(const Engine::Object& head);

  // Raises the column by `seen`, in units of the distance ahead, for this frame and the next, or by as much more as
  // another asks for in the same frame; after that it comes back down.
  void Rise(float seen);
  // How far it stands above its place, in view; below it, less than nought.
  float Risen() const { return risen; }

  // Has what it keeps in sight drop clear below `sign`, as seen from the head, where that lies over it as the column
  // stands at rest: a sign in the world that cannot step aside, or a panel that the column cannot rise clear of, such
  // as a big map's controls at the top of the view. For this frame's late updates; a drop comes before a rise. Once
  // dropped, it stays so while the sign stays a little further about it, so that it does not flicker up and down as
  // the sign comes by its edge. Where it would drop further than a little, it stays, and a sign yields to it.
  void DropClearOf(const Engine::Object& head, const SeenRect& sign);
  // Has what it keeps in sight not drop onto `mark`, as seen from the head: a line that shows where a drone is, such as
  // its brackets, onto which what dropped clear of a sign would read as part of the drone's sign. Where every drop
  // clear of the signs would come onto one, it stays, and the signs yield to it. For this frame's late updates.
  void KeepDropOff(const SeenRect& mark);

 private:
  void Start() override;
  void LateUpdate() override;
  void RiseTo(float seen);
  // Once every sign has asked, and unless it rises for a panel under it.
  void DropClearOfSigns();
  // How far it must drop for what it keeps in sight to clear every sign that asked, or nought where it cannot.
  float DropToClear(const Engine::Object& head);

  std::vector<Engine::Ref<Engine::Object>> kept;
  std::optional<SeenRect> seen;
  std::vector<SeenRect> parts;  // that it shows, seen in the same frame
  std::uint64_t seenFrame = 0;
  std::uint64_t drawnFrame = 0;  // in which SeenWhereDrawn last looked
  bool everSeen = false;
  Engine::Vec3 place{};  // where it stands unraised, known from the first rise
  float risen = 0;
  float wanted = 0;  // in the frame that last asked
  std::uint64_t riseFrame = 0;
  float dropped = 0;                 // below its place, clear of signs, in view
  std::vector<SeenRect> signs;       // that asked this frame to be dropped clear of
  std::vector<SeenRect> marks;       // that asked this frame not to be dropped onto
  std::vector<SeenRect> keptAtRest;  // kept to spare an allocation
  Subscriptions frames;
};

// Marks a panel in the world, such as a drone's, that yields to the belt while one of the belt's panels stands before
// it as seen from the head: whoever looks down at the belt reads the belt, and the panel, which stands by what it
// belongs to far off, has nowhere to move to between the belt and the HUD. Its object is what is seen, with an
// element or a flat graphic.
class GivesWayToBelt : public Yielding {
 public:
  // Every one that exists, shown or not; main thread only.
  static std::span<GivesWayToBelt* const> All();

  std::optional<SeenRect> SeenFrom(const Engine::Object& head);
  // As SeenShape::MayMeet.
  bool MayMeet(const HeadView& view, std::span<const SeenRect> rects);

 private:
  void OnCreated() override;
  void OnDestroyed() override;
  SeenShape& Shape();

  std::optional<SeenShape> shape;  // from the first look, once it is built
};

// Has every column of the HUD that one of `panels` stands behind, as seen from the head, yield to it: for panels in
// the world that the user turns to, such as the start-up panel, the belt or a big map, which no place keeps clear of
// the HUD. What a column keeps in sight stays whole, and so, where one of `panels` comes under it and the view has room
// enough above the column to clear it, the column rises until what it keeps in sight clears the panel; the panels
// stand still to be read, and the user turns to them, while the column's place in view changes by a little only. It
// rises in step with the turn that brings a panel near, and has risen clear by the time the panel comes under what it
// keeps in sight, so that nothing lies over that in any frame and the column never leaps. With `worldGivesWay`, as the
// belt's has, every panel in the world that gives way to the belt
// (`GivesWayToBelt`) and that one of `panels` stands before yields too.
class HudClearance : public Engine::Component {
 public:
  std::vector<Engine::Ref<Engine::Object>> panels;  // each with a clear area, laid out with an element, or flat
  bool worldGivesWay = false;

  // Lists `panel` with `panels` until it is destroyed: a part that the belt shows for a while, such as a marker's
  // information docked beside the map. Those already destroyed make room for it.
  void Join(Engine::Object& panel);
  // Changes whenever Join changes the list.
  std::uint64_t Joined() const { return joined; }

 private:
  void Start() override;
  void LateUpdate() override;
  // Once everything has moved for the frame, as a drone's panel does when its layout sends it elsewhere.
  void YieldWorldPanels();
  // Sees `panels` from the head into `seen` and `outlines`, unless nothing that they hang on has changed since the last
  // look in this frame.
  void SeePanels();

  // How far `area`, which keeps something in sight, seen at rest in `kept`, must rise for that to clear every panel
  // that it can clear, or to begin clearing one that comes near.
  float RiseToClear(HudArea& area, const SeenRect& rect);

  std::vector<Engine::Ref<HudArea>> areas;
  std::vector<SeenRect> seen;                         // this frame's, kept to spare an allocation each frame
  std::vector<std::array<Engine::Vec2, 4>> outlines;  // of the same, in order around each
  std::vector<std::size_t> outlinePanel;              // which of `panels` each of outlines is
  // For each of areas and each of `panels`, one after the frame in which the area last gave way to it; 0 for never.
  std::vector<std::uint64_t> gaveWay;
  std::vector<SeenRect> kept;  // of an area, kept to spare an allocation
  // What the last look was taken from: the frame, the head's transform, and each panel's transform, whether it was
  // shown and its laid-out size.
  struct SeenFrom {
    std::uint32_t transform = 0;
    bool active = false;
    Engine::Vec2 size{};

    bool operator==(const SeenFrom&) const = default;
  };
  std::uint64_t seenFrame = 0;
  std::uint32_t seenHead = 0;
  std::vector<SeenFrom> seenFrom;
  std::uint64_t joined = 0;
  Subscriptions frames;
};

// Marks a sign in the world that cannot step aside, such as a waypoint's head, a drone's sign on a map or a placed
// marker's pin. Every column of the HUD that it stands behind, as seen from the head, yields to it, but what a column
// keeps in sight stays whole: the column drops until that clears the sign, so that both are read, and where it would
// have to drop too far, or while it is on its way, the sign yields to what lies over it. Its object is what is seen,
// with an element or a flat graphic.
class FixedSign : public Yielding {
 private:
  void Start() override;
  void LateUpdate() override;
  // Looks again, once everything has moved and been laid out for the frame, at the columns where they are drawn.
  void LookWhereDrawn();

  std::vector<Engine::Ref<HudArea>> areas;
  std::optional<SeenShape> shape;    // from the first look, once it is built
  std::optional<SeenRect> lastSeen;  // as seen the frame before
  Subscriptions frames;
};

// Marks a line in the world that shows where a drone is, such as its brackets or its line up from the ground, drawn by
// a line renderer on its object: every column of the HUD that it passes behind, as seen from the head, yields to it,
// as the column does to the drone's panel and its distance, so that no column comes back over a drone whose panel has
// moved elsewhere. What a column keeps in sight stays whole.
class HudYieldsToLine : public Engine::Component {
 private:
  void Start() override;
  void LateUpdate() override;
  // Has each column that it passes behind yield. In the late update, it also keeps a column's drop off it, and leads
  // it by as far as the view swept it in a frame; once everything has moved and been laid out for the frame, it looks
  // again, where the line and the columns are drawn, without a lead.
  void Look(bool late);

  Engine::Ref<Engine::LineRenderer> line;
  std::vector<Engine::Ref<HudArea>> areas;
  std::vector<std::pair<HudArea*, SeenRect>> columns;  // this frame's, kept to spare an allocation
  std::optional<Engine::Vec2> lastMiddle;              // where the middle of its points was seen the frame before
  Subscriptions frames;
};

// Marks a sign in the world, such as a waypoint, that the controls which travel before the eyes keep clear of. Its
// object's element, or else its flat graphic, is what they keep clear of.
class KeptClearSign : public Engine::Component {
 public:
  // Every one that exists, shown or not; main thread only.
  static std::span<KeptClearSign* const> All();

  // The drone whose sign it is, as a drone's badge or its distance over the ground; zero for none. The drones' panels
  // keep clear of the other drones' signs, though not of their own drone's.
  Uuid drone;

 private:
  void OnCreated() override;
  void OnDestroyed() override;
};

}  // namespace Corvendale::Ui
