/*
 * Registers the app config before the interface is built on the stage, and plays a calibration by
 * sending the anchor position and then true north once two frames have run.
 */
#include "tests/ui/support/stage_test.h"

#include "core/settings/app_config.h"
#include "services/events/calibration_events.h"

namespace Corvendale::Testing {

StageTest::StageTest() : stage(Ui::BuildStage(scene.Root())) {
  services->Add(std::make_shared<AppConfig>());
  user.PlaceHead(kHead, 0, 0);
  Ui::BuildInterface(stage);
}

void StageTest::Calibrate(const Engine::Vec3& dronePosition, float trueNorthDeg) {
  // The start sequence resets both anchors.
  RunFrames(2);
  Services::Send(WorldAnchorPositionSetEvent(dronePosition));
  Services::Send(WorldAnchorOrientationSetEvent(trueNorthDeg));
}

}  // namespace Corvendale::Testing
