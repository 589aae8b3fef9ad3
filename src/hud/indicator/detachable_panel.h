#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "core/tools/function_ref.h"
#include "hud/indicator/drone_indicator.h"
#include "ui/behaviours/hud_area.h"

namespace Corvendale::Engine {
class LineRenderer;
}  // namespace Corvendale::Engine

namespace Corvendale::Ui {
class SnappableLookRotator;
}  // namespace Corvendale::Ui

namespace Corvendale::Hud {

class DroneHeadingUpdater;
class DetachablePanelHudClearance;
class RimmedLine;

// The drone's telemetry panel. Snapped, it stands at the drone; detached, it floats before the user. Its own object
// stays at the head, and the rotator points it.
class DroneIndicatorDetachablePanel : public DroneIndicatorElement {
 public:
  // One unit of the content measures this much for each metre of distance.
  static constexpr float kPanelScaleFactor = 0.145F;

  // The frame that marks the drone in focus.
  Engine::Ref<Engine::Object> bracketLeft;
  Engine::Ref<Engine::Object> bracketRight;
  Engine::Ref<Engine::Object> bracketTop;
  Engine::Ref<Engine::Object> bracketBottom;
  Engine::Ref<DroneHeadingUpdater> headingUpdater;
  Engine::Ref<Ui::SnappableLookRotator> rotator;
  Engine::Ref<Engine::Object> distanceAndScalingTransform;  // carries the content
  // Keeps the content clear of the HUD and of the other panels; none if nothing does. The drone in focus keeps its
  // place among the others.
  Engine::Ref<DetachablePanelHudClearance> clearance;

  Signal<float> SnapPhaseEvent;  // from 0, detached, to 1, snapped
  Signal<float> EasedSnapPhaseEvent;
  Signal<bool> IsSnappedEvent;
  Signal<float> BracketAnchorScaleEvent;  // the brackets' radius in the content's units

  void StartFocusing() { ShowFrame(true); }
  // The top bracket stays.
  void StopFocusing() { ShowFrame(false); }
  void UpdateHeading(float headingDeg);

 private:
  void OnInitialize() override;
  void OnUpdateElement() override;
  void SetSnapPhase(float phase);
  void ShowFrame(bool whole);

  float easedPanelPhase = 0;
  float bracketAnchorScale = -1;
};

// Stands anywhere under the panel, and passes the panel's events on to what the scene has bound to them.
class DetachablePanelEventReceiver : public Engine::Component {
 public:
  template <class T>
  using Actions = std::vector<std::function<void(T)>>;

  struct SceneEvents {
    Actions<float> SnapPhaseEvent;
    Actions<float> EasedSnapPhaseEvent;
    Actions<bool> IsSnappedEvent;
    Actions<float> BracketAnchorScaleEvent;
  };

  SceneEvents sceneEvents;

  void Initialize(DroneIndicatorDetachablePanel& panel);

 private:
  Subscriptions relays;
};

// Keeps its object at a point that moves with the brackets' size.
class DetachablePanelBracketAnchor : public Engine::Component {
 public:
  explicit DetachablePanelBracketAnchor(const Engine::Vec3& anchorPosition) : anchorPosition(anchorPosition) {}

  void SetBracketAnchorScale(float anchorScale) { Owner().SetLocalPosition(anchorPosition * anchorScale); }

 private:
  Engine::Vec3 anchorPosition;  // in bracket sizes
};

// A rectangle as seen from the head, as the HUD's areas are.
using ViewRect = Ui::SeenRect;

// A panel's outline as seen from the head, which perspective may lean.
struct ViewQuad {
  Engine::Vec2 bottomLeft;
  Engine::Vec2 bottomRight;
  Engine::Vec2 topLeft;
  Engine::Vec2 topRight;

