#pragma once

#include "ui/scene/stage.h"
#include "video/scene/video_scene.h"

namespace Corvendale::Panels {

// Marking a place by a pinch, the interceptor that engages it, and the source of the emulated drone's position.
void BuildPointing(const Ui::Stage& stage, const Video::VideoScene& video);

}  // namespace Corvendale::Panels
