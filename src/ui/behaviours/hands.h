#pragma once

#include <functional>
#include <vector>

#include "engine/input/input.h"
#include "engine/text/text.h"
#include "engine/widgets/solvers.h"
#include "services/events/view_events.h"
#include "services/listeners.h"

namespace Corvendale::Ui {

// Keeps a visual on a joint of a hand, and hides it while that hand is not tracked.
class HandJointFollower : public Engine::Component {
 public:
  HandJointFollower(Engine::Handedness hand, Engine::HandJoint joint) : hand(hand), joint(joint) {}

  Engine::Ref<Engine::Object> visual;

 private:
  void LateUpdate() override;

  Engine::Handedness hand;
  Engine::HandJoint joint;
};

// Runs one of its reactions whenever the virtual hands are shown or hidden.
class VirtualHandsVisibilityEventReactor : public Engine::Component {
 public:
  std::function<void()> onVisible;
  std::function<void()> onInvisible;

 private:
  void Start() override;

  Listeners listeners;
};

// Shows and hides a finger's cursor with the virtual hands, in some view modes.
class FingerCursorToggler : public Engine::Component {
 public:
  Engine::Ref<Engine::Renderer> visuals;
  std::vector<ViewMode> affectedViewModes;

 private:
  void Start() override;

  Listeners listeners;
};

// Over the big map, takes two palms close together for hands that hold the remote controller: it then hides the
// virtual hands, and puts a blocker between them through which the real controller shows.
class ControllerHandDetection : public Engine::Component {
 public:
  Engine::Ref<Engine::Object> blocker;

  void HandsAreCloseEnough(bool isControllerVisible);

 private:
  void OnCreated() override;
  void LateUpdate() override;

  bool isBigMapVisible = false;  // as of the last frame
  Listeners listeners;
};

// A menu at the palm that, after a countdown, stays where it is in the world.
class HandPanelTest : public Engine::Component {
 public:
  Engine::Ref<Engine::Text> text;  // the countdown; its parent shows while the menu is opening
  Engine::Ref<Engine::PalmUpConstraint> handMenu;
  Engine::Ref<Engine::Object> menu;

  void OnHandDetect() { worldAttacher.Start(AttachToWorld()); }
  void OnHandLost();
  void OnHandActive() { menuOpener.Start(OpenMenu()); }
  void OnHandDeactive();
  // Tilts the menu back like a palette, or stands it up again.
  void PaletView();
  // Hides the menu until a palm is next turned up.
  void Close();

 private:
  void OnCreated() override;
  Task<> AttachToWorld();
  Task<> OpenMenu();

  bool isPalet = false;
  Subscriptions palms;
  Engine::Routine worldAttacher{*this};
  Engine::Routine menuOpener{*this};
};

}  // namespace Corvendale::Ui