  float Bottom() const { return std::min(bottomLeft.y, bottomRight.y); }
  float Top() const { return std::max(topLeft.y, topRight.y); }
  ViewRect Around() const;
  ViewQuad Lowered(float drop) const { return Moved({0, -drop}); }
  ViewQuad Moved(const Engine::Vec2& offset) const;
  // What it covers between these heights.
  ViewRect Within(float bottom, float top) const;
};

// A line in view, from one end to the other.
struct ViewSegment {
  Engine::Vec2 from;
  Engine::Vec2 to;
};

// How far each edge of a rectangle in view moves for a move of the object it shows, by a share of the move: an edge
// further from the head than the point that the move is reckoned at moves by less. Each edge is where the outer of two
// corners stands, and the two move by shares of their own where the outline leans away from the head: the one that
// stands `inside` the edge by so much may pass the other and make the edge, a move far enough along.
struct EdgeShares {
  Engine::Vec2 min{1};
  Engine::Vec2 max{1};
  // Of the other corner on each edge.
  Engine::Vec2 minOther{1};
  Engine::Vec2 maxOther{1};
  Engine::Vec2 minInside{0};
  Engine::Vec2 maxInside{0};
  // Of each corner, from the bottom left to the top right.
  std::array<float, 4> ofCorners{1, 1, 1, 1};

  // Of a corner standing at each of the outline's corners, from the bottom left to the top right, each moving by its
  // share of a move.
  static EdgeShares Of(const std::array<Engine::Vec2, 4>& corners, const std::array<float, 4>& shares);

  ViewRect Move(const ViewRect& rect, const Engine::Vec2& move) const {
    return {glm::min(rect.min + move * min, rect.min + minInside + move * minOther),
            glm::max(rect.max + move * max, rect.max - maxInside + move * maxOther)};
  }
  // The move along `axis` that takes the rectangle's lower edge, or its upper one, to `to`.
  float LowerTo(const ViewRect& rect, int axis, float to) const {
    return std::max((to - rect.min[axis]) / min[axis], (to - rect.min[axis] - minInside[axis]) / minOther[axis]);
  }
  float UpperTo(const ViewRect& rect, int axis, float to) const {
    return std::min((to - rect.max[axis]) / max[axis], (to - rect.max[axis] + maxInside[axis]) / maxOther[axis]);
  }
  // As they stand after the rectangle has moved by `move`, from where it then stands.
  EdgeShares After(const ViewRect& rect, const Engine::Vec2& move) const;
};

// How far `panel` must move down, in the same units, to keep `margin` clear of `area`: not at all beside it, below it
// or wholly above it.
float DropToClear(const ViewQuad& panel, const ViewRect& area, float margin);

enum class MoveAxes { Any, Sideways };

// The shortest move, up, down or to either side (or only to a side, with `MoveAxes::Sideways`), that takes every one of
// `wings` `margin` clear of every one of `taken`, as seen from the head. Where a move to one side and one the other way
// are about as short, the one in the direction of `previous`, the move of the frame before, wins, so that nothing jumps
// from side to side. `allowed` rules out the moves that would take a wing where it must not go.
Engine::Vec2 MoveToClear(std::span<const ViewRect> wings, std::span<const ViewRect> taken, float margin,
                         const Engine::Vec2& previous, FunctionRef<bool(const Engine::Vec2&)> allowed = nullptr,
                         MoveAxes axes = MoveAxes::Any);

// Marks a sign in the world that the panels' lines to their drones keep clear of, as of the signs that the panels
// keep clear of, though a panel may stand over it: a home's or a pilot's badge in the world, which a line across it
// would seem to point at. Its object's element, or else its flat graphic, is what they keep clear of.
class CrossedByNoLeader : public Engine::Component {
 public:
  // Every one that exists, shown or not; main thread only.
  static std::span<CrossedByNoLeader* const> All();

 private:
  void OnCreated() override;
  void OnDestroyed() override;
};

// Marks a drone's ring on the ground under it, drawn by `line` in its object's space, which the panels keep clear of as
// of the drone's signs: the other drones' panels, and a marker's information, would hide where the drone stands.
class DroneGroundRing : public Engine::Component {
 public:
  // Every one that exists, shown or not; main thread only.
  static std::span<DroneGroundRing* const> All();

  Engine::Ref<Engine::LineRenderer> line;
  Uuid drone;

