#pragma once

#include <map>
#include <string>
#include <vector>

#include "engine/scene/object.h"
#include "services/events/panel_events.h"
#include "services/listeners.h"

namespace Corvendale::Engine {
class Button;
}

// Components that switch objects on and off, or create them.

namespace Corvendale::Ui {

// Shows either a panel or its closed form, on request and on the visibility events of its target.
class PanelToggle : public Engine::Component {
 public:
  UIComponentVisibilityTarget target{};
  Engine::Ref<Engine::Object> panelOpen;
  Engine::Ref<Engine::Object> panelClosed;  // optional

  void TogglePanel() { SetOpen(!panelOpen->IsActiveSelf()); }
  void OpenPanel() { SetOpen(true); }
  void ClosePanel() { SetOpen(false); }

 private:
  void Start() override;
  void SetOpen(bool isOpen);

  Listeners listeners;
};

// Shows its object while the map panel is shown.
class MiniPanelToggle : public Engine::Component {
 private:
  void Start() override;

  Listeners listeners;
};

// An item of a ToggleCollection.
class ToggleObject : public Engine::Component {
 public:
  Engine::Ref<Engine::Object> controlledObject;

  void UpdateToggle(bool isActive) const { controlledObject->SetActive(isActive); }
};

// Shows at most one of its items' objects. Choosing the one that is on switches it off.
class ToggleCollection : public Engine::Component {
 public:
  std::vector<Engine::Ref<ToggleObject>> toggleObjects;

  void DissableAll() { UpdateToggle(nullptr); }
  void UpdateToggle(const Engine::Ref<ToggleObject>& newToggleObject);

 private:
  void Start() override { DissableAll(); }

  Engine::Ref<ToggleObject> currentToggleObject;
};

// Keeps at most one of its toggles on.
class InteractableToggleController : public Engine::Component {
 public:
  std::vector<Engine::Ref<Engine::Button>> members;
  bool allowSwitchOff = false;  // by pressing the one that is on

  void UpdateToggle(const Engine::Ref<Engine::Button>& newInteractable);

 private:
  Engine::Ref<Engine::Button> currentInteractable;
};

// Switches one object, for a button to call.
class SceneObjectEnabler : public Engine::Component {
 public:
  Engine::Ref<Engine::Object> objectToEnable;

  virtual void SwitchEnabled() { objectToEnable->SetActive(!objectToEnable->IsActiveSelf()); }
  void SetEnabled() const { objectToEnable->SetActive(true); }
  void SetDissabled() const { objectToEnable->SetActive(false); }
};

// An enabler whose every flip comes three seconds later.
class DelayedSceneObjectEnabler : public SceneObjectEnabler {
 public:
  void SwitchEnabled() override { StartRoutine(SwitchLater()); }

 private:
  Task<> SwitchLater();
};

// Sets its object active or inactive when it starts.
class ConfigurationEnableToggle : public Engine::Component {
 public:
  bool isActive = false;

 private:
  void Start() override { Owner().SetActive(isActive); }
};

// Lets its object's components be created, then deactivates it.
class DisableOnStart : public ConfigurationEnableToggle {};

// Deactivates its object in the builds for some platforms.
class DeactivateOnPlatforms : public Engine::Component {
 public:
  bool deactivateOnNonePlatform = false;
  bool deactivateOnHololens = false;
  bool deactivateOnQuest = false;  // and on Linux
  bool deactivateOnMagicLeap = false;

 private:
  void OnCreated() override;
};

// Builds the map panel as a child of its object.
class MiniPanelManager : public Engine::Component {
 public:
  Engine::Template miniPanel;

 private:
  void OnCreated() override { Engine::Instantiate(Owner(), "Mini panel", miniPanel); }
};

// Marks the object that holds a platform's means of interaction.
class XrToolkitRoot : public Engine::Component {};

// Replaces its object by the one toolkit of this build's platform.
class XrToolkitLoader : public Engine::Component {
 public:
  // Where this platform's toolkit stands among the resources.
  static std::string ResourcePath();

  std::multimap<std::string, Engine::Template> resources;

 private:
  void OnCreated() override;
};

}  // namespace Corvendale::Ui
