/*
 * Gathers the battery levels of headset, controller and drone into one kind of event and warns
 * when one runs low. A thread reads the headset's level from files and leaves it for Update to
 * pick up, while telemetry supplies the other two. They all go through SetLevel, which sends
 * BatteryLevelEvent only for a change. LowBatteryReporter listens to that event and turns a low
 * level into a status message.
 */
#include "hud/monitors/batteries.h"

#include <cmath>
#include <fstream>

#include "core/async/sleep.h"
#include "core/records/telemetry_values.h"
#include "engine/math/scalar.h"

namespace Corvendale::Hud {

namespace {

constexpr Duration kHeadsetPeriod = 1s;
constexpr float kPercent = 100;

template <class T>
std::optional<T> ReadAttribute(const std::filesystem::path& file) {
  T value{};
  if (std::ifstream(file) >> value) return value;
  return std::nullopt;
}

}  // namespace

std::optional<float> ReadMachineBatteryLevel(const std::filesystem::path& powerSupplies) {
  std::error_code failure;
  // On a failure the iterator becomes the end, so a missing folder gives no level rather than an
  // exception.
  for (std::filesystem::directory_iterator supply(powerSupplies, failure), end; supply != end;
       supply.increment(failure)) {
    const std::filesystem::path& folder = supply->path();
    // A "Device" is a mouse or the like.
    if (ReadAttribute<std::string>(folder / "type") != "Battery") continue;
    // A battery without a scope file passes this test.
    if (ReadAttribute<std::string>(folder / "scope") == "Device") continue;
    const std::optional<float> percent = ReadAttribute<float>(folder / "capacity");
    if (percent && *percent >= 0.0F) return Engine::Clamp01(*percent / kPercent);
  }
  return std::nullopt;
}

void BatteryLevelManager::Start() {
  using enum BatteryLevelTarget;
  listeners.OnTelemetry<VehicleBatteryLevel>(
      [this](const VehicleBatteryLevel& level) { SetLevel(Drone, level.Value); });
  listeners.OnTelemetry<RCBatteryLevel>([this](const RCBatteryLevel& level) { SetLevel(RC, level.Value); });
  listeners.OnEvent<TransmitterConnectionStateEvent>([this](const TransmitterConnectionStateEvent& link) {
    if (link.State != ConnectionStates::Connected) SetLevel(RC, std::nullopt);
  });
  listeners.OnEvent<DroneConnectionStateEvent>([this](const DroneConnectionStateEvent& link) {
    if (link.State != ConnectionStates::Connected) SetLevel(Drone, std::nullopt);
  });
  headsetReader = std::jthread([this, folder = powerSupplies](const std::stop_token& stop) {
    while (!stop.stop_requested()) {
      // Here -1 means no level, and SetLevel turns it back into nullopt.
      headsetLevel = ReadMachineBatteryLevel(folder).value_or(-1);
      SleepUnlessStopped(stop, kHeadsetPeriod);
    }
  });
}

void BatteryLevelManager::Update() { SetLevel(BatteryLevelTarget::Headset, headsetLevel.load()); }

void BatteryLevelManager::SetLevel(BatteryLevelTarget target, std::optional<float> level) {
  // Sources that cannot tell send a negative level.
  if (level && (!std::isfinite(*level) || *level < 0)) level.reset();
  std::optional<float>& stored = levels[static_cast<std::size_t>(target)];
  // Compares with the level last sent, not the last one heard, so a slow drift adds up until it is
  // sent.
  if (level && stored ? Engine::Approximately(*level, *stored) : level == stored) return;
  stored = level;
  Services::Send(BatteryLevelEvent(target, level));
}

void LowBatteryReporter::Start() {
  Watch(BatteryLevelTarget::Headset, "Headset");
  Watch(BatteryLevelTarget::RC, "Controller");
  Watch(BatteryLevelTarget::Drone, "Drone");
}

void LowBatteryReporter::Watch(BatteryLevelTarget target, std::string_view name) {
  listeners.OnEvent<BatteryLevelEvent>(BatteryLevelEvent::When(target), [this, name](const BatteryLevelEvent& battery) {
    // An unknown level leaves the flag alone, so losing and regaining a drone with a low battery
    // does not warn twice.
    if (!battery.BatteryLevel) return;
    bool& reported = isReported[static_cast<std::size_t>(battery.Target)];
    // The flag stays set until a level above kBatteryCautionLevel, so wavering about the low level
    // warns once. The caution level must not lie below the low one, or each report between them
    // would warn again.
    if (*battery.BatteryLevel > kBatteryCautionLevel) reported = false;
    if (*battery.BatteryLevel > kBatteryLowLevel || std::exchange(reported, true)) return;
    Services::Send(StatusMessageEvent(StatusMessageID::None, fmt::format("CAUTION! {} battery low!", name),
                                      static_cast<int>(WarningType::High)));
  });
}

}  // namespace Corvendale::Hud