 private:
  void OnCreated() override;
  void OnDestroyed() override;
};

// The signs in the world and what marks each drone, as seen from the head in one frame: the panels keep clear of them,
// and each is looked at once for all the panels.
struct SeenMarks {
  struct Sign {
    const Ui::KeptClearSign* sign;
    ViewRect rect;
  };
  struct Drone {
    const DetachablePanelHudClearance* panel;  // whose drone
    std::optional<ViewRect> frame;             // of its brackets, sight lines and all
    std::optional<ViewRect> sensed;            // its line down to the ground that its sensor sees
    std::optional<ViewRect> ground;            // its ring on the ground
    std::vector<std::size_t> signs;            // its own, of those seen
  };

  std::vector<Sign> signs;  // every one seen, in view or not
  std::vector<Drone> drones;
  std::vector<ViewRect> uncrossed;  // of the signs that the lines alone keep clear of, every one seen
};

// The head-locked HUD's areas as seen from the head, which every drone's panel keeps clear of. It stands on the head,
// and works them out once a frame for all the panels.
class SeenHudAreas : public Engine::Component {
 public:
  using Seen = std::pair<Ui::HudArea*, ViewRect>;

  // Those of the head's areas that lie in front of it, as this frame found them first.
  std::span<const Seen> ThisFrame();
  // Changes whenever what this frame finds differs from what the frame before found, or from whether each keeps
  // something in sight.
  std::uint64_t Version() const { return version; }

 private:
  void OnCreated() override;

  std::vector<Engine::Ref<Ui::HudArea>> areas;
  std::vector<Seen> seen;
  std::vector<Seen> seenBefore;
  std::vector<bool> inSight;  // of those seen, kept to spare an allocation each frame
  std::vector<bool> inSightBefore;
  std::optional<std::uint64_t> seenInFrame;
  std::uint64_t version = 0;
};

// Keeps the panels that stand in view clear of one another. It stands on the head, and lays them out once a frame.
// The panel of the drone in focus keeps its place, and after it the nearest; each of the others moves by as little as
// takes it clear of those before it, and of the signs it keeps clear of, to whichever side keeps it in view, the side
// its drone stands on first, which keeps it at its drone's height, but not into a corner of the HUD that it did not
// already lie under. Where neither side has room in view, it rises above them, or else stands beside them at another
// height, down beside the belt's columns but never onto one or below it; where that finds no room either, it may lie
// under a corner of the HUD that fades while it does (never one that keeps something in sight); where nothing in view
// is clear, it takes the shorter side. No place is taken from which its line to its drone would cross a panel before
// it or a sign that is read, and the panels after it keep clear of that line. A panel that stood in view stays there,
// or slides from there by a small step, while that keeps it clear. A panel keeps its place while nothing that its place
// was found from has moved
// by more than a fraction of a pixel since it was: itself, the HUD's corners, the belt, and those of the panels before
// it that stood where its search looked.
class SeenPanelLayout : public Engine::Component {
 public:
  void Join(DetachablePanelHudClearance& panel, SeenHudAreas& areas);
  // Lays the panels out, once a frame.
  void Lay();
  // Whether the panel's wings, moved by `move` rather than as laid out, lie over another panel's, where that stands or
  // where it goes, over a column of the HUD that keeps something in sight, or over a sign that the panel keeps clear
  // of.
  bool InTheWay(const DetachablePanelHudClearance& panel, const Engine::Vec2& move) const;

  // Whose columns the panels keep clear of; looked for in the scene where none is set.
  Engine::Ref<Ui::HudClearance> belt;

