/*
 * Creates the long-lived services and hands them to a container. Construction follows
 * dependencies, since signalling, the telemetry consumers and the uplink take references to
 * objects made before them, while registration is arranged for disposal in reverse. The telemetry
 * hub is the meeting point: sources are added to it and consumers are built on it. Configuration
 * and user data decide which authorization, discovery methods and partner source take part.
 */
#include "app/default_services.h"

#include <functional>
#include <memory>
#include <vector>

#include "audio/audio_service.h"
#include "backend/api_services.h"
#include "backend/auth/auth_service.h"
#include "backend/auth/crypto.h"
#include "backend/auth/editor_test_auth_service.h"
#include "backend/brumwick_telemetry_sender.h"
#include "core/settings/app_config.h"
#include "core/settings/data_folder.h"
#include "core/settings/deployment.h"
#include "core/settings/user_data.h"
#include "links/discovery/broadcast_discovery.h"
#include "links/editor_source.h"
#include "links/mavlink/mavlink_source.h"
#include "links/mqtt/kestrafeed_source.h"
#include "links/p2p/p2p_source.h"
#include "links/parrot/parrot_source.h"
#include "links/signalling/signal_service.h"
#include "links/tak/tak_source.h"
#include "services/event_bus.h"
#include "services/service_builder.h"
#include "telemetry/listeners/telemetry_listener.h"
#include "telemetry/providers/alarms_provider.h"
#include "telemetry/providers/mission_provider.h"
#include "telemetry/sources/udp_source.h"
#include "telemetry/sources/video_sync_source.h"
#include "telemetry/telemetry_service.h"
#include "video/pipeline/pipeline_coordinator.h"
#include "video/pipeline/status_reporter.h"
#include "video/routing/routing_service.h"

namespace Corvendale::App {

namespace {

using std::make_shared;
using std::shared_ptr;

const Logger kLog("Main");

shared_ptr<Backend::IAuthService> CreateAuthService(const std::string& backendHost) {
  using Backend::AuthService;
  using Backend::EditorTestAuthService;
  if (backendHost.empty()) {
    kLog.Info("No backend host is set. Running offline: the device is authorized locally and nothing is uploaded");
    // Despite its name, this class also serves ordinary runs without a backend. Both branches
    // return the interface, so the caller does not see which one it holds.
    return make_shared<EditorTestAuthService>(
        EditorTestAuthService::Settings{.authorizeFromStart = true, .offline = true});
  }
  return make_shared<AuthService>(AuthService::Settings{
      .host = backendHost, .crypto = Backend::CreateCrypto(DataFolder()), .storePath = DataFolder()});
}

// The services between their creation and their registration, which follow different orders.
class DefaultServices {
 public:
  // Authorization, hub and discovery, signalling, event bus, drone sources, partner source, listeners and providers,
  // video and audio, backend clients, uplink.
  DefaultServices(const AppConfig& config, const UserData& userData) : config(config) {
    auth = CreateAuthService(config.BackendApiURL());
    // Has to exist before CreateDiscovery and CreateDroneSources, which call AddSource through
    // this pointer, and before the consumers, which are given the hub by reference.
    hub = make_shared<Telemetry::TelemetryService>();
    CreateDiscovery();
    // Dereferences the delegate, so CreateDiscovery must have run. One setting yields two
    // neighbouring ports: 5000 would give 5000 and 5001.
    signalling = make_shared<Links::WebRTCSignalService>(*discovery, config.webRtcSignalLocalPort,
                                                         config.webRtcSignalLocalPort + 1);
    eventBus = make_shared<EventBusService>(userData.LogSetting.LogEvents);
    CreateDroneSources(userData);
    if (userData.KestrafeedSetting) CreatePartnerSource(*userData.KestrafeedSetting);
    CreateTelemetryConsumers();
    videoRouting = make_shared<Video::VideoRoutingService>();
    audio = make_shared<Audio::AudioService>();
    pipelines = make_shared<Video::GstreamerPipelineCoordinator>();
    videoStatus = make_shared<Video::VideoStatusReporter>();
    CreateBackendClients();
  }

  // Disposal runs backwards through this: configuration, authorization, discovery, signalling, hub, drone sources, log
  // client, listeners, providers, event bus, video routing, audio, pipelines, video status, entity client, uplink.
  void Register(ServiceBuilder& builder) const {
    // Registers a copy, because the member is only a reference to the caller's object and the
    // container may outlive that.
    builder.Add(make_shared<AppConfig>(config));
    builder.Add(auth);
    // The explicit argument registers the delegate under the interface, by which the start-up code
    // looks it up. The member auth already has its interface type and needs none.
    builder.Add<Links::IPeerDiscovery>(discovery);
    builder.Add(signalling);
    // Stands ahead of the sources, listeners, providers and uplink, so that reversed disposal
    // reaches the hub after them.
    builder.Add(hub);
    for (const auto& registerSource : droneSources) registerSource(builder);
    builder.Add(logApi);
    builder.Add<ITelemetryListener>(listener);
    builder.Add<ITelemetryListener2>(entityListener);
    builder.Add(alarms);
    builder.Add<Telemetry::IMissionProvider>(missions);
    builder.Add(eventBus);
    builder.Add(videoRouting);
    builder.Add(audio);
    builder.Add(pipelines);
    builder.Add(videoStatus);
    builder.Add(entityApi);
    // Last here and therefore disposed first, while the hub, authorization and entity client that
    // it was given by reference are still running.
    builder.Add(uplink);
  }

