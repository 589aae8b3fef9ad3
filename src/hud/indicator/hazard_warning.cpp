/*
 * Warns of hazards near the drone in two ways. Each frame, lines with distance labels are drawn to
 * the closest hazard point in reach, and rings spread from that point once it is critically near.
 * Apart from that, a trigger sphere around the drone switches on the renderers of the hazards it
 * touches. The warning element decides from flying state, warning distance, visible buildings and
 * its own activity which of these run, and hands the drawing to the manager, which in turn sets
 * the rate of the rings.
 */
#include "hud/indicator/hazard_warning.h"

#include "core/tools/number_format.h"
#include "engine/scene/scene.h"
#include "engine/widgets/solvers.h"
#include "hud/indicator/drone_feed.h"
#include "services/events/map_events.h"

namespace Corvendale::Hud {

using namespace Engine;

namespace {

constexpr float kCriticalDistanceFactor = 0.25F;
constexpr float kReachMarginMetres = 0.01F;
constexpr float kShortestLegMetres = 1;
constexpr float kRipplesPerSecond = 0.7F;
constexpr float kRippleThickness = 0.03F;
constexpr float kLineWidthPerMetreAway = 0.0025F;

}  // namespace

void WarningRipples::OnCreated() {
  for (Ripple& ripple : ripples) {
    ripple.ring = Owner().AddChild("Ripple").Add<Arc>(1.0F, kRippleThickness);
    ripple.ring->material.depthTest = DepthTest::Always;
    ripple.ring->SetEnabled(false);
  }
  facing = Owner().Get<Billboard>();
}

void WarningRipples::Update() {
  // With no ring under way and none to set out, a frame would only set what the last one did.
  if (isAtRest && emissionRate <= 0 && untilNext == 0) return;
  // Stops at exactly 0, which the comparisons here and above rely on. It runs down even while no
  // rings are asked for, so a quick stop and restart cannot bunch them.
  untilNext = std::max(untilNext - Time::Delta(), 0.0F);
  if (emissionRate > 0 && untilNext == 0) {
    // The rings take turns, so the one that set out longest ago is reused, even if it is still
    // spreading. At a rate of 0.7 the next follows after about 1.43 seconds.
    ripples[next++ % ripples.size()].age = 0;
    untilNext = 1 / emissionRate;
  }
  bool underWay = false;
  for (Ripple& ripple : ripples) {
    // Held at the full life, an old ring keeps a phase of 1 and stays disabled until it is reused.
    // Halfway, at a phase of 0.5, a ring has half its size and an alpha of 0.75.
    ripple.age = std::min(ripple.age + Time::Delta(), kLifeSeconds);
    const float phase = ripple.age / kLifeSeconds;
    ripple.ring->SetEnabled(phase < 1);
    ripple.ring->size = Vec2(phase);
    ripple.ring->color = color.WithAlpha(1 - phase * phase);
    underWay = underWay || phase < 1;
  }
  // Turned before it is drawn, in the frame in which a ring sets out as in every other.
  if (facing) facing->SetEnabled(underWay);
  isAtRest = !underWay;
}

void HazardDrawingManager::UpdateDrawing(float warningDistance, float criticalWarningDistance) {
  const Vec3 drone = Owner().Position();
  const std::optional<Vec3> hazard = ClosestPoint(drone, warningDistance + kReachMarginMetres, Layers::Hazard);
  if (!hazard) return DeactivateVisuals();

  Show(direct, drone, *hazard);
  // Level with the hazard and straight above or below the drone. A drone at (0, 10, 0) and a
  // hazard at (3, 6, 0) give a corner at (0, 6, 0), and so 5 m direct, 3 m across and 4 m down.
  const Vec3 corner = WithY(drone, hazard->y);
  // If either leg is a metre or less, the direct line nearly covers the other one, and neither leg
  // is shown.
  if (std::min(Distance(corner, *hazard), Distance(drone, corner)) > kShortestLegMetres) {
    Show(horizontal, corner, *hazard);
    Show(vertical, drone, corner);
  } else {
    SetVisible(horizontal, false);
    SetVisible(vertical, false);
  }

  // Has to follow the Show calls, which put the labels back at their lines' middles. The shifts
  // therefore start afresh each frame and do not add up.
  SpreadLabels();

  const bool isCritical = Distance(drone, *hazard) < criticalWarningDistance;
  // A rate of 0 just stops new rings; those under way spread to their end.
  warningParticles->emissionRate = isCritical ? kRipplesPerSecond : 0;
  warningParticles->Owner().SetPosition(*hazard);
  warningParticles->Owner().SetLocalScale(2 * criticalWarningDistance);
}

void HazardDrawingManager::DeactivateVisuals() {
  for (const Dimension* dimension : {&direct, &horizontal, &vertical}) SetVisible(*dimension, false);
  warningParticles->emissionRate = 0;
}

void HazardDrawingManager::Show(const Dimension& dimension, const Vec3& from, const Vec3& to) {
  SetVisible(dimension, true);
  const Object& space = dimension.line->Owner();
  const Vec3 middle = (from + to) / 2.0F;
  dimension.line->SetEnds(space.InverseTransformPoint(from), space.InverseTransformPoint(to));
  // Growing with the distance from the head, the width looks the same from near and far: 0.02 m at
  // 8 m.
  dimension.line->SetWidth(kLineWidthPerMetreAway * Distance(middle, Head().Position()));
  dimension.labelHolder->SetPosition(middle);
  figure.clear();
  AppendNumber(figure, Distance(from, to), "0.0m");
  dimension.label->Set(figure);
}

// Seen from afar or along a line, the middles fall together. Each label gives way to the drone and to those before it.
void HazardDrawingManager::SpreadLabels() const {
  const Vec3 eye = Head().Position();
  const Quat sight = LookRotation(Owner().Position() - eye);
  std::array<Vec2, 4> taken{};  // across the line of sight, a metre away; the first is the drone's
  std::size_t count = 1;
  for (const Dimension* dimension : {&direct, &vertical, &horizontal}) {
    Object& label = *dimension->labelHolder;
    const Vec3 seen = Inverse(sight) * (label.Position() - eye);
    // Hidden labels and those behind the eye take up no room. Leaving out a depth of 0 also keeps
    // the division below valid.
    if (!label.IsActiveSelf() || seen.z <= 0) continue;
    Vec2 place = Vec2(seen) / seen.z;
    // Making way for one label can push it onto another that was already compared, hence the
    // repeated passes. It moves downwards: with a room of 0.1 in height, a label at 0.03 beside
    // the drone's 0 goes to -0.1.
    for (std::size_t pass = 0; pass < count; ++pass) {
      for (const Vec2& other : std::span(taken).first(count)) {
        const Vec2 apart = glm::abs(place - other);
        if (apart.x < labelRoom.x && apart.y < labelRoom.y) place.y = other.y - labelRoom.y;
      }
    }
    taken[count++] = place;
    // Multiplied by its depth again, the label keeps its distance along the line of sight and
    // shifts only across it.
    label.SetPosition(eye + sight * Vec3(place * seen.z, seen.z));
  }
}

void HazardDrawingManager::SetVisible(const Dimension& dimension, bool visible) {
  dimension.line->Owner().SetActive(visible);
  dimension.labelHolder->SetActive(visible);
}

void DroneIndicatorHazardWarning::OnInitialize() {
  drawingManager->DeactivateVisuals();
  // The shader effect stays off until a distance setting arrives.
  GlobalShaderValues().Set(kEnabledValue, 0.0F);
  DroneFeed(*this, listeners).On<IsFlying>([this](const IsFlying& flying) {
    isFlying = flying.Value;
    UpdateVisualsAreActive();
  });
  listeners.OnEvent<WorldSizeBuildingsVisibleEvent>([this](const WorldSizeBuildingsVisibleEvent& buildings) {
    buildingsAreVisible = buildings.Visible;
    UpdateColliderIsActive();
  });
  listeners.OnEvent<HazardWarningDistanceSettingEvent>(
      [this](const HazardWarningDistanceSettingEvent& setting) { SetWarningDistance(setting.Distance); });
}

void DroneIndicatorHazardWarning::OnUpdateElement() {
  if (!IsWarning()) return;
  // Set even while the lines are hidden, as the shaders take the drone's position from here.
  GlobalShaderValues().Set(kDronePositionValue, Owner().Position());
  if (VisualsAreActive()) drawingManager->UpdateDrawing(warningDistance, warningDistance * kCriticalDistanceFactor);
}

void DroneIndicatorHazardWarning::OnElementActiveChanged() {
  UpdateColliderIsActive();
  UpdateVisualsAreActive();
}

void DroneIndicatorHazardWarning::SetWarningDistance(float metres) {
  // Stored before the updates below, which build a new sphere with it. A sphere that already
  // exists is left as it is by them, so its radius is set at the end.
  warningDistance = metres;
  GlobalShaderValues().Set(kDistanceValue, metres);
  GlobalShaderValues().Set(kEnabledValue, metres > 0 ? 1.0F : 0.0F);
  UpdateColliderIsActive();
  UpdateVisualsAreActive();
  if (sphere) sphere->radius = metres;
}

// Only hides. Showing again is left to the next OnUpdateElement, which has the positions to draw.
void DroneIndicatorHazardWarning::UpdateVisualsAreActive() {
  if (!VisualsAreActive()) drawingManager->DeactivateVisuals();
}

// A new sphere each time, since one that was only disabled would not report again what it already holds.
void DroneIndicatorHazardWarning::UpdateColliderIsActive() {
  const bool wanted = IsWarning() && !buildingsAreVisible;
  if (wanted == static_cast<bool>(sphere)) return;
  if (wanted) {
    sphere = Owner().Add<SphereTrigger>(Layers::Hazard, warningDistance);
    contacts += sphere->OnEnter.Subscribe([this](Collider& hazard) { HandleHazardEnter(hazard); });
    contacts += sphere->OnExit.Subscribe([this](const Ref<Collider>& hazard) { HandleHazardExit(hazard); });
    return;
  }
  // The handlers go first, so that nothing the sphere may report while it is destroyed can change
  // the map during the loop.
  contacts.Clear();
  sphere->Destroy();
  for (const auto& [hazard, renderer] : hazardsInCollider) {
    // Renderers stay on when visible buildings are the reason for removing the sphere. One that no
    // longer exists is passed over.
    if (renderer && !buildingsAreVisible) renderer->SetEnabled(false);
  }
  hazardsInCollider.clear();
}

void DroneIndicatorHazardWarning::HandleHazardEnter(Collider& hazard) {
  auto* renderer = hazard.Owner().Get<Renderer>();
  if (renderer != nullptr) renderer->SetEnabled(true);
  hazardsInCollider.emplace(hazard, renderer);
}

void DroneIndicatorHazardWarning::HandleHazardExit(const Ref<Collider>& hazard) {
  // Takes the entry out and keeps it in hand for switching off its renderer. A hazard that is not
  // tracked gives an empty handle, and one without a renderer is just forgotten.
  const auto tracked = hazardsInCollider.extract(hazard);
  if (tracked && tracked.mapped()) tracked.mapped()->SetEnabled(false);
}

}  // namespace Corvendale::Hud
