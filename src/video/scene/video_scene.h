#pragma once

#include "engine/render/camera.h"
#include "engine/render/renderers.h"
#include "ui/scene/stage.h"
#include "video/display/player_video_source.h"

namespace Corvendale::Video {

inline constexpr int kLiveSourceId = 1;
inline constexpr int kClipSourceId = 2;
// Every display of the scene shows the same picture: the live video, or the clip during the demo.
inline constexpr int kMainReceiverId = 1;

// The main camera's passes that project onto these layers. They start inactive.
inline constexpr const char* kDarkProjectionPass = "FrustumProjectionDark";
inline constexpr const char* kVideoProjectionPass = "FrustumProjectionVideo";
inline constexpr Engine::LayerMask kProjectedLayers{Engine::Layers::Terrain, Engine::Layers::GeneratedTerrain,
                                                    Engine::Layers::Hazard};

// What other modules build on.
struct VideoScene {
  PlayerVideoSource& clipSource;
  Engine::Object& drone;      // stands where the drone is from the late update on; the projector trails it by a frame
  Engine::Camera& projector;  // stands and looks like the drone's camera
  // Two unit quads in their xy planes, scaled to fit: the same local point on both lies in the same direction from the
  // drone. The first is the large screen of the EFPV view, with a box collider; the second stands before the projector.
  Engine::Object& displayQuad;
  Engine::Object& frustumQuad;
};

// The feed, the two sources and their routing, the projector, and the screens of the EFPV and Sky views.
VideoScene BuildVideo(const Ui::Stage& stage);

// Adds a display, centred on `parent`: one unit high, and as wide as the video, or 16:9 while it says "No video".
Engine::Image& AddVideoDisplay(Engine::Object& parent);
// The same for the drone's panel. Its object is scaled by the size that the user has chosen, 1 at first.
Engine::Image& AddDroneVideo(Engine::Object& parent);
// Adds the buttons "Smaller video" and "Larger video" for that size to a row or column.
void AddVideoSizeButtons(Engine::Object& row);

}  // namespace Corvendale::Video
