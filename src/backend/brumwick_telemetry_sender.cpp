#include "backend/brumwick_telemetry_sender.h"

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

struct BrumwickTelemetrySender::MotionData {
  bool AlreadySent = true;    // false exactly while it is in `unsent`
  Wire::EntityValues Values;  // the next upload: the newest of each part of the pose
};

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
  std::unique_ptr<MotionData>& drone = latestMotion[ToUuid(values.id())];
  if (!drone) drone = std::make_unique<MotionData>();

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
  MarkUnsent(*drone);
}

void BrumwickTelemetrySender::MarkUnsent(MotionData& drone) {
  if (std::exchange(drone.AlreadySent, false)) unsent.push_back(&drone);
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
    MotionData& drone = *unsent.front();
    unsent.pop_front();
    drone.AlreadySent = true;
    try {
      auto upload = entityApiService.EntityValuesSend(token->AccessToken, drone.Values);
      co_await upload;
    } catch (const std::exception&) {
      MarkUnsent(drone);
      throw;
    }
  }
}

}  // namespace Corvendale::Backend
