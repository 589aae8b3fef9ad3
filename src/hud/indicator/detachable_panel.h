#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "core/tools/function_ref.h"
#include "hud/indicator/drone_indicator.h"
#include "ui/behaviours/hud_area.h"

namespace Corvendale::Ui {
class SnappableLookRotator;
}  // namespace Corvendale::Ui

namespace Corvendale::Hud {

class DroneHeadingUpdater;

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

// The head-locked HUD's areas as seen from the head, which every drone's panel keeps clear of. It stands on the head,
// and works them out once a frame for all the panels.
class SeenHudAreas : public Engine::Component {
 public:
  using Seen = std::pair<Ui::HudArea*, ViewRect>;

  // Those of the head's areas that lie in front of it, as this frame found them first.
  std::span<const Seen> ThisFrame();

 private:
  void OnCreated() override;

  std::vector<Engine::Ref<Ui::HudArea>> areas;
  std::vector<Seen> seen;
  std::optional<std::uint64_t> seenInFrame;
};

class DetachablePanelHudClearance;

// Keeps the panels that stand in view clear of one another. It stands on the head, and lays them out once a frame:
// the first to come keeps its place, and each one after it moves by as little as takes it clear of those before it,
// to one side or the other, which keeps it at its drone's height, clear of the belt below and the HUD above, but not
// into a corner of the HUD that it did not already lie under.
class SeenPanelLayout : public Engine::Component {
 public:
  void Join(DetachablePanelHudClearance& panel, SeenHudAreas& areas);
  // Lays the panels out, once a frame.
  void Lay();

 private:
  Engine::Ref<SeenHudAreas> reserved;
  std::vector<Engine::Ref<DetachablePanelHudClearance>> panels;
  std::vector<ViewRect> taken;  // kept, as `wings` are, to spare an allocation each frame
  std::vector<ViewRect> wings;
  std::optional<std::uint64_t> laidInFrame;
};

// Keeps the panel out of the corners of the view that the head-locked HUD holds. Where one of its wings would slide
// under one of them, the panel moves down until it clears it, but by no more than half its height, so that it stays
// beside the drone; a corner that it still lies behind then yields to it. A corner that keeps something in sight
// while it yields, such as the link icons, is cleared by as much as the panel's whole height. With `keepsApart`, it
// also keeps clear of the other panels that do (`SeenPanelLayout`). Its object stands between the panel's content and
// what it carries.
class DetachablePanelHudClearance : public Engine::Component {
 public:
  std::vector<Engine::Ref<Engine::Object>> wings;  // elements under this object
  bool keepsApart = false;

 private:
  friend class SeenPanelLayout;

  void Start() override;
  void LateUpdate() override;
  // Where the wings would stand without moving aside, and how far the HUD alone would have them drop.
  void Measure(std::span<const SeenHudAreas::Seen> areas);

  Engine::Ref<SeenHudAreas> reserved;
  Engine::Ref<SeenPanelLayout> layout;
  std::vector<ViewQuad> seenWings;  // kept to spare an allocation each frame
  float hudDrop = 0;                // as seen from the head, as are the moves
  Engine::Vec2 apart{};             // on top of the drop, to keep clear of the other panels
  Engine::Vec2 move{};
  Engine::Vec3 moveVelocity{};
};

}  // namespace Corvendale::Hud
