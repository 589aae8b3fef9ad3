#pragma once

#include "engine/scene/object.h"
#include "engine/widgets/solvers.h"
#include "services/listeners.h"
#include "ui/buttons/button_controller.h"

namespace Corvendale {
struct LockButtonControlEvent;
}

namespace Corvendale::Ui {

// Runs the belt's lock button.
class ToggleFollowing : public Engine::Component {
 public:
  Engine::Icon iconLocked{};
  Engine::Icon iconUnlocked{};

 private:
  void OnCreated() override;
  void Show(const LockButtonControlEvent& event);

  ButtonController beltGuiLockToggleBtn{ButtonTarget::BeltGuiLockToggleBtn, true, true, {"Lock", "Unlock"}};
  bool isFollowing = false;  // the user's own choice
  Listeners listeners;
};

// Holds the belt still while the user leans over its middle, and keeps its own object, the lock button, in place.
class LockedButtonController : public Engine::Component {
 public:
  Engine::Ref<Engine::Object> beltCenterPivot;
  float proximityDist = 0;
  Engine::Ref<Engine::Solver> beltGuiLimitedorbiter;

 private:
  void OnCreated() override;
  void OnEnabled() override;
  void Update() override;
  void OnDisabled() override;

  Engine::Pose start;
};

// Hides the belt while something else needs the user's hands and view, and two of its panels beside the big map.
class BeltGuiManager : public Engine::Component {
 public:
  Engine::Ref<Engine::Object> diagTelePanel;
  Engine::Ref<Engine::Object> devTools;
  Engine::Ref<Engine::Object> beltGuiGroup;

  void UpdateBeltGuiVisibility();
  void BigMapToggleVisibility(bool isVisible);

 private:
  void OnCreated() override;

  Listeners listeners;
};

}  // namespace Corvendale::Ui
