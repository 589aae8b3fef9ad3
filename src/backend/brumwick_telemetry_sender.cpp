#include "backend/brumwick_telemetry_sender.h"

#include <unordered_set>

#include "core/async/dispatcher.h"
#include "core/logging/logger.h"
#include "core/records/wire_conversions.h"
#include "proto/entity.pb.h"
#include "proto/envelope.pb.h"

namespace Corvendale::Backend {

namespace {

const Logger kLog("BrumwickTelemetrySender");

constexpr Duration kTelemetrySendPeriod = 1s;
constexpr Duration kBackendRetryTimeout = 20s;

}  // namespace

BrumwickTelemetrySender::BrumwickTelemetrySender(Telemetry::ITelemetrySource& telemetryService,
                                                 IAuthService& authService, const EntityApiService& entityApiService)
    : authService(authService), entityApiService(entityApiService) {
  kLog.Info("Start ...");
  if (entityApiService.IsOffline()) return;
  subscriptions += telemetryService.OnData.Subscribe([this](const DataEnvelope& envelope) {
    if (envelope.has_entity_values()) OnEntityValues(envelope.entity_values());
  });
  subscriptions += authService.CurrentAuthTokenChanged().Subscribe(
      [](const auto& nextToken) { kLog.Info("Token changed. {}", nextToken ? "Has token" : "No token"); });
}

BrumwickTelemetrySender::~BrumwickTelemetrySender() = default;

void BrumwickTelemetrySender::Start() {
  kLog.Info("Starting ...");
  if (!entityApiService.IsOffline()) tasks.Restart(SendTelemetry());
}

void BrumwickTelemetrySender::Dispose() {
  kLog.Debug("Disposing ...");
  subscriptions.Clear();
  tasks.Cancel();
}

void BrumwickTelemetrySender::OnEntityValues(const Wire::EntityValues& values) {
  if (values.entity_type() != Wire::UAV || !values.has_id()) return;
  const Uuid id = ToUuid(values.id());
  const auto heard = latestMotion.Hear(id, [](const std::unique_ptr<MotionData>& drone) { return drone->Uploading; });
  std::unique_ptr<MotionData>& drone = heard.value;
  if (heard.added) drone = std::make_unique<MotionData>();
  if (heard.pushedOut) ForgetPushedOut();

  Wire::EntityValues& upload = drone->Values;
  *upload.mutable_id() = values.id();
  upload.set_entity_type(values.entity_type());
  upload.set_platform(values.platform());
  if (values.has_timestamp()) {
    *upload.mutable_timestamp() = values.timestamp();
  } else {
    upload.clear_timestamp();
  }
  if (values.has_location()) *upload.mutable_location() = values.location();
  if (values.has_orientation()) *upload.mutable_orientation() = values.orientation();
  if (values.has_altitude()) *upload.mutable_altitude() = values.altitude();
  MarkUnsent(id, *drone);
}

void BrumwickTelemetrySender::MarkUnsent(const Uuid& id, MotionData& drone) {
  if (std::exchange(drone.AlreadySent, false)) unsent.push_back(id);
}

// Once the line holds twice as many drones as are kept, it loses those that are gone and those that came back.
void BrumwickTelemetrySender::ForgetPushedOut() {
  if (!std::exchange(warnedOfPushOut, true)) {
    kLog.Warning("More than {} drones: each new one now pushes out the one heard of longest ago", kMaxDrones);
  }
  if (unsent.size() <= 2 * kMaxDrones) return;
  std::unordered_set<Uuid> lined;
  std::erase_if(unsent, [&](const Uuid& id) {
    const auto* drone = latestMotion.Find(id);
    return drone == nullptr || (*drone)->AlreadySent || !lined.insert(id).second;
  });
}

Task<> BrumwickTelemetrySender::SendTelemetry() {
  for (;;) {
    Duration pause = kTelemetrySendPeriod;
    try {
      co_await SendPass();
    } catch (const std::exception&) {
      kLog.Error(std::current_exception(), "Failure");
      pause = kBackendRetryTimeout;
    }
    co_await Delay(pause);
  }
}

// A drone whose upload fails goes to the back of the line, so that one refused state cannot hold up the others.
Task<> BrumwickTelemetrySender::SendPass() {
  for (std::size_t left = unsent.size(); left > 0; --left) {
    const std::optional<AuthToken>& token = authService.CurrentAuthToken();
    if (!token) break;
    const Uuid id = unsent.front();
    unsent.pop_front();
    std::unique_ptr<MotionData>* const found = latestMotion.Find(id);
    // Pushed out, or lined up again after it came back.
    if (found == nullptr || (*found)->AlreadySent) continue;
    MotionData& drone = **found;
    drone.AlreadySent = true;
    drone.Uploading = true;
    try {
      auto upload = entityApiService.EntityValuesSend(token->AccessToken, drone.Values);
      co_await upload;
      drone.Uploading = false;
    } catch (const std::exception&) {
      drone.Uploading = false;
      MarkUnsent(id, drone);
      throw;
    }
  }
}

}  // namespace Corvendale::Backend
