#pragma once

#include "engine/render/renderers.h"
#include "maps/map_surface.h"

namespace Corvendale::Maps {

// Shows where over the map the drone is: a line from its object, the ground point, up to the model, and one along
// the ground from home, which is cut at the rim. Nothing shows until there is a home.
class LineToGround : public Engine::Component {
 public:
  Engine::Ref<MapSurface> map;
  Engine::Ref<Engine::Object> drone;
  // These two stand at the ground point, and show while it is on the map.
  Engine::Ref<Engine::Object> groundRing;
  Engine::Ref<Engine::Object> textParent;
  Engine::Ref<Engine::LineRenderer> lineRendererVertical;
  Engine::Ref<Engine::LineRenderer> lineRendererHorizontal;

 private:
  void Start() override;
  void BeforeRender() override;
  virtual Engine::Vec3 HomePosition(const Location& home);

  Location homeLoc;
  KeptGeoPoint homePlace;
  Listeners listeners;
};

// Makes a line show this segment of world space, or nothing.
void ShowSegment(Engine::LineRenderer& line, const std::optional<Segment>& segment);

}  // namespace Corvendale::Maps
