#pragma once

#include <vector>

#include "engine/text/text.h"
#include "hud/feed/messages.h"
#include "ui/scene/stage.h"

namespace Corvendale::Hud {

// The feed's managers, and its gravest lines at the top left of the view.
void BuildFeed(const Ui::Stage& stage);

// By FeedSprite.
std::vector<Engine::TextSprite> FeedSprites();

}  // namespace Corvendale::Hud