 private:
  // Puts those that come first at the front, and keeps the order while two are about as near.
  void Order();
  static bool MovedSinceLaid(const DetachablePanelHudClearance& panel);
  // Whether the panel, as the `at`th laid out, stands as it was placed: its drone has not moved it, nor has its place
  // in the order or whether it may look elsewhere than beside the others changed.
  bool StandsAsPlaced(const DetachablePanelHudClearance& panel, std::size_t at) const;
  // Whether nothing has moved where the panel looked for its place since it was placed, with the panels before it
  // standing as taken so far, the latest of them to have moved having done so at `latestBefore`.
  bool NothingMovedInItsWay(const DetachablePanelHudClearance& panel, std::uint64_t latestBefore) const;
  // Whether the panel, which stands wholly out of view for want of room in it, still finds none.
  bool StillWithoutRoomInView(DetachablePanelHudClearance& panel);
  // The number of the wings taken so far, of panels, that reach into `reach`, and the latest that any of them moved.
  std::pair<std::size_t, std::uint64_t> TakenWithin(const ViewRect& reach) const;
  // Takes the panel as now measured to lay it out from, until its drone moves it by more than the stillness.
  static void TakeMeasure(DetachablePanelHudClearance& panel);
  // Adds the panel's wings, as laid out, to those laid out, and its line to its drone to what stands in the way of the
  // panels after it.
  void Take(const DetachablePanelHudClearance& panel);
  // Whether the panel's line to its drone, were it moved by `move`, would cross a wing of a panel laid out before it
  // or what marks another drone, to the wing it ends at and to any other about as near; where one keeps clear,
  // `wing` is set to the wing it ends at.
  bool LeaderCrosses(const DetachablePanelHudClearance& panel, const Engine::Vec2& move,
                     std::optional<std::size_t>* wing = nullptr) const;
  // Whether a panel's line to its drone, running so, would cross such a wing or mark, or the line of a panel before
  // it.
  bool LineCrosses(const DetachablePanelHudClearance& panel, const ViewSegment& line) const;
  void TakeAcross(const ViewRect& rect, const DetachablePanelHudClearance* owner);
  // Adds the signs that the panel keeps clear of to what stands in its way, or takes them away again.
  void TakeSigns(const DetachablePanelHudClearance& panel, bool take);
  // Clear of those laid out before it.
  void Place(DetachablePanelHudClearance& panel, std::span<const SeenHudAreas::Seen> areas, const ViewRect& view);

  // Looks at every sign and every drone's marks, for this frame.
  void SeeMarks();

