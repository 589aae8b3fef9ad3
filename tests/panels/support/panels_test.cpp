#include "tests/panels/support/panels_test.h"

#include "engine/text/shown_texts.h"
#include "links/discovery/peer_discovery.h"
#include "panels/scene/panels_scene.h"
#include "services/events/calibration_events.h"
#include "telemetry/providers/mission_provider.h"
#include "telemetry/telemetry_service.h"

namespace Corvendale::Testing {

namespace {

class CountingDiscovery final : public Links::IPeerDiscovery {
 public:
  explicit CountingDiscovery(int& stops) : stops(stops) {}

  void Start() override {}
  void Stop() override { ++stops; }
  void Dispose() override {}

 private:
  int& stops;
};

}  // namespace

PanelsTest::PanelsTest() {
  const auto hub = std::make_shared<Telemetry::TelemetryService>();
  services->Add(hub);
  services->Add<Telemetry::IMissionProvider>(std::make_shared<Telemetry::MissionProvider>(*hub));
  services->Add<Links::IPeerDiscovery>(std::make_shared<CountingDiscovery>(discoveryStops));
}

void PanelsTest::Open(const Backend::EditorTestAuthService::Settings& login) {
  auth = std::make_shared<Backend::EditorTestAuthService>(login);
  services->Add<Backend::IAuthService>(auth);
  Panels::BuildPanels(stage);
  Panels::BuildViewModes(stage, drone, terrain);
  RunFor(1s);
}

void PanelsTest::Launch(std::string activity, bool isCalibrated) {
  UserDataFile::Update([&](UserData& settings) {
    settings.IsEulaAccepted = true;
    settings.AutoSelectActivity = activity;
  });
  Open();
  if (!isCalibrated) return;
  Services::Send(OriginLocationEvent(kOrigin));
  Services::Send(TrueNorthDegEvent(0));
}

void PanelsTest::AnnounceMission(const Uuid& id) {
  Services::Get<Telemetry::IMissionProvider>().SetCurrentMission({.MissionId = id});
}

bool PanelsTest::Shows(std::string_view part) {
  RunFrames();
  return std::ranges::any_of(Engine::ShownTexts(),
                             [part](const std::string& text) { return text.find(part) != std::string::npos; });
}

bool PanelsTest::IsOn(Panels::VisibilityTarget target) const {
  return events.Last<UIComponentVisibilityEvent>(target).IsVisible;
}

bool PanelsTest::IsLit(ButtonTarget target) const { return events.Last<ButtonToggleEvent>(target).IsToggled; }

}  // namespace Corvendale::Testing
