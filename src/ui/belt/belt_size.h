#pragma once

#include <optional>
#include <vector>

#include "engine/input/interactable.h"
#include "services/listeners.h"
#include "ui/belt/belt_orbiter.h"

namespace Corvendale::Ui {

// One slot on the belt's ring.
class PanelPosition : public Engine::Component {
 public:
  Engine::Ref<Engine::Object> distOffset;  // the child that carries the panels

  void SetPanelPos(float panelAngle, float zOffset);
};

// Lets the handle bar set the belt's height, forward offset and radius, and lays the slots out on the ring, which is
// this component's object. While the big map is shown the slots beside the middle one stand in the places of the outer
// ones, which hide beside it, so that they keep clear of the map's near corners; but the menus that the user opens
// there on demand stay where they are looked for, in a column of their own at their slot's usual place, over the map's
// near edge. What the user has set is saved at quit.
class BeltSizeAdjusments : public Engine::Component {
 public:
  float maxRadius = 1;
  float minRadius = 0;
  float distBetweenPanels = 0;
  int middlePanel = 2;
  Engine::Ref<BeltGuiLimitedOrbiter> orbiter;
  std::vector<Engine::Ref<PanelPosition>> panelPositions;  // from left to right
  Engine::Ref<Engine::Object> handleBar;                   // a sibling of the ring
  // A section of the column of slot `menusPanel`, which stands meanwhile in `menusColumn`, on the face of `menusSlot`.
  Engine::Ref<Engine::Object> menus;
  Engine::Ref<Engine::Object> menusColumn;
  Engine::Ref<PanelPosition> menusSlot;  // not one of `panelPositions`
  int menusPanel = 3;
  float heightOffsetMin = -0.5F;
  float heightOffsetMax = -0.2F;
  float barOffset = 0.1F;  // how far inside the ring the handle rests

  // Has this grip of the handle bar start and end the adjustment.
  void Attach(Engine::Grabbable& grip);
  void OnGrabtarted();
  void OnGrabCompleted();
  void ResetHandlePosition();
  // Takes the radius that the user last set, in this run or an earlier one.
  void LoadData();
  float Radius() const { return radius; }

 private:
  void Start() override;
  void LateUpdate() override;
  void OnQuit() override;

  // Keeps the ring fitted while the belt settles after start-up.
  Task<> AdjustmentInit();
  void FollowHandle();
  void FitRing();
  void PlacePanels();
  void KeepMenusInPlace();

  float radius = 0;
  bool isBigMapShown = false;
  std::optional<float> userRadius;  // from the first grab on
  bool isGrabbed = false;
  bool isAdjusting = false;
  Engine::Vec3 defaultPos{};
  Engine::Ref<Engine::Object> menusHome;
  std::size_t menusIndex = 0;
  Listeners listeners;
  Engine::Routine initialLayout{*this};
};

}  // namespace Corvendale::Ui