  Engine::Ref<SeenHudAreas> reserved;
  std::vector<Engine::Ref<DetachablePanelHudClearance>> panels;  // in the order they are laid out
  SeenMarks marks;                                               // this frame's, kept to spare an allocation
  // The wings laid out so far, by their left and by their lower edges; kept to spare an allocation each frame.
  std::vector<ViewRect> takenAcross;
  std::vector<ViewRect> takenUp;
  // Whose wing each of takenAcross is; none for a sign.
  std::vector<const DetachablePanelHudClearance*> ownersAcross;
  // Those of takenAcross, and whose, where a panel out of view looks again for room in view.
  std::vector<ViewRect> probeAcross;
  std::vector<const DetachablePanelHudClearance*> probeOwners;
  float widestAcross = 0;  // of takenAcross, so that a look along them by their left edges knows where to start
  // Of takenAcross, the panels' wings alone, by their left edges, which the panels' lines to their drones keep clear
  // of.
  std::vector<ViewRect> wingsAcross;
  std::vector<const DetachablePanelHudClearance*> wingOwners;  // whose each of wingsAcross is
  float widestWing = 0;
  // The lines that the panels laid out so far draw to their drones, which the lines after them do not cross.
  struct LaidLeader {
    Engine::Vec2 from;
    Engine::Vec2 to;
    const DetachablePanelHudClearance* owner = nullptr;
  };
  std::vector<LaidLeader> leadersLaid;
  // The wings that were on their way to where they were last laid out, then, and the stretch of view that each
  // crosses on it, by their left edges.
  struct Gliding {
    ViewRect way;
    Engine::Ref<DetachablePanelHudClearance> panel;
    std::size_t wing = 0;
  };
  std::vector<Gliding> gliding;
  float widestWay = 0;
  ViewRect seenView;                          // where anything of a wing may be seen, as last laid out
  std::vector<SeenHudAreas::Seen> laidAreas;  // the HUD's, as last laid out
  std::vector<ViewRect> laidBelt;             // its columns in view as last laid out, by their left edges
  std::vector<ViewRect> belowBelt;            // and each reaching down from there
  std::vector<ViewRect> seenBelt;             // this frame's, kept to spare an allocation
  bool lookedForBelt = false;
  std::size_t withoutRoom = 0;  // of the panels laid out so far in this frame
  // Counts the moves of the panels and their placings, so that a panel knows whether one before it has moved since it
  // was placed.
  std::uint64_t clock = 1;
  ViewRect laidView;
  std::optional<std::uint64_t> laidInFrame;
  bool everLaid = false;
};

// Keeps the panel out of the corners of the view that the head-locked HUD holds. Where one of its wings would slide
// under one of them, the panel moves down until it clears it, but by no more than half its height, so that it stays
// beside the drone; a corner that it still lies behind then yields to it. A corner that keeps something in sight
// while it yields, such as the link icons, is always cleared, and by a move down, which keeps the panel in view: below
// it, even where the drone stands so high that the panel reaches over it, until the panel clears it from above. The
// panel follows the HUD at once, so that a panel that climbs with its drone never lags into such a corner, and goes
// from one side of it to the other in one step. With `keepsApart`, it also keeps clear of the other panels that do
// (`SeenPanelLayout`). Its object stands between the panel's content and what it carries.
class DetachablePanelHudClearance : public Engine::Component {
 public:
  std::vector<Engine::Ref<Engine::Object>> wings;  // elements under this object
  bool keepsApart = false;
  // Signs in the world that the panel keeps clear of, as of the panels laid out before it, though it may come closer
  // to them: a marker's own pin, which the HUD would otherwise push its information down onto. Each is seen by its
  // element or its flat graphic; only a panel that keeps apart looks at them.
  std::vector<Engine::Ref<Engine::Object>> keptClear;
  // It keeps clear, so, of every sign in view that the controls before the eyes keep clear of (`Ui::KeptClearSign`),
  // such as a waypoint or a drone's sign in the world.
  bool keepsClearOfSigns = false;
  // The drone that the panel belongs to, and its indicator, whose brackets the other drones' panels keep clear of; the
  // panel's element sets them.
  Uuid drone;
  Engine::Ref<DroneIndicator> indicator;
  // It keeps clear, so, of what marks each drone in view: its brackets, its signs in the world (its badge and its
  // distance over the ground), the height line between them and the line down to the ground its sensor sees, so
  // that no drone is hidden behind a panel, nor a sign of one drone read as part of another's panel. A drone's own
  // panel keeps clear of them while it stands at its drone, where they stand between its wings.
  bool keepsClearOfDrones = false;
  // Drawn from the drone to the panel while the panel stands away from it, in the space of this object's parent. Its
  // object is under that parent, not under this one.
  Engine::Ref<RimmedLine> leader;
  // The panel stands at what it belongs to, where the leader may point; the panel's element sets it.
  bool atItsDrone = true;
  // Its drone is in focus; the panel's element sets it.
  bool focused = false;
  // It is shown as the user asked, as a marker's information is, and stays whole in view where it can: where no place
  // beside the panels laid out before it, above them or at another height clears it, it takes the nearest place
  // wholly in view that does, rather than go out of view.
  bool asked = false;

  // Every one that exists, shown or not, for what else keeps clear of the panels; main thread only.
  static std::span<DetachablePanelHudClearance* const> All();
  // How far the HUD and the other panels take it from where it would stand alone, in view, once it has come there.
  Engine::Vec2 LaidOffset() const { return {apart.x, apart.y - hudDrop}; }

 private:
  friend class SeenPanelLayout;

  void OnCreated() override;
  void OnDestroyed() override;
  void Start() override;
  void LateUpdate() override;
  // Where the wings would stand without moving aside, and how far the HUD alone would have them drop.
  void Measure(std::span<const SeenHudAreas::Seen> areas);
  // Whether anything that Measure reads has changed since it last measured.
  bool ChangedSinceMeasured() const;
  void PointAtDrone();
  // Where the signs it keeps clear of stand in view, this frame.
  void SeeKeptClear(const ViewRect& view, const SeenMarks& marks);
  void SeeDrones(const ViewRect& view, const SeenMarks& marks);
  // How far it stands from where it would without the HUD and the other panels, in view.
  Engine::Vec2 Offset() const { return {move.x, move.y - hudDrop}; }

