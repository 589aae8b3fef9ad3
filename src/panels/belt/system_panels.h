#pragma once

#include <deque>
#include <map>
#include <vector>

#include "engine/text/text.h"
#include "panels/event_receiver.h"
#include "services/events/view_events.h"

// The controls of the application itself: version, quit, lighting and the developer's switches.

namespace Corvendale::Panels {

// Shows the application's name and version.
class AppInfoText final : public Engine::Component {
 public:
  Engine::Ref<Engine::Text> textField;

 private:
  void Start() override;
};

// Asks before it quits.
class ApplicationExitButtonManager final : public EventReceiver {
 private:
  void Start() override;
  void SetAsking(bool isAsking);

  Ui::ButtonController quitAppQuess{ButtonTarget::QuitQuessBtn, true, {"QUIT"}};
  Ui::ButtonController quitAppCancel{ButtonTarget::QuitCancelBtn, true, {"Cancel"}};
  Ui::ButtonController quitAppConfirm{ButtonTarget::QuitConfirmBtn, true, {"Confirm"}};
};

// The lighting menu. Its contrast button shows the mode in force and opens the menu; a button is toggled on while it
// is to be seen.
class UIEffectModeManager final : public EventReceiver {
 public:
  std::vector<ButtonTarget> buttonTargets;
  std::map<UIEffectType, Engine::Icon> icons;

 private:
  void Start() override;
  void OnUIEffectSelected(ButtonTarget target);
  void ApplyMode(ButtonTarget target);
  void SetOpen(bool value);

  std::deque<Ui::ButtonController> buttonControllers;
  bool isOpen = false;
};

// Switches development mode off.
class DevelopmentModeManager final : public Engine::Component {
 private:
  void OnCreated() override { SendVisibility(VisibilityTarget::DevelopmentMode, false); }
};

// Shows the life-size buildings and the room's mesh.
class DevelopmentPanelManager final : public EventReceiver {
 private:
  void OnCreated() override;

  Ui::ButtonController buildingVisibilityBtn{ButtonTarget::WorldBuildingVisibilityBtn, false, {"Visibility"}};
  Ui::ButtonController spatialMeshHomeBtn{ButtonTarget::SpatialMeshBtn, true, {"Mesh Visibility"}};
};

// Switches the video debug interval between 0 and 1.
class VideoDebugManager final : public EventReceiver {
 private:
  void Start() override;

  // By interval; each label names the next step.
  Ui::ButtonController videoDebugIntervalOff{ButtonTarget::VideoDebugIntervalOffBtn, true, {"On", "Off"}};
};

}  // namespace Corvendale::Panels
