#pragma once

#include <array>
#include <atomic>
#include <filesystem>
#include <optional>
#include <thread>

#include "engine/scene/component.h"
#include "services/events/status_events.h"
#include "services/listeners.h"

namespace Corvendale::Hud {

// Levels are fractions of a full battery. At or below these two, its symbol is amber and red.
inline constexpr float kBatteryCautionLevel = 0.4F;
inline constexpr float kBatteryLowLevel = 0.2F;

// The level of the machine's own battery, if it has one that tells. Waits for the disk.
std::optional<float> ReadMachineBatteryLevel(const std::filesystem::path& powerSupplies);

// Publishes each change of the headset's, the controller's and the drone's battery. A lost link clears its level.
class BatteryLevelManager : public Engine::Component {
 public:
  std::filesystem::path powerSupplies = "/sys/class/power_supply";

 private:
  void Start() override;
  void Update() override;
  void SetLevel(BatteryLevelTarget target, std::optional<float> level);

  std::array<std::optional<float>, 4> levels;  // by BatteryLevelTarget
  Listeners listeners;
  // The machine's battery is read on a thread of its own, so that the frames spend nothing on the disk; negative while
  // it cannot tell.
  std::atomic<float> headsetLevel = -1;
  std::jthread headsetReader;  // declared last, so that it stops before the rest goes
};

// Tells the feed when a battery runs low: once, until it has been well above that again.
class LowBatteryReporter : public Engine::Component {
 private:
  void Start() override;
  void Watch(BatteryLevelTarget target, std::string_view name);

  std::array<bool, 4> isReported{};  // by BatteryLevelTarget
  Listeners listeners;
};

}  // namespace Corvendale::Hud
