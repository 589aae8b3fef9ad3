#pragma once

#include "engine/render/camera.h"
#include "maps/map_surface.h"

namespace Corvendale::Maps {

// Repeats the small map at the edge of the view while the user looks up and the belt is out of sight.
class SkyMap : public Engine::Component {
 public:
  Engine::Ref<MapSurface> map;
  Engine::Ref<Engine::Camera> camera;   // disabled, and facing the small map
  Engine::Ref<Engine::Object> picture;  // shows the camera's target

 private:
  void Start() override;
  void LateUpdate() override;

  bool isSwitchedOn = false;
  double nextPictureAt = 0;
  Listeners listeners;
};

}  // namespace Corvendale::Maps
