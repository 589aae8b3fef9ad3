#include "hud/indicator/detachable_panel.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <limits>
#include <optional>
#include <span>

#include "core/logging/logger.h"
#include "engine/animation/easing.h"
#include "engine/scene/scene.h"
#include "engine/widgets/layout.h"
#include "hud/instruments/compass.h"
#include "services/events/drone_events.h"
#include "ui/behaviours/hud_area.h"
#include "ui/behaviours/snappable_look_rotator.h"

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
constexpr float kMarginTolerance = 0.99F;
// A move in the direction of the last one wins over a move the other way that is no shorter than this share of it.
constexpr float kSameSideShare = 0.8F;
constexpr Vec2 kZero2{0, 0};

// The moves along one axis, between `from` and `to` and not at either, for which a wing meets another rectangle.
struct BlockedMoves {
  int axis;
  float from;
  float to;
};

// A move that takes a wing just past another rectangle along one axis, and what it costs.
struct CandidateMove {
  Vec2 move;
  float cost;
  int axis;
  int order;
};
// Nearer than this, a point is not seen.
constexpr float kNearestDepth = 0.05F;

// The element's corners as seen from `head`, shifted by `shift` in the world; none if any of them lies behind it.
std::optional<std::array<Vec2, 4>> SeenCorners(const Object& head, const Object& object, const Vec3& shift = kZero) {
  const auto* element = object.Get<Element>();
  if (element == nullptr || !object.IsActiveInHierarchy()) return std::nullopt;
  const Vec2 half = element->Size() / 2.0F;
  if (half.x <= 0 || half.y <= 0) return std::nullopt;
  std::array<Vec2, 4> corners{-half, Vec2(half.x, -half.y), Vec2(-half.x, half.y), half};
  for (Vec2& corner : corners) {
    const Vec3 seen = head.InverseTransformPoint(object.TransformPoint({corner, 0}) + shift);
    if (seen.z < kNearestDepth) return std::nullopt;
    corner = {seen.x / seen.z, seen.y / seen.z};
  }
  return corners;
}

float EdgeAt(const Vec2& bottom, const Vec2& top, float y) {
  return top.y - bottom.y > 0 ? Lerp(bottom.x, top.x, std::clamp((y - bottom.y) / (top.y - bottom.y), 0.0F, 1.0F))
                              : bottom.x;
}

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
}

ViewRect ViewQuad::Around() const {
  return {glm::min(glm::min(bottomLeft, bottomRight), glm::min(topLeft, topRight)),
          glm::max(glm::max(bottomLeft, bottomRight), glm::max(topLeft, topRight))};
}

ViewQuad ViewQuad::Moved(const Vec2& offset) const {
  return {bottomLeft + offset, bottomRight + offset, topLeft + offset, topRight + offset};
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
  const bool mayRise = axes == MoveAxes::Any;
  // A move that ends exactly `margin` away is clear.
  const float within = margin * kMarginTolerance;
  const float slack = margin - within;
  const auto overlap = [within](float fromA, float toA, float fromB, float toB) {
    return fromA < toB + within && fromB < toA + within;
  };
  // A wing and another rectangle that overlap across one axis meet for every move along it within an open span of
  // moves; those that do not can never meet by a move along it. Kept, as the layout runs every frame.
  thread_local std::vector<BlockedMoves> blocked;
  blocked.clear();
  for (const ViewRect& wing : wings) {
    for (const ViewRect& other : taken) {
      if (overlap(wing.min.y, wing.max.y, other.min.y, other.max.y)) {
        blocked.push_back({0, other.min.x - within - wing.max.x, other.max.x + within - wing.min.x});
      }
      if (mayRise && overlap(wing.min.x, wing.max.x, other.min.x, other.max.x)) {
        blocked.push_back({1, other.min.y - within - wing.max.y, other.max.y + within - wing.min.y});
      }
    }
  }
  const auto isClear = [&](int axis, float along) {
    return std::ranges::none_of(
        blocked, [&](const BlockedMoves& span) { return span.axis == axis && span.from < along && along < span.to; });
  };
  const auto moveAlong = [](int axis, float along) { return axis == 0 ? Vec2(along, 0) : Vec2(0, along); };
  const auto costOf = [&previous](const Vec2& move) {
    return glm::length(move) * (glm::dot(move, previous) > 0 ? kSameSideShare : 1.0F);
  };
  if (isClear(0, 0) && (!allowed || allowed(kZero2))) return kZero2;

  // The shortest clear move each way takes some wing just past the end of a span, `slack` beyond it, and then past
  // every span that it lands in, until it lands in none: one sweep through the spans in the order that the move meets
  // them.
  thread_local std::vector<BlockedMoves> along;
  const auto clearOnward = [&](int axis, bool upward) {
    along.clear();
    std::ranges::copy_if(blocked, std::back_inserter(along),
                         [axis](const BlockedMoves& span) { return span.axis == axis; });
    float reached = 0;
    if (upward) {
      std::ranges::sort(along, {}, &BlockedMoves::from);
      for (const BlockedMoves& span : along) {
        if (span.from >= reached) break;
        if (span.to > reached) reached = span.to + slack;
      }
    } else {
      std::ranges::sort(along, std::ranges::greater(), &BlockedMoves::to);
      for (const BlockedMoves& span : along) {
        if (span.to <= reached) break;
        if (span.from < reached) reached = span.from - slack;
      }
    }
    return moveAlong(axis, reached);
  };
  std::array<Vec2, 4> shortest{clearOnward(0, true), clearOnward(0, false)};
  if (mayRise) {
    shortest[2] = clearOnward(1, true);
    shortest[3] = clearOnward(1, false);
  }
  std::ranges::stable_sort(shortest, {}, costOf);
  for (const Vec2& move : shortest) {
    if (move != kZero2 && (!allowed || allowed(move))) return move;
  }
  if (!allowed) return kZero2;

  // None of those may be made: try every end of a span, the cheapest first. Of moves that cost the same, the one found
  // first wins.
  thread_local std::vector<CandidateMove> candidates;
  candidates.clear();
  for (const BlockedMoves& span : blocked) {
    for (const float along : {span.to + slack, span.from - slack}) {
      const Vec2 move = moveAlong(span.axis, along);
      candidates.push_back({move, costOf(move), span.axis, static_cast<int>(candidates.size())});
    }
  }
  std::ranges::sort(candidates, [](const CandidateMove& a, const CandidateMove& b) {
    return a.cost != b.cost ? a.cost < b.cost : a.order < b.order;
  });
  for (const CandidateMove& candidate : candidates) {
    if (isClear(candidate.axis, candidate.move[candidate.axis]) && allowed(candidate.move)) return candidate.move;
  }
  return kZero2;
}

