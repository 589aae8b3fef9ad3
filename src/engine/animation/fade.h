#pragma once

#include "engine/animation/tween.h"
#include "engine/render/render_node.h"

namespace Corvendale::Engine {

// Each starts from the value that its target has when the delay is over.
Tween Fade(Renderer& renderer, float alpha, Timing timing);
Tween Fade(AlphaGroup& group, float alpha, Timing timing);
Tween Tint(Renderer& renderer, Color color, Timing timing);

}  // namespace Corvendale::Engine
