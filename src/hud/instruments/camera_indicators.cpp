/*
 * Presents the drone camera's photo flash, mode, recording time and free storage. The flash and
 * mode indicators react to reports as they arrive, whereas the storage indicator polls the current
 * values from a routine that runs while it is enabled. The mode and storage indicators also listen
 * for the loss of the connection and then fall back to their unknown state.
 */
#include "hud/instruments/camera_indicators.h"

#include "core/tools/number_format.h"
#include "engine/scene/scene.h"
#include "hud/indicator/drone_feed.h"

namespace Corvendale::Hud {

using namespace Engine;

namespace {

constexpr double kCardUpdateSeconds = 1;

std::string TimeSpanText(std::chrono::seconds span) {
  const auto days = std::chrono::floor<std::chrono::days>(span);
  const std::chrono::hh_mm_ss time(span - days);
  // The days part appears only from one day up: 3725 seconds gives 01:02:05, and 90061 seconds
  // gives 1.01:01:01.
  return FormatNumbers("{0:0'.';;''}{1:00}:{2:00}:{3:00}",
                       {days.count(), time.hours().count(), time.minutes().count(), time.seconds().count()});
}

}  // namespace

void CameraFlashUiIndicator::Start() {
  flashObject->SetActive(false);
  DroneFeed(*this, listeners).On<CameraIsShootingPhoto>([this](const CameraIsShootingPhoto& shooting) {
    // Stored even while this component is disabled, so enabling it in the middle of a shot does
    // not set off a late flash. Repeated true reports do not restart a running one.
    const bool wasShooting = std::exchange(cameraWasShootingPhotoLast, shooting.Value);
    if (shooting.Value && !wasShooting && IsActiveAndEnabled()) currentFlashRoutine.Start(Flash());
  });
}

void CameraFlashUiIndicator::OnDisabled() {
  currentFlashRoutine.Stop();
  // A stopped routine never reaches its own last step, so the object has to be hidden here.
  if (flashObject) flashObject->SetActive(false);
}

Task<> CameraFlashUiIndicator::Flash() {
  flashObject->SetActive(false);  // restarts its animation
  flashObject->SetActive(true);
  co_await WaitSeconds(kFlashSeconds);
  flashObject->SetActive(false);
}

void CameraModeUiIndicator::Start() {
  SetStateUnknown();
  const DroneFeed feed(*this, listeners);
  feed.On<CameraMode>([this](const CameraMode& mode) { ShowMode(mode.Value); });
  feed.On<CameraIsRecordingVideo>([this](const CameraIsRecordingVideo& recording) { ShowRecording(recording.Value); });
  feed.On<CameraCurrentVideoRecordingSec>([this](const CameraCurrentVideoRecordingSec& time) {
    videoRunningTimeText->Set(TimeSpanText(std::chrono::seconds(std::max(time.Value, 0))));
  });
  // Last, so that a link that is already lost clears the values that were replayed.
  listeners.OnEvent<DroneConnectionStateEvent>([this](const DroneConnectionStateEvent& link) {
    if (link.State != ConnectionStates::Connected) SetStateUnknown();
  });
}

void CameraModeUiIndicator::SetStateUnknown() const {
  ShowMode(CameraModeKind::Unknown);
  ShowRecording(false);
  videoRunningTimeText->Set("");
}

void CameraModeUiIndicator::ShowMode(CameraModeKind mode) const {
  // A mode other than photo or video counts as unknown, so exactly one of the three indicators is
  // active.
  const bool isKnown = mode == CameraModeKind::Photo || mode == CameraModeKind::Video;
  photoModeIndicator->SetActive(mode == CameraModeKind::Photo);
  videoModeIndicator->SetActive(mode == CameraModeKind::Video);
  unknownModeIndicator->SetActive(!isKnown);
  canvasGroup->alpha = isKnown ? 1 : kUnknownAlpha;
}

void CameraModeUiIndicator::ShowRecording(bool isRecording) const {
  videoRecordingIndicator->SetActive(isRecording);
  videoRunningTimeText->Owner().SetActive(isRecording);
  videoPausedIndicator->SetActive(!isRecording);
}

void MemoryCardUiIndicator::Start() {
  listeners.OnEvent<DroneConnectionStateEvent>([this](const DroneConnectionStateEvent& link) {
    if (link.State == ConnectionStates::Connected) return;
    // The later of the two timestamps is the limit, and both figures must pass it. With total at
    // 1000 and free at 1500, a new free figure alone is not enough; total must also be newer than
    // 1500.
    lostAfter =
        std::max(values.Current<CameraStorageTotalMb>().Timestamp, values.Current<CameraStorageFreeMb>().Timestamp);
    ShowFree(std::nullopt);
  });
}

void MemoryCardUiIndicator::OnEnabled() {
  GazeInfoIndicator::OnEnabled();
  // The routine waits before its first reading, so without this the share from before the
  // disabling would stay visible for a second.
  ShowFree(std::nullopt);
  currentUpdateRoutine.Start(UpdateRoutine());
}

Task<> MemoryCardUiIndicator::UpdateRoutine() {
  for (;;) {
    co_await WaitSeconds(kCardUpdateSeconds);
    const auto total = values.Current<CameraStorageTotalMb>();
    const auto free = values.Current<CameraStorageFreeMb>();
    // The check on the total also rules out a division by zero.
    if (total.Timestamp > lostAfter && free.Timestamp > lostAfter && total.Value > 0) {
      ShowFree(static_cast<float>(free.Value) / static_cast<float>(total.Value));
    } else {
      ShowFree(std::nullopt);
    }
  }
}

void MemoryCardUiIndicator::ShowFree(std::optional<float> share) const {
  const float fill = share.value_or(0);
  canvasGroup->alpha = share ? 1 : kUnknownAlpha;
  infoText->Set(share ? FormatNumber(fill, "0 %") : "");
  fillImage->fillAmount = fill;
  // A share equal to a split point takes the lower colour. With splits 0.5 and 0.2, 0.35 is yellow
  // and 0.2 is red.
  fillImage->color = fill > greenYellowSplitPoint ? indGreen : fill > yellowRedSplitPoint ? indYellow : indRed;
}

}  // namespace Corvendale::Hud