  Engine::Ref<SeenHudAreas> reserved;
  Engine::Ref<SeenPanelLayout> layout;
  std::vector<ViewQuad> seenWings;  // kept to spare an allocation each frame
  std::vector<bool> wingsShown;     // as last looked at
  std::size_t shownCheckIn = 0;     // frames
  std::vector<EdgeShares> seenShares;
  std::vector<std::size_t> seenWingOf;  // for each of seenWings, which of wings it is
  // What the last measure was taken from: the transforms of the head, the content and each wing, the wings' sizes and
  // whether each was active, and the HUD's areas.
  struct MeasuredFrom {
    std::uint32_t head = 0;
    std::uint32_t content = 0;
    std::vector<std::uint32_t> wings;
    std::vector<Engine::Vec2> sizes;
    std::vector<bool> active;
    std::uint64_t areas = 0;
    bool ever = false;
  } measuredFrom;
  std::vector<ViewRect> seenRects;  // around them, dropped
  std::vector<ViewRect> seenSigns;  // of those it keeps clear of
  // What marks the other drones, and the signs that are read, which its line to its drone keeps clear of.
  std::vector<ViewRect> seenMarks;
  // As the layout last took them from what it measured, to lay the panel out from.
  std::vector<ViewRect> laidWings;
  std::vector<EdgeShares> laidShares;
  std::vector<ViewQuad> laidQuads;
  std::vector<ViewRect> laidSigns;
  std::vector<ViewRect> laidMarks;
  float laidDrop = 0;
  Engine::Vec2 laidCentre{};
  Engine::Vec2 seenCentre{};  // where the content stands, which is where its drone is
  float depth = 0;            // of the content, ahead of the head
  float hudDrop = 0;          // as seen from the head, as are the moves
  bool hudUnder = false;      // a column that keeps something in sight, rather than rise over it
  bool wasFocused = false;    // when last laid out
  bool foundNoRoom = false;   // in view, when last laid out
  std::size_t laidAt = 0;     // in the layout's order
  // Where the layout looked for its place, when it last placed it: where the wings of the panels before it stood in the
  // way of the moves it weighed, or everywhere (none), where it weighed moves to anywhere; how many of those wings it
  // found there; whether it might look elsewhere than beside the others; and when, by the layout's clock.
  std::optional<ViewRect> reach;
  std::size_t reachedWings = 0;
  // Where it looked for room in view, when it found none there and stands wholly out of view: where it looks again,
  // while it stands there, when what stands there moves.
  std::optional<ViewRect> inViewReach;
  bool mayLookElsewhere = true;
  std::uint64_t placedAt = 0;  // never
  // When it was last placed elsewhere, or where its drone had moved it by more than the stillness, by the layout's
  // clock: the panels after it keep their places only while it stands within the stillness of where it stood when they
  // were placed, and so within twice that of where they saw it.
  std::uint64_t movedAt = 0;
  bool leaderShown = false;
  // Its line to its drone, from where the layout last placed it, would cross another panel or what marks another drone,
  // as it may where the panel found no room for it: the line is not drawn then.
  bool leaderCrosses = false;
  // Of its wings, the one that its line ends at, as the layout last placed it, while that stays about as near its
  // drone as the other: a line that ends at either wing of a panel square under its drone keeps to the one it found
  // clear, rather than turn from one to the other as the panel moves by a fraction of a pixel.
  std::optional<std::size_t> leaderWing;
  Engine::Vec2 apart{};      // on top of the drop, to keep clear of the other panels
  Engine::Vec2 laidApart{};  // as the panel last followed it
  Engine::Vec2 move{};       // eased towards `apart`
  Engine::Vec3 moveVelocity{};
};

}  // namespace Corvendale::Hud
