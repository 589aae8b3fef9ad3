/*
 * Puts the traffic client on the stage's managers with the address and key of the current
 * deployment, and beside it a recorder and a replay that start switched off.
 */
#include <string>

#include "core/settings/data_folder.h"
#include "core/settings/deployment.h"
#include "traffic/client/safe_sky_connector.h"
#include "traffic/client/traffic_recording.h"
#include "traffic/scene/traffic_parts.h"

namespace Corvendale::Traffic {

void BuildTrafficClient(const Ui::Stage& stage) {
  const Deployment& deployment = Deployment::Current();
  auto& connector = stage.managers.AddChild("Traffic client").Add<SafeSkyConnector>();
  // A copy, since the deployment is const: "a//" becomes "a", and an address of slashes alone ends
  // empty, where the loop stops.
  std::string url = deployment.trafficUrl;
  while (url.ends_with('/')) url.pop_back();
  connector.apiUrl = url;
  connector.apiKey = deployment.trafficKey;

  // Development aids, which a developer switches on here.
  auto& recorder = stage.managers.AddChild("Traffic recorder");
  recorder.SetActive(false);
  recorder.Add<SafeSkyRecorder>().filePath = DataFolder() / "TrafficRecording.jsonl";
  auto& replay = stage.managers.AddChild("Traffic replay");
  replay.SetActive(false);
  replay.Add<SafeSkyPlaybacker>().trafficRecording = "traffic/recording.jsonl";
}

}  // namespace Corvendale::Traffic
