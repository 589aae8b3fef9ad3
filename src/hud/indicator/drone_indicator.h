#pragma once

#include <vector>

#include "core/records/uuid.h"
#include "engine/scene/object.h"
#include "hud/indicator/scale_at_distance.h"
#include "services/listeners.h"

namespace Corvendale::Hud {

class DroneIndicator;
class DroneIndicatorBrackets;
class DroneIndicatorDetachablePanel;
class DroneIndicatorSensoredHeightVisualizer;

// Something that the drone indicator creates and drives. It starts active, and is hidden by deactivating its object.
class DroneIndicatorElement : public Engine::Component {
 public:
  void Initialize(DroneIndicator& indicator);
  // Once a frame, after the indicator's geometry. Does nothing while the element is inactive.
  void UpdateElement();
  void SetElementActive(bool active);
  void Dispose() { listeners.Dispose(); }

 protected:
  bool IsElementActive() const { return elementIsActive; }

  Engine::Ref<DroneIndicator> droneIndicator;
  Listeners listeners;

 private:
  virtual void OnInitialize() {}
  virtual void OnUpdateElement() = 0;
  virtual void OnElementActiveChanged() {}

  bool elementIsActive = true;
  bool isFailing = false;  // so that a lasting failure is logged once
};

// The marker around the drone in the user's view. It follows the predicted position smoothly, works out where that
// lies from the head, and drives its elements with the result. They show while the world is calibrated.
class DroneIndicator : public Engine::Component {
 public:
  // The time constant of the following, and so also by how much it trails a steady flight.
  static constexpr float kSmoothSeconds = 0.3F;

  Uuid id;  // of the drone; only the per-drone markers set one, and before the indicator is created
  Engine::Ref<Engine::Object> predictedDroneIndicator;
  // Each puts its element on the object it is given. The blocker and the hazard warning may be left out.
  Engine::Template bracketsTemplate;
  Engine::Template backgroundBlockerTemplate;
  Engine::Template detachablePanelTemplate;
  Engine::Template sensoredHeightVisualizerTemplate;
  Engine::Template hazardWarningTemplate;

  // Worked out once a frame, before the elements are updated.
  const Engine::Vec3& CurrentVectorFromUser() const { return vectorFromUser; }
  const Engine::Quat& CurrentBillboardRotation() const { return billboardRotation; }
  float CurrentDistanceToUser() const { return distanceToUser; }
  float CurrentIndicatorScale() const { return indicatorScale; }
  // The brackets' radius in metres.
  float CurrentBracketSize() const;
  float GetIndicatorScaleAtDistance(float distance) const { return scaleAtDistance.GetScaleAtDistance(distance); }
  const Engine::Ref<DroneIndicatorBrackets>& Brackets() const { return brackets; }
  // The line down to the ground that its sensor sees; none where the scene gives it none.
  const Engine::Ref<DroneIndicatorSensoredHeightVisualizer>& SensedHeightLine() const { return sensedHeightLine; }

  void SetElementsActive(bool active);

 private:
  static constexpr float kFixedSizeWithinMetres = 3;

  void OnCreated() override;
  void OnDestroyed() override;

  Engine::Object& CreateElement(Engine::Object& parent, std::string name, const Engine::Template& build);
  void FollowOwnDrone();
  void Step();
  void Measure(const Engine::Vec3& position);

  ScaleAtDistanceAlgorithm_FixedAbsoluteToFixedRelative scaleAtDistance{kFixedSizeWithinMetres, 1};
  Engine::Vec3 vectorFromUser{};
  Engine::Quat billboardRotation = Engine::kIdentity;
  float distanceToUser = 0;
  float indicatorScale = 0;
  std::vector<Engine::Ref<DroneIndicatorElement>> elements;
  Engine::Ref<DroneIndicatorBrackets> brackets;
  Engine::Ref<DroneIndicatorSensoredHeightVisualizer> sensedHeightLine;
  Engine::Ref<DroneIndicatorDetachablePanel> detachablePanel;
  bool elementsCurrentlyActive = false;
  Listeners listeners;
};

// Hides the indicator on its object in the view modes that do not look at the real drone.
class IndicatorViewModeReactor : public Engine::Component {
 private:
  void Start() override;

  bool indicatorActivity = false;
  bool startedUp = false;
  Listeners listeners;
};

}  // namespace Corvendale::Hud