 private:
  // All matches whichever method is asked about, so both branches of CreateDiscovery then run. If
  // neither matches, the delegate still exists, without sources, and signalling can refer to it.
  bool Uses(PeerDiscoveryMethod method) const {
    return config.peerDiscoveryMethod == method || config.peerDiscoveryMethod == PeerDiscoveryMethod::All;
  }

  void CreateDiscovery() {
    discovery = make_shared<Links::PeerDiscoveryDelegate>();
    if (Uses(PeerDiscoveryMethod::P2PMdns)) {
      // This one object both finds peers and delivers telemetry, so the delegate and the hub must
      // share the same instance. The UDP branch uses two separate objects instead.
      const auto peerToPeer = make_shared<Links::P2PTelemetrySource>(Deployment::Current().p2pGroupSecret, "info");
      discovery->AddSource(peerToPeer);
      hub->AddSource(peerToPeer);
    }
    if (Uses(PeerDiscoveryMethod::UdpBroadcast)) {
      discovery->AddSource(make_shared<Links::UdpBroadcastPeerDiscoveryService>(
          config.groundServerHostname.value_or(""), config.peerDiscoveryServerPort,
          config.peerDiscoveryServerPort + 1));
      hub->AddSource(make_shared<Telemetry::TelemetrySourceUdp>(config.telemetryLocalPort));
    }
  }

  // The MAVLink and TAK sources receive nothing until their video launchers start them.
  void CreateDroneSources(const UserData& userData) {
    AddDroneSource(make_shared<Links::TelemetrySourceEditor>());
    AddDroneSource(make_shared<Telemetry::TelemetrySourceVideoSync>());
    AddDroneSource(make_shared<Links::TelemetrySourceParrot>(userData.ProxiedParrot));
    AddDroneSource(make_shared<Links::TelemetrySourceNordicDrones>());
    AddDroneSource(make_shared<Links::TelemetrySourceDroneLab>());
    AddDroneSource(make_shared<Links::TelemetrySourceDeltaQuad>());
    AddDroneSource(make_shared<Links::TelemetrySourceXBlade>());
    AddDroneSource(make_shared<Links::TelemetrySourceHerelink>());
    AddDroneSource(make_shared<Links::TelemetrySourceTak>());
  }

  template <class Source>
  void AddDroneSource(shared_ptr<Source> source) {
    hub->AddSource(source);
    // The vector's element type forgets what Source was, but the lambda keeps it, so Add later
    // sees the concrete type. Capturing the pointer by value keeps the source alive until then.
    // Pass a pointer to the concrete class: a pointer to a base would register the source under
    // that base.
    droneSources.push_back([source](ServiceBuilder& builder) { builder.Add(source); });
  }

  void CreatePartnerSource(const KestrafeedSetting& broker) {
    // Host, user name and password are dereferenced below, so if one is missing no partner source
    // is made and start-up goes on. The port is passed as it stands.
    if (!broker.MqttServerHost || !broker.MqttServerUsername || !broker.MqttServerPassword) return;
    hub->AddSource(make_shared<Links::TelemetrySourceKestrafeed>(
        *broker.MqttServerHost, broker.MqttServerPort, *broker.MqttServerUsername, *broker.MqttServerPassword));
  }

  // They see each envelope in this order.
  void CreateTelemetryConsumers() {
    listener = make_shared<Telemetry::TelemetryListener>(*hub);
    entityListener = make_shared<Telemetry::TelemetryListener2>(*hub);
    alarms = make_shared<Telemetry::AlarmsProvider>(*hub);
    missions = make_shared<Telemetry::MissionProvider>(*hub);
  }

  void CreateBackendClients() {
    const std::string address = Backend::BackendAddress(config.BackendApiURL());
    logApi = make_shared<Backend::LogApiService>(address);
    // An offline client is still created and registered, so looking it up works; only this line is
    // left out.
    if (!logApi->IsOffline()) kLog.Info("LogAPiService in: {}", address);
    entityApi = make_shared<Backend::EntityApiService>(address);
    uplink = make_shared<Backend::BrumwickTelemetrySender>(*hub, *auth, *entityApi);
  }

  // Valid only as long as the caller's object, which suffices because a DefaultServices lives for
  // a single statement. Do not keep one longer.
  const AppConfig& config;
  shared_ptr<Backend::IAuthService> auth;
  shared_ptr<Telemetry::TelemetryService> hub;
  shared_ptr<EventBusService> eventBus;
  shared_ptr<Video::VideoRoutingService> videoRouting;
  shared_ptr<Audio::AudioService> audio;
  shared_ptr<Video::GstreamerPipelineCoordinator> pipelines;
  shared_ptr<Video::VideoStatusReporter> videoStatus;
  shared_ptr<Links::PeerDiscoveryDelegate> discovery;
  shared_ptr<Links::WebRTCSignalService> signalling;
  std::vector<std::function<void(ServiceBuilder&)>> droneSources;  // each registers one under its own type
  shared_ptr<Telemetry::TelemetryListener> listener;
  shared_ptr<Telemetry::TelemetryListener2> entityListener;
  shared_ptr<Telemetry::AlarmsProvider> alarms;
  shared_ptr<Telemetry::MissionProvider> missions;
  shared_ptr<Backend::LogApiService> logApi;
  shared_ptr<Backend::EntityApiService> entityApi;
  shared_ptr<Backend::BrumwickTelemetrySender> uplink;
};

}  // namespace

// The constructor finishes before the first Add, so if a service throws while being created the
// builder has received nothing. The temporary then goes, and the registered services live on
// through the builder's shared pointers.
void AddDefaultServices(ServiceBuilder& builder, const AppConfig& config, const UserData& userData) {
  DefaultServices(config, userData).Register(builder);
}

}  // namespace Corvendale::App