void SeenHudAreas::OnCreated() {
  for (auto* area : Owner().AllInChildren<Ui::HudArea>()) areas.emplace_back(*area);
}

std::span<const SeenHudAreas::Seen> SeenHudAreas::ThisFrame() {
  if (std::exchange(seenInFrame, Time::FrameCount()) == Time::FrameCount()) return seen;
  seen.clear();
  // Fixed to the head, they are rectangles in view.
  for (const auto& area : areas) {
    if (!area) continue;
    if (const auto corners = SeenCorners(Owner(), area->Owner())) {
      seen.emplace_back(area.Get(), ViewRect{(*corners)[0], (*corners)[3]});
    }
  }
  return seen;
}

void SeenPanelLayout::Join(DetachablePanelHudClearance& panel, SeenHudAreas& areas) {
  reserved = areas;
  panels.emplace_back(panel);
}

void SeenPanelLayout::Lay() {
  if (std::exchange(laidInFrame, Time::FrameCount()) == Time::FrameCount()) return;
  std::erase_if(panels, [](const Ref<DetachablePanelHudClearance>& panel) { return !panel; });
  const std::span<const SeenHudAreas::Seen> areas =
      reserved ? reserved->ThisFrame() : std::span<const SeenHudAreas::Seen>();
  taken.clear();
  for (const auto& panel : panels) {
    panel->Measure(areas);
    if (panel->seenWings.empty()) {
      panel->apart = kZero2;
      continue;
    }
    const Vec2 dropped{0, -panel->hudDrop};
    wings.clear();
    for (const ViewQuad& wing : panel->seenWings) {
      const ViewRect around = wing.Moved(dropped).Around();
      wings.push_back(around);
    }
    // Only to a side, so that it stays at its drone's height, clear of the belt below and the HUD above, and not
    // under a corner of the HUD that the drop alone keeps it clear of.
    const auto allowed = [&](const Vec2& move) {
      for (const auto& [area, rect] : areas) {
        for (const ViewQuad& wing : panel->seenWings) {
          if (DropToClear(wing.Moved(dropped + move), rect, kHudMargin) > 0 &&
              DropToClear(wing.Moved(dropped), rect, kHudMargin) <= 0) {
            return false;
          }
        }
      }
      return true;
    };
    panel->apart = MoveToClear(wings, taken, kPanelMargin, panel->apart, allowed, MoveAxes::Sideways);
    for (const ViewRect& wing : wings) taken.push_back({wing.min + panel->apart, wing.max + panel->apart});
  }
}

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
  const Vec3 target(apart.x, apart.y - hudDrop, 0);
  move = Vec2(SmoothDamp(Vec3(move, 0), target, moveVelocity, kClearanceSeconds, Time::Delta()));

  for (const auto& [area, rect] : seenAreas) {
    for (const ViewQuad& wing : seenWings) {
      if (DropToClear(wing.Moved(move), rect, 0) > 0) area->Yield();
    }
  }

  // As seen from the head, which moves every point at the panel's depth by the same amount in view.
  const Object& head = Head();
  Object& content = *Owner().Parent();
  const float depth = std::max(head.InverseTransformPoint(content.Position()).z, kNearestDepth);
  const Vec3 shift = head.Rotation() * (Vec3(move, 0) * depth);
  Owner().SetLocalPosition(content.InverseTransformVector(shift));
}

void DetachablePanelHudClearance::Measure(std::span<const SeenHudAreas::Seen> seenAreas) {
  const Object& head = Head();
  Object& content = *Owner().Parent();
  // Measured where the panel would stand without moving aside.
  const Vec3 applied = Owner().Position() - content.Position();
  seenWings.clear();
  for (const auto& wing : wings) {
    if (const auto corners = SeenCorners(head, *wing, -applied)) {
      seenWings.push_back({(*corners)[0], (*corners)[1], (*corners)[2], (*corners)[3]});
    }
  }

  // A column that can fade yields once the panel has moved by half its height; one that keeps something in sight
  // is cleared, by as much as the panel's whole height.
  float target = 0;
  for (const auto& [area, rect] : seenAreas) {
    const float share = area->KeepsAnythingInSight() ? 1 : 0.5F;
    float mostDrop = std::numeric_limits<float>::max();
    float areaTarget = 0;
    for (const ViewQuad& wing : seenWings) {
      mostDrop = std::min(mostDrop, (wing.Top() - wing.Bottom()) * share);
      areaTarget = std::max(areaTarget, DropToClear(wing, rect, kHudMargin));
    }
    target = std::max(target, std::min(areaTarget, mostDrop));
  }
  hudDrop = target;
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
