#pragma once

#include <deque>
#include <memory>
#include <unordered_map>

#include "backend/api_services.h"
#include "backend/auth/auth_interfaces.h"
#include "telemetry/telemetry_source.h"

namespace Corvendale::Backend {

// The cloud uplink: once a second, while a user is logged in, uploads the pose of every drone that has changed.
// It collects from construction on. The three services must outlive it.
class BrumwickTelemetrySender {
 public:
  BrumwickTelemetrySender(Telemetry::ITelemetrySource& telemetryService, IAuthService& authService,
                          const EntityApiService& entityApiService);
  ~BrumwickTelemetrySender();

  void Start();
  void Dispose();

 private:
  struct MotionData;

  void OnEntityValues(const Wire::EntityValues& values);
  void MarkUnsent(MotionData& drone);
  Task<> SendTelemetry();
  Task<> SendPass();

  const IAuthService& authService;
  const EntityApiService& entityApiService;
  std::unordered_map<Uuid, std::unique_ptr<MotionData>> latestMotion;  // never shrinks
  std::deque<MotionData*> unsent;
  Subscriptions subscriptions;
  TaskScope tasks;
};

}  // namespace Corvendale::Backend
