#include "app/default_services.h"

#include <memory>

#include "core/settings/app_config.h"
#include "core/settings/user_data.h"
#include "services/event_bus.h"
#include "services/service_builder.h"
#include "telemetry/listeners/telemetry_listener.h"
#include "telemetry/providers/alarms_provider.h"
#include "telemetry/providers/mission_provider.h"
#include "telemetry/sources/udp_source.h"
#include "telemetry/sources/video_sync_source.h"
#include "telemetry/telemetry_service.h"

namespace Corvendale::App {

namespace {

using std::make_shared;
using std::shared_ptr;

// The services between their creation and their registration, which follow different orders.
class DefaultServices {
 public:
  // Authorization, hub and discovery, signalling, event bus, drone sources, partner source, listeners and providers,
  // video and audio, backend clients, uplink.
  DefaultServices(const AppConfig& config, const UserData& userData) : config(config) {
    hub = make_shared<Telemetry::TelemetryService>();
    CreateDiscovery();
    eventBus = make_shared<EventBusService>(userData.LogSetting.LogEvents);
    demoReplay = make_shared<Telemetry::TelemetrySourceVideoSync>();
    hub->AddSource(demoReplay);
    CreateTelemetryConsumers();
  }

  // Disposal runs backwards through this: configuration, authorization, discovery, signalling, hub, drone sources, log
  // client, listeners, providers, event bus, video routing, audio, pipelines, video status, entity client, uplink.
  void Register(ServiceBuilder& builder) const {
    builder.Add(make_shared<AppConfig>(config));
    builder.Add(hub);
    builder.Add(demoReplay);
    builder.Add<ITelemetryListener>(listener);
    builder.Add<ITelemetryListener2>(entityListener);
    builder.Add(alarms);
    builder.Add<Telemetry::IMissionProvider>(missions);
    builder.Add(eventBus);
  }

 private:
  bool Uses(PeerDiscoveryMethod method) const {
    return config.peerDiscoveryMethod == method || config.peerDiscoveryMethod == PeerDiscoveryMethod::All;
  }

  void CreateDiscovery() {
    if (Uses(PeerDiscoveryMethod::UdpBroadcast)) {
      hub->AddSource(make_shared<Telemetry::TelemetrySourceUdp>(config.telemetryLocalPort));
    }
  }

  // They see each envelope in this order.
  void CreateTelemetryConsumers() {
    listener = make_shared<Telemetry::TelemetryListener>(*hub);
    entityListener = make_shared<Telemetry::TelemetryListener2>(*hub);
    alarms = make_shared<Telemetry::AlarmsProvider>(*hub);
    missions = make_shared<Telemetry::MissionProvider>(*hub);
  }

  const AppConfig& config;
  shared_ptr<Telemetry::TelemetryService> hub;
  shared_ptr<EventBusService> eventBus;
  shared_ptr<Telemetry::TelemetrySourceVideoSync> demoReplay;
  shared_ptr<Telemetry::TelemetryListener> listener;
  shared_ptr<Telemetry::TelemetryListener2> entityListener;
  shared_ptr<Telemetry::AlarmsProvider> alarms;
  shared_ptr<Telemetry::MissionProvider> missions;
};

}  // namespace

void AddDefaultServices(ServiceBuilder& builder, const AppConfig& config, const UserData& userData) {
  DefaultServices(config, userData).Register(builder);
}

}  // namespace Corvendale::App
