#pragma once

#include "ui/scene/stage.h"
#include "video/scene/video_scene.h"

namespace Corvendale::Demo {

// The demo drone with its telemetry and clip, the debug drones, and the model of an emulated drone.
void BuildDemo(const Ui::Stage& stage, const Video::VideoScene& video);

}  // namespace Corvendale::Demo
