#pragma once

#include <array>
#include <map>

#include "engine/physics/physics.h"
#include "engine/text/text.h"
#include "hud/indicator/elements.h"

namespace Corvendale::Hud {

// Rings that spread from its object to a diameter of one unit, and fade. Those under way finish when the rate drops.
class WarningRipples : public Engine::Component {
 public:
  explicit WarningRipples(Engine::Color color = {}) : color(color) {}

  float emissionRate = 0;  // a second

 private:
  static constexpr float kLifeSeconds = 2;

  struct Ripple {
    Engine::Ref<Engine::Arc> ring;
    float age = kLifeSeconds;
  };

  void OnCreated() override;
  void Update() override;

  Engine::Color color;
  // What turns the rings to the viewer, if anything does: it rests while no ring is under way.
  Engine::Ref<Engine::Component> facing;
  std::array<Ripple, 2> ripples;
  std::size_t next = 0;
  float untilNext = 0;  // seconds
  bool isAtRest = false;
};

// Draws the distance from its object to the nearest obstacle: directly, and split into level and vertical.
class HazardDrawingManager : public Engine::Component {
 public:
  struct Dimension {
    Engine::Ref<RimmedLine> line;
    Engine::Ref<Engine::Text> label;
    Engine::Ref<Engine::Object> labelHolder;  // put at the line's middle, or as far below it as keeps it clear
  };

  Dimension direct;
  Dimension horizontal;
  Dimension vertical;
  Engine::Ref<WarningRipples> warningParticles;
  Engine::Vec2 labelRoom{};  // that a label needs, for each metre of its distance

  void UpdateDrawing(float warningDistance, float criticalWarningDistance);
  void DeactivateVisuals();

 private:
  void Show(const Dimension& dimension, const Engine::Vec3& from, const Engine::Vec3& to);
  void SpreadLabels() const;
  static void SetVisible(const Dimension& dimension, bool visible);

  std::string figure;
};

// Shows the obstacles within the warning distance of the drone and, while it flies, the distance to the nearest. It
// keeps the obstacles' shaders told of the drone's position and of that distance.
class DroneIndicatorHazardWarning : public DroneIndicatorElement {
 public:
  static constexpr std::string_view kEnabledValue = "_HAZARD_WARNING_IS_ENABLED";
  static constexpr std::string_view kDistanceValue = "_HazardWarningDistance";
  static constexpr std::string_view kDronePositionValue = "_DroneWorldPosition";

  Engine::Ref<HazardDrawingManager> drawingManager;

 private:
  void OnInitialize() override;
  void OnUpdateElement() override;
  void OnElementActiveChanged() override;

  bool IsWarning() const { return IsElementActive() && warningDistance > 0; }
  bool VisualsAreActive() const { return IsWarning() && isFlying; }
  void SetWarningDistance(float metres);
  void UpdateVisualsAreActive();
  void UpdateColliderIsActive();
  void HandleHazardEnter(Engine::Collider& hazard);
  void HandleHazardExit(const Engine::Ref<Engine::Collider>& hazard);

  float warningDistance = -1;
  bool isFlying = false;
  bool buildingsAreVisible = false;
  Engine::Ref<Engine::SphereTrigger> sphere;  // exists only while it is wanted
  std::map<Engine::Ref<Engine::Collider>, Engine::Ref<Engine::Renderer>> hazardsInCollider;
  Subscriptions contacts;
};

}  // namespace Corvendale::Hud
