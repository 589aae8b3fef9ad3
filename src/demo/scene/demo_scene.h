#pragma once

#include "ui/scene/stage.h"
#include "video/display/player_video_source.h"

namespace Corvendale::Demo {

// The demo drone with its telemetry and clip, the debug drones, and the model of an emulated drone.
void BuildDemo(const Ui::Stage& stage, Video::PlayerVideoSource& clipSource);

}  // namespace Corvendale::Demo
