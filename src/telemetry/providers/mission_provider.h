#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "core/async/signal.h"
#include "core/records/mission.h"
#include "core/wire/schemas.h"

namespace Corvendale::Telemetry {

class ITelemetrySource;

// Tells of the drone's current mission. Main thread only; a callback's exception reaches whoever set the mission.
class IMissionProvider {
 public:
  using Callback = std::function<void(const Mission&)>;

  virtual ~IMissionProvider() = default;

  // Calls back at once with the current mission, if there is one, and then with every announcement.
  virtual Subscription OnMission(Callback callback) = 0;
  virtual void SetCurrentMission(Mission mission) = 0;
};

// Joins a mission's status with its waypoints, which arrive in numbered parts and in any order, and announces the
// mission whenever a message leaves it complete. A list that grows beyond the parts or waypoints it keeps is
// dropped, and the next part starts a new one.
class MissionProvider final : public IMissionProvider {
 public:
  static constexpr int kMaxParts = 4096;
  static constexpr std::size_t kMaxWaypoints = 65'535;

  explicit MissionProvider(ITelemetrySource& hub);

  Subscription OnMission(Callback callback) override;
  void SetCurrentMission(Mission mission) override;

 private:
  // The parts of one waypoint list that have arrived.
  struct WaypointSet {
    std::uint64_t pointsId = 0;
    Uuid missionId;
    int partCount = 0;
    std::map<int, std::vector<LocationAlt>> parts;  // by index
    std::size_t waypoints = 0;                      // in all parts
  };

  void OnData(const DataEnvelope& envelope);
  void CollectPoints(const DataEnvelope& envelope);
  void Assemble();

  std::optional<Mission> nextMission;  // without its waypoints
  std::optional<WaypointSet> nextPoints;
  bool warnedOfLongList = false;
  std::shared_ptr<const Mission> currentMission;
  Signal<const Mission&> announced;
  Subscription envelopes;
};

}  // namespace Corvendale::Telemetry
