#include "backend/heartbeat_manager.h"

#include <fstream>

#include <sys/utsname.h>

#include "backend/api_services.h"
#include "backend/auth/auth_interfaces.h"
#include "core/logging/logger.h"
#include "core/records/telemetry_values.h"
#include "core/records/wire_conversions.h"
#include "core/settings/platform.h"
#include "core/settings/version.h"
#include "core/tools/md5_tool.h"
#include "proto/backend/data_log.pb.h"
#include "services/events/status_events.h"

namespace Corvendale::Backend {

namespace {

const Logger kLog("HeartbeatManager");

constexpr double kUserPollSeconds = 3;
constexpr double kHeartbeatSeconds = 60;

utsname SystemNames() {
  utsname names{};
  uname(&names);
  return names;
}

std::string DeviceUniqueIdentifier() {
  for (const char* file : {"/etc/machine-id", "/var/lib/dbus/machine-id"}) {
    if (std::string id; std::ifstream(file) >> id) return id;
  }
  return SystemNames().nodename;
}

std::string OperatingSystem() {
  const utsname names = SystemNames();
  return fmt::format("{} {} {}", names.sysname, names.release, names.machine);
}

// The platform that this build runs as.
Wire::Platform ReportedPlatform() {
  if (PlatformTools::BehavesAs(Platform::HoloLens)) return Wire::HOLOLENS;
  if (PlatformTools::BehavesAs(Platform::Quest)) return Wire::QUEST;
  return Wire::UNKNOWN_PLATFORM;
}

}  // namespace

void HeartbeatManager::Start() {
  kLog.Debug("Initializing...");
  if (Services::Get<LogApiService>().IsOffline()) return;
  entityId = Md5Tool::UuidFrom(DeviceUniqueIdentifier());
  listeners.OnEvent<DroneConnectionStateEvent>([this](const DroneConnectionStateEvent& link) {
    hasDroneConnection = link.State == ConnectionStates::Connected;
  });
  listeners.OnTelemetry<IsFlying>([this](const IsFlying& flying) { isFlying = flying.Value; });
  StartTask(StartSendingHeartbeat());
}

Task<> HeartbeatManager::StartSendingHeartbeat() {
  const IAuthService& authService = Services::Get<IAuthService>();
  for (bool hasUser = false; !hasUser;) {
    hasUser = authService.IsCurrentlyAuthorized();
    co_await Engine::WaitSeconds(kUserPollSeconds);
  }
  kLog.Debug("Starting to send heartbeat...");
  for (;;) {
    if (authService.CurrentAuthToken()) co_await SendHeartbeat(*authService.CurrentAuthToken());
    co_await Engine::WaitSeconds(kHeartbeatSeconds);
  }
}

Task<> HeartbeatManager::SendHeartbeat(AuthToken token) const {
  try {
    auto sending = Services::Get<LogApiService>().HeartbeatSend(token.AccessToken, MakeUsageHeartbeat(token.AccountId));
    co_await sending;
    kLog.Debug("Sent heartbeat");
  } catch (const RpcError&) {
    kLog.Warning(std::current_exception(), "Failed to send heartbeat");
  }
}

Wire::UsageHeartbeat HeartbeatManager::MakeUsageHeartbeat(const Guid& userId) const {
  using OpsUsage = Wire::UsageHeartbeat::OpsUsage;
  Wire::UsageHeartbeat heartbeat;
  FromTimestampMillis(*heartbeat.mutable_timestamp(), Clock::UnixMilliseconds());
  *heartbeat.mutable_user_id() = ToId(userId);
  *heartbeat.mutable_entity_id() = ToId(entityId);
  heartbeat.set_entity_type(Wire::HEADSET);
  heartbeat.set_platform(ReportedPlatform());
  heartbeat.set_interval(Wire::UsageHeartbeat::MINUTE);
  heartbeat.set_app_version(std::string(Version()));
  heartbeat.set_os_version(OperatingSystem());
  if (PlatformTools::CurrentAppType() == AppType::SimVR) {
    heartbeat.mutable_sim();
  } else {
    heartbeat.mutable_ops()->set_mode(hasDroneConnection && isFlying ? OpsUsage::FLYING : OpsUsage::GROUNDED);
  }
  return heartbeat;
}

}  // namespace Corvendale::Backend
