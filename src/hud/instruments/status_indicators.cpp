/*
 * Keeps the small status symbols of the display in step with what the drone and the batteries
 * report. The components subscribe as they start or are created, and pass reports on to methods
 * that set objects, colours and text together. A value that is not known is a state of its own,
 * mostly carried as an empty optional, and a lost drone link brings it back. The sensed height
 * passes through SensedHeight, which calls back here when its judgement changes.
 */
#include "hud/instruments/status_indicators.h"

#include <cmath>

#include "core/tools/number_format.h"
#include "engine/animation/fade.h"
#include "engine/scene/scene.h"
#include "ui/behaviours/gaze.h"

namespace Corvendale::Hud {

using namespace Engine;

namespace {

// Writes the decimal at 80% of the size. The backslashes keep the tag's own 0 and % from being
// read as parts of the number format.
constexpr std::string_view kHeightFormat = R"(0<size=8\0\%>.0</size>)";
// Lifts a level such as 0.53, which a float holds as 0.52999997, to the whole percent that was meant.
constexpr float kPercentRoundingMargin = 1e-4F;

}  // namespace

void GazeInfoIndicator::SetGazeInfo(bool show) {
  if (Scene::Current().IsQuitting() || !infoText) return;
  Ui::GazeInfoUtils::SetGazeInfoTweener(
      currentGazeInfoTweener, [this, show](Timing timing) { return Fade(*infoText, show ? 1 : 0, std::move(timing)); },
      show);
}

void GazeInfoIndicator::OnEnabled() {
  // A fade still running could raise the opacity again after it is set to 0 below.
  currentGazeInfoTweener.Kill();
  infoText->color.a = 0;
  OnFigureHidden.Send();
}

void BatteryIndicator::Start() {
  SetBatteryLevel(std::nullopt);
  const DroneFeed feed(*this, listeners);
  // An indicator that belongs to one drone reads that drone's own level; the others take the
  // shared BatteryLevelEvent for their target.
  if (feed.IsScoped() && target == BatteryLevelTarget::Drone) return FollowOwnDrone(feed);
  listeners.OnEvent<BatteryLevelEvent>(BatteryLevelEvent::When(target),
                                       [this](const BatteryLevelEvent& event) { SetBatteryLevel(event.BatteryLevel); });
}

void BatteryIndicator::FollowOwnDrone(const DroneFeed& feed) {
  feed.On<VehicleBatteryLevel>([this](const VehicleBatteryLevel& level) {
    SetBatteryLevel(level.Value >= 0 ? std::optional(level.Value) : std::nullopt);
  });
  listeners.OnEvent<DroneConnectionStateEvent>([this](const DroneConnectionStateEvent& link) {
    if (link.State != ConnectionStates::Connected) SetBatteryLevel(std::nullopt);
  });
}

// The outer optional of `shown` is empty until the first call, so the nullopt from Start is drawn
// rather than taken for a repeat.
void BatteryIndicator::SetBatteryLevel(std::optional<float> level) {
  // Every report tells the level again, and it seldom changes.
  if (shown && *shown == level) return;
  shown = level;
  batteryLevelScalable->SetLocalScale({1, Clamp01(level.value_or(0)), 1});
  batteryDash->SetActive(!level);
  batteryFrameMesh->material.color = level ? batteryFrameDefault : batteryFrameGray;
  // The fill keeps its last colour here, which does not show, as its height is 0.
  if (!level) return infoText->Set("- %");

  // The fraction is cut off, so 0.539 reads 53%. Without the margin 0.53 would read 52%.
  infoText->Set(FormatNumber(std::trunc(*level * 100 + kPercentRoundingMargin), "0'%'"));
  const float band = BatteryColorsCurve.Evaluate(*level);
  batteryLevelMesh->material.color = band > 2 ? batteryGreen : band > 1 ? batteryYellow : batteryRed;
}

void GPSIndicatorManager::Start() {
  unknownLevelSprite->color.a = kUnknownAlpha;
  SetStateUnknown();
  const DroneFeed feed(*this, listeners);
  feed.On<SatelliteCount>([this](const SatelliteCount& count) { ShowCount(count.Value); });
  feed.On<IsRtkBeingUsed>([this](const IsRtkBeingUsed& rtk) {
    rtkIconSprite->color = rtk.Value ? rtkIconEnabledColor : rtkIconDisabledColor;
  });
  // Last, so that a link that is already lost clears the values that were replayed.
  listeners.OnEvent<DroneConnectionStateEvent>([this](const DroneConnectionStateEvent& link) {
    if (link.State != ConnectionStates::Connected) SetStateUnknown();
  });
}

void GPSIndicatorManager::SetStateUnknown() {
  ShowCount(std::nullopt);
  rtkIconSprite->color = rtkIconDisabledColor;
}

void GPSIndicatorManager::ShowCount(std::optional<int> count) {
  // Unknown becomes -1, which falls in none of the bands. With the default thresholds 8 is low, 9
  // and 10 are medium and 11 is full.
  const int number = count.value_or(-1);
  unknownLevelSprite->Owner().SetActive(!count);
  LevelFull->SetActive(number > MediumThreshold);
  LevelMedium->SetActive(number > LowThreshold && number <= MediumThreshold);
  LevelLow->SetActive(number >= 0 && number <= LowThreshold);
  infoText->Set(number >= 0 ? std::to_string(number) : "");
}

void HeightTextsUpdater::Start() {
  heightTextField->Owner().SetActive(false);
  ShowSensedHeight();
  const DroneFeed feed(*this, listeners);
  feed.OnAltitude([this](const DroneAltitudeEvent& altitude) {
    heightTextField->Owner().SetActive(true);
    if (!altitude.HasValue || !std::isfinite(altitude.Value)) {
      // Otherwise the same height coming again after the question mark would be taken for a repeat
      // and not written.
      heightWritten.reset();
      return heightTextField->Set("?");
    }
    Write(*heightTextField, heightWritten, altitude.Value);
  });
  // `sensedHeight` is declared before `listeners`, so the bag is destroyed first, as Listen
  // demands.
  sensedHeight.Listen(feed, [this] { ShowSensedHeight(); });
  // Last, so that a link that is already lost clears the heights that were replayed.
  listeners.OnEvent<DroneConnectionStateEvent>([this](const DroneConnectionStateEvent& link) {
    if (link.State == ConnectionStates::Connected) return;
    heightTextField->Owner().SetActive(false);
    heightWritten.reset();
    sensedHeight.Forget();
  });
}

void HeightTextsUpdater::ShowSensedHeight() {
  const std::optional<float> metres = sensedHeight.Metres();
  sensoredHeightTextField->Owner().SetActive(metres.has_value());
  SensoredHeightIcon->SetActive(metres.has_value());
  // `sensedWritten` is kept while the field is hidden, since the field still holds that text.
  if (metres) Write(*sensoredHeightTextField, sensedWritten, *metres);
}

void HeightTextsUpdater::Write(Text& field, std::optional<float>& written, float metres) {
  if (written == metres) return;
  written = metres;
  figure.clear();
  AppendNumber(figure, metres, kHeightFormat);
  field.Set(figure);
}

void HomeLocationIndicator::Start() {
  UpdateUI(false);
  DroneFeed(*this, listeners).On<IsHomeLocationSet>([this](const IsHomeLocationSet& home) { UpdateUI(home.Value); });
  // Last, so that a link that is already lost clears the value that was replayed.
  listeners.OnEvent<DroneConnectionStateEvent>([this](const DroneConnectionStateEvent& link) {
    if (link.State != ConnectionStates::Connected) UpdateUI(std::nullopt);
  });
}

void HomeLocationIndicator::UpdateUI(std::optional<bool> isDefined) const {
  // An empty optional equals neither true nor false, so both objects are hidden when the drone is
  // lost.
  IndicatorWhenDefined->SetActive(isDefined == true);
  IndicatorNotDefined->SetActive(isDefined == false);
}

void IndicatorIcon::OnCreated() {
  listeners.OnEvent<UIComponentStatusEvent>(UIComponentStatusEvent::When(target),
                                            [this](const UIComponentStatusEvent& status) {
                                              // A warning leaves both objects as they were, while
                                              // any other state besides Ok and Error hides them
                                              // both.
                                              if (status.State == ComponentStatusState::Warning) return;
                                              if (OkObject)
                                                OkObject->SetActive(status.State == ComponentStatusState::Ok);
                                              if (ErrorObject)
                                                ErrorObject->SetActive(status.State == ComponentStatusState::Error);
                                            });
}

}  // namespace Corvendale::Hud
