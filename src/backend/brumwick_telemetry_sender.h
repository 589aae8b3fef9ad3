#pragma once

#include <deque>
#include <memory>

#include "backend/api_services.h"
#include "backend/auth/auth_interfaces.h"
#include "core/tools/bounded_map.h"
#include "proto/entity.pb.h"
#include "telemetry/telemetry_source.h"

namespace Corvendale::Backend {

// The cloud uplink: once a second, while a user is logged in, uploads the pose of every drone that has changed.
// It collects from construction on. The three services must outlive it.
class BrumwickTelemetrySender {
 public:
  // Beyond them, each new drone pushes out the one heard of longest ago.
  static constexpr std::size_t kMaxDrones = 10'000;

  BrumwickTelemetrySender(Telemetry::ITelemetrySource& telemetryService, IAuthService& authService,
                          const EntityApiService& entityApiService);
  ~BrumwickTelemetrySender();

  void Start();
  void Dispose();

 private:
  struct MotionData {
    bool AlreadySent = true;    // false exactly while it is in `unsent`
    bool Uploading = false;     // it cannot be pushed out while its upload runs
    Wire::EntityValues Values;  // the next upload: the newest of each part of the pose
  };

  void OnEntityValues(const Wire::EntityValues& values);
  void MarkUnsent(const Uuid& id, MotionData& drone);
  void ForgetPushedOut();
  Task<> SendTelemetry();
  Task<> SendPass();

  const IAuthService& authService;
  const EntityApiService& entityApiService;
  BoundedMap<Uuid, std::unique_ptr<MotionData>> latestMotion{kMaxDrones};
  std::deque<Uuid> unsent;  // may still name drones that were pushed out
  bool warnedOfPushOut = false;
  Subscriptions subscriptions;
  TaskScope tasks;
};

}  // namespace Corvendale::Backend
