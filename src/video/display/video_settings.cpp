/*
 * Applies the video routing and restores the size of each display from the user's data. On start
 * the default routing is set, then each size setting is mended, matched with its stored step and
 * given a control. That control announces the size at once and again after each click that changes
 * it, and saves the new step. Later demo mode events only switch the routing.
 */
#include "video/display/video_settings.h"

#include <algorithm>
#include <cmath>

#include "core/logging/logger.h"
#include "core/settings/user_data.h"
#include "services/demo_gate.h"
#include "services/events/demo_events.h"
#include "video/routing/routing_service.h"

namespace Corvendale::Video {

namespace {

const Logger kLog("VideoSettingsHandler");

std::map<int, int>& StoredSteps(UserData& data) {
  return data.VideoDisplaySizeSettings ? *data.VideoDisplaySizeSettings : data.VideoDisplaySizeSettings.emplace();
}

}  // namespace

void VideoRoutingSetting::Apply() const {
  auto& routing = Services::Get<VideoRoutingService>();
  // Clearing has to come first, or it would remove the connections made below.
  if (clearOtherConnections) routing.ClearAllMapping();
  for (const auto& [sourceId, receiverIds] : connectionMappings) routing.SetMappingConnection(sourceId, receiverIds);
}

void VideoDisplaySizeSetting::Validate() {
  stepFactor = std::max(stepFactor, 1.0F);
  // The maximum is raised before the clamp, which needs a lower bound no greater than the upper.
  // Minimum 2, maximum 0 and initial 5 become 2, 2 and 2.
  maxSizeStep = std::max(maxSizeStep, minSizeStep);
  initialSizeStep = std::clamp(initialSizeStep, minSizeStep, maxSizeStep);
}

VideoSettingsHandler::SizeControl::SizeControl(const VideoDisplaySizeSetting& setting, int step)
    : setting(setting),
      currentSizeStep(step),
      decrease(setting.decreaseSizeButtonTarget, setting.minSizeStep < step, {}),
      increase(setting.increaseSizeButtonTarget, step < setting.maxSizeStep, {}) {
  clicks += decrease.Init().OnClicked.Subscribe([this] { Step(-1); });
  clicks += increase.Init().OnClicked.Subscribe([this] { Step(1); });
  SendCurrentSizeEvent();
}

void VideoSettingsHandler::SizeControl::Step(int by) {
  // The sum is taken in 64 bits so that a step at the limit of int cannot overflow. A stored 7
  // with a maximum of 3 drops straight to 3 on the first decrease.
  const auto step = static_cast<int>(
      std::clamp<std::int64_t>(std::int64_t{currentSizeStep} + by, setting.minSizeStep, setting.maxSizeStep));
  // At the end of the range nothing changes, so nothing is sent or saved.
  if (std::exchange(currentSizeStep, step) == step) return;
  SendCurrentSizeEvent();
  decrease.SetSelectability(setting.minSizeStep < step);
  increase.SetSelectability(step < setting.maxSizeStep);
  UserDataFile::Update([&](UserData& data) { StoredSteps(data)[static_cast<int>(setting.displayId)] = step; });
}

void VideoSettingsHandler::SizeControl::SendCurrentSizeEvent() const {
  // Step 0 is a factor of 1. With a step factor of 2, step 3 gives 8 and step -1 gives 0.5.
  Services::Send(
      VideoDisplaySizeEvent(setting.displayId, std::pow(setting.stepFactor, static_cast<float>(currentSizeStep))));
}

void VideoSettingsHandler::Start() {
  defaultVideoRouting.Apply();
  UserDataFile::Update([this](UserData& data) {
    for (VideoDisplaySizeSetting& setting : videoDisplaySizeSettings) {
      // The first setting for a display wins; a second would fight over the same stored step.
      if (std::ranges::count(sizeControls, setting.displayId, &SizeControl::DisplayId) > 0) {
        kLog.Error("videoDisplaySizeSetting contains more than one setting for display ID {}",
                   EnumName(setting.displayId));
        continue;
      }
      setting.Validate();
      // A stored step is kept, and the initial one is written only if there is none.
      const auto stored =
          StoredSteps(data).try_emplace(static_cast<int>(setting.displayId), setting.initialSizeStep).first;
      // The list never moves its elements, which matters because the click handlers hold the
      // control's address.
      sizeControls.emplace_back(setting, stored->second);
    }
  });
  // A lost link in flight must leave its last picture on the displays, not the demo's empty source.
  listeners.OnEvent<DemoModeControlEvent>(AppliesToActivity, [this](const DemoModeControlEvent& event) {
    (event.IsDemomode() ? demoModeVideoRouting : defaultVideoRouting).Apply();
  });
}

}  // namespace Corvendale::Video
