/*
 * Fills two pages of the start-up panel: a hint that fades in on the login page, and a column of
 * activity buttons. Initialize makes the parent that AddButton needs, so it must run before
 * SetEnabledActivities, which grows the column to the longest list so far and reuses its buttons.
 */
#include "panels/startup/views.h"

#include <algorithm>

#include "engine/animation/fade.h"

namespace Corvendale::Panels {

using namespace Engine;

namespace {

constexpr float kButtonPitchMetres = 0.04F;
constexpr float kButtonsProudMetres = 0.008F;

}  // namespace

void AuthorizationView::ShowActivitiesPageNotification(float delaySeconds, float fadeInTimeSeconds) {
  if (!activitiesPageNotificationText) return;
  fades.clear();
  for (const Ref<Renderer>& part : {activitiesPageNotificationText, activitiesPageNotificationArrow}) {
    part->color = kWhite.WithAlpha(0);
    part->SetEnabled(true);
    fades.push_back(Fade(*part, 1, {.seconds = fadeInTimeSeconds, .delay = delaySeconds}));
  }
}

void AuthorizationView::HideActivitiesPageNotification() {
  if (!activitiesPageNotificationText) return;
  fades.clear();
  activitiesPageNotificationText->SetEnabled(false);
  activitiesPageNotificationArrow->SetEnabled(false);
}

void ActivitiesView::Initialize() { activityButtonParent = buttonArea->AddChild("ActivityButtonParent"); }

void ActivitiesView::SetEnabledActivities(const ActivityList& activities) {
  while (buttons.size() < activities.size()) AddButton();
  for (std::size_t i = 0; i < buttons.size(); ++i) {
    buttons[i]->SetVisibility(i < activities.size());
    if (i < activities.size()) buttons[i]->SetText(activities[i].name).SetSpriteIcon(activities[i].icon);
  }
  const float gaps = std::max(static_cast<float>(activities.size()) - 1, 0.0F);
  // Raises the column by half its height to centre it: three buttons make two gaps, 0.08 m, so the
  // parent goes up 0.04 m. An empty list would give -1 gaps, hence the lower bound.
  activityButtonParent->SetLocalPosition({0, gaps * kButtonPitchMetres / 2, -kButtonsProudMetres});
  noActivitiesAvailableNotification->SetActive(activities.empty());
}

void ActivitiesView::SetActivityButtonsSelectability(bool isSelectable) {
  areActivityButtonsCurrentlySelectable = isSelectable;
  for (const auto& button : buttons) button->SetSelectability(isSelectable);
}

void ActivitiesView::AddButton() {
  Button& widget = activityButtonTemplate(*activityButtonParent);
  // The count is taken before the new button joins: the first sits at 0, the third 0.08 m below
  // it.
  widget.Owner().SetLocalPosition(kDown * kButtonPitchMetres * static_cast<float>(buttons.size()));
  auto& button = *buttons.emplace_back(std::make_unique<Ui::LocalToolkitButtonController>(widget));
  // SetActivityButtonsSelectability reaches existing buttons only, so a new one takes the setting
  // over here.
  button.SetSelectability(areActivityButtonsCurrentlySelectable);
  // The text is read at the click, since a reused button may by then stand for another activity.
  clicks += button.OnClicked.Subscribe([this, &button] { OnActivityButtonClicked.Send(button.CurrentButtonText()); });
}

}  // namespace Corvendale::Panels
