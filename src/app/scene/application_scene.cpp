#include "app/scene/application_scene.h"

#include "app/lifecycle.h"
#include "app/main_component.h"
#include "audio/scene/audio_scene.h"
#include "backend/heartbeat_manager.h"
#include "demo/scene/demo_scene.h"
#include "engine/scene/scene.h"
#include "hud/scene/compass_scene.h"
#include "hud/scene/hud_scene.h"
#include "maps/scene/maps_scene.h"
#include "panels/scene/panels_scene.h"
#include "panels/scene/pointing_scene.h"
#include "traffic/scene/traffic_scene.h"
#include "ui/scene/stage.h"
#include "video/scene/video_scene.h"

namespace Corvendale::App {

namespace {

// The table of contents: one line for each module's content.
void BuildContent(Engine::Object& root) {
  Audio::BuildAudioSetup(root);
  root.AddChild("Heartbeat").Add<HeartbeatLogger>();
  root.AddChild("Usage heartbeat").Add<Backend::HeartbeatManager>();

  const Ui::Stage stage = Ui::BuildStage(root);
  Ui::BuildInterface(stage);
  const Video::VideoScene video = Video::BuildVideo(stage);
  Hud::BuildHud(stage);
  const Maps::AllMaps maps = Maps::BuildMaps(stage);
  Hud::BuildCompassRing(maps.smallMapPivot, Maps::MapPlaces::kRimRadius);
  Traffic::BuildTraffic(stage, maps);
  Panels::BuildPanels(stage);
  Panels::BuildViewModes(stage, video.drone, maps.globe.worldTerrain);
  Panels::BuildPointing(stage, video);
  Demo::BuildDemo(stage, video.clipSource);
}

}  // namespace

void BuildScene(const AppConfig& config) {
  Engine::Scene& scene = Engine::Scene::Current();
  Main::Create(config);
  scene.Build([&scene] { BuildContent(scene.Root()); });
}

}  // namespace Corvendale::App
