/*
 * Assembles the telemetry hub, its sources and listeners, the mission provider, peer discovery,
 * video routing and settings into the services of a test, then builds the interface and a clip
 * player on a stage. Data that reaches the hub is counted and missions are collected, for tests to
 * compare. The services are registered before the interface is built, and the demo itself is added
 * only when a test asks for it.
 */
#include "tests/demo/support/demo_test.h"

#include "core/records/telemetry_values.h"
#include "core/settings/app_config.h"
#include "demo/scene/demo_scene.h"
#include "links/editor_source.h"
#include "mapkit/demo_area.h"
#include "services/events/calibration_events.h"
#include "services/events/status_events.h"
#include "telemetry/listeners/telemetry_listener.h"
#include "telemetry/providers/mission_provider.h"
#include "telemetry/sources/video_sync_source.h"
#include "telemetry/telemetry_service.h"
#include "video/routing/routing_service.h"
#include "video/scene/video_scene.h"

namespace Corvendale::Testing {

using std::make_shared;

DemoTest::DemoTest() : ServicesTest(TelemetryListeners::Own), stage(Ui::BuildStage(scene.Root())) {
  const auto hub = make_shared<Telemetry::TelemetryService>();
  // The parameter is generic so that the services receive each source under its concrete type,
  // while the hub takes the same object as a source of data.
  const auto addSource = [&](const auto& source) {
    hub->AddSource(source);
    services->Add(source);
  };
  services->Add(hub);
  addSource(make_shared<Links::TelemetrySourceEditor>());
  addSource(make_shared<Telemetry::TelemetrySourceVideoSync>());
  services->Add<ITelemetryListener>(make_shared<Telemetry::TelemetryListener>(*hub));
  services->Add<ITelemetryListener2>(make_shared<Telemetry::TelemetryListener2>(*hub));
  const auto provider = make_shared<Telemetry::MissionProvider>(*hub);
  services->Add<Telemetry::IMissionProvider>(provider);
  services->Add<Links::IPeerDiscovery>(make_shared<Links::PeerDiscoveryDelegate>());
  services->Add(make_shared<Video::VideoRoutingService>());
  services->Add(make_shared<AppConfig>());
  // Both callbacks write to members through this. The subscriptions are declared last in the class
  // and so destroyed first, before the counter and the list they fill.
  subscriptions += hub->OnData.Subscribe([this](const DataEnvelope&) { ++envelopeCount; });
  subscriptions += provider->OnMission([this](const Mission& mission) { missions.push_back(mission); });

  user.PlaceHead({0, 1.7F, 0}, 0, 0);
  Ui::BuildInterface(stage);
  clip = AddObject("Clip").Add<Video::PlayerVideoSource>(Video::kClipSourceId);
  Services::Send(FloorLevelEvent(0));
}

void DemoTest::BuildDemo() { Demo::BuildDemo(stage, *clip); }

Engine::Vec3 DemoTest::ReportedPlace() {
  const Location takeOff(MapKit::DemoArea::kLatitude, MapKit::DemoArea::kLongitude);
  // The height is not taken from the location but from its own telemetry value. A drone 10 m east,
  // 5 m north and 20 m up gives (10, 20, 5).
  const auto place = Services::CurrentTelemetryValue<DroneLocation>().Value.ToLocationCartesian(takeOff.ToMercator());
  return {place.Easting, Services::CurrentTelemetryValue<AltitudeAgl>().Value, place.Northing};
}

std::size_t DemoTest::CountMessages(std::string_view message) const {
  // Only whole messages count, over all the status events recorded so far.
  return std::ranges::count(events.All<StatusMessageEvent>(), message, &StatusMessageEvent::Message);
}

}  // namespace Corvendale::Testing
