/*
 * Switches scene objects on and off on events, on calls and by platform, and puts a platform's
 * toolkit in the place of its loader. The two groups remember their current member and set the
 * whole list from it on each call, so members need not know of each other. Platform checks and the
 * toolkit swap run at creation, while panels begin to listen at Start.
 */
#include "ui/behaviours/switches.h"

#include <stdexcept>

#include "core/settings/platform.h"
#include "engine/widgets/controls.h"

namespace Corvendale::Ui {

using namespace Engine;

namespace {

constexpr double kSwitchDelaySeconds = 3;

}  // namespace

void PanelToggle::Start() {
  // A panel that starts open gets its closed form hidden here; otherwise both stay as the scene
  // has them.
  if (panelOpen->IsActiveInHierarchy()) OpenPanel();
  listeners.OnEvent<UIComponentVisibilityEvent>(
      UIComponentVisibilityEvent::When(target),
      [this](const UIComponentVisibilityEvent& event) { SetOpen(event.IsVisible); });
}

void PanelToggle::SetOpen(bool isOpen) {
  panelOpen->SetActive(isOpen);
  if (panelClosed) panelClosed->SetActive(!isOpen);
}

void MiniPanelToggle::Start() {
  listeners.OnEvent<UIComponentVisibilityEvent>(
      UIComponentVisibilityEvent::When(UIComponentVisibilityTarget::ToggleMapPanel),
      [this](const UIComponentVisibilityEvent& event) { Owner().SetActive(event.IsVisible); });
}

void ToggleCollection::UpdateToggle(const Ref<ToggleObject>& newToggleObject) {
  // Null, as DissableAll passes it, ends as null whatever is on, so every item goes off.
  currentToggleObject = newToggleObject == currentToggleObject ? nullptr : newToggleObject;
  for (const Ref<ToggleObject>& item : toggleObjects) item->UpdateToggle(item == currentToggleObject);
}

void InteractableToggleController::UpdateToggle(const Ref<Button>& newInteractable) {
  currentInteractable = allowSwitchOff && newInteractable == currentInteractable ? nullptr : newInteractable;
  for (const Ref<Button>& member : members) member->SetToggled(member == currentInteractable);
}

Task<> DelayedSceneObjectEnabler::SwitchLater() {
  co_await WaitSeconds(kSwitchDelaySeconds);
  // Named by its class, since the plain call would reach the override and start another wait
  // instead of flipping.
  SceneObjectEnabler::SwitchEnabled();
}

void DeactivateOnPlatforms::OnCreated() {
  const auto applies = [](bool flag, Platform platform) { return flag && PlatformTools::BehavesAs(platform); };
  if (applies(deactivateOnNonePlatform, Platform::None) || applies(deactivateOnHololens, Platform::HoloLens) ||
      applies(deactivateOnQuest, Platform::Quest) || applies(deactivateOnMagicLeap, Platform::MagicLeap)) {
    Owner().SetActive(false);
  }
}

std::string XrToolkitLoader::ResourcePath() {
  return fmt::format("XrToolkit_{}/Toolkit", EnumName(PlatformTools::CurrentPlatform()));
}

void XrToolkitLoader::OnCreated() {
  const std::string path = ResourcePath();
  const auto failure = [&path](std::string_view what) {
    return std::runtime_error(fmt::format("{} at '{}'", what, path));
  };
  if (!resources.contains(path)) throw failure("No object found");
  if (resources.count(path) > 1) throw failure("More than one object found");

  // Made beside this object, not below it, because this object is destroyed once the toolkit
  // passes the check.
  Object& toolkit = Instantiate(*Owner().Parent(), "Toolkit", resources.find(path)->second);
  if (toolkit.Get<XrToolkitRoot>() == nullptr) {
    toolkit.Destroy();
    throw failure("An object without the toolkit's root component found");
  }
  Owner().Destroy();
}

}  // namespace Corvendale::Ui
