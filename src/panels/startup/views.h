#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/animation/tween.h"
#include "ui/buttons/local_controllers.h"

namespace Corvendale::Panels {

// What the user sees of an activity.
struct ActivityInfo {
  std::string name;
  Engine::Icon icon{};

  bool operator==(const ActivityInfo&) const = default;
};
using ActivityList = std::vector<ActivityInfo>;

// A page of the start-up panel.
class StartupPanelView : public Engine::Component {
 public:
  virtual void Initialize() {}
  void Show() { Owner().SetActive(true); }
  void Hide() { Owner().SetActive(false); }
};

// Shown while the authorization service starts.
class InitialView final : public StartupPanelView {};

// Holds the login pages, and a hint that leads on to the activities.
class AuthorizationView final : public StartupPanelView {
 public:
  Engine::Ref<Engine::Renderer> activitiesPageNotificationText;
  Engine::Ref<Engine::Renderer> activitiesPageNotificationArrow;

  void Initialize() override { HideActivitiesPageNotification(); }
  void ShowActivitiesPageNotification(float delaySeconds, float fadeInTimeSeconds);
  void HideActivitiesPageNotification();

 private:
  std::vector<Engine::Tween> fades;
};

// A centred column with a button for each available activity.
class ActivitiesView final : public StartupPanelView {
 public:
  Engine::Ref<Engine::Object> buttonArea;
  std::function<Engine::Button&(Engine::Object& parent)> activityButtonTemplate;
  Engine::Ref<Engine::Object> noActivitiesAvailableNotification;
  Engine::Ref<Engine::Object> authServiceBusyNotification;

  Signal<const std::string&> OnActivityButtonClicked;

  void Initialize() override;
  void SetEnabledActivities(const ActivityList& activities);
  void SetActivityButtonsSelectability(bool isSelectable);

 private:
  void AddButton();

  Engine::Ref<Engine::Object> activityButtonParent;
  // From the top down. Those that are not needed are hidden, and used again.
  std::vector<std::unique_ptr<Ui::LocalToolkitButtonController>> buttons;
  bool areActivityButtonsCurrentlySelectable = true;
  Subscriptions clicks;
};

}  // namespace Corvendale::Panels
