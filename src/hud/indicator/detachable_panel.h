#pragma once

#include <functional>
#include <vector>

#include "hud/indicator/drone_indicator.h"

namespace Corvendale::Ui {
class SnappableLookRotator;
}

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

}  // namespace Corvendale::Hud
