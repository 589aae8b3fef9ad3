#pragma once

#include "engine/scene/object.h"

namespace Corvendale::Audio {

// Loads the package that gives every cue of audio/cues.h its sound.
void BuildAudioSetup(Engine::Object& parent);

}  // namespace Corvendale::Audio
