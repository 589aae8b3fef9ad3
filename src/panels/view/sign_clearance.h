#pragma once

#include <vector>

#include "engine/scene/component.h"
#include "hud/indicator/detachable_panel.h"
#include "ui/behaviours/hud_area.h"

namespace Corvendale::Panels {

// Moves its object, which travels before the eyes, aside by as little as keeps `held` clear of the signs in the world
// that lie behind it (`Ui::KeptClearSign`), and of the HUD's columns, as seen from the head: up, down or to either
// side, by no more than `reach`, and to the side it moved to before where the two ways are about as long. A button that
// does so hides a waypoint for no longer than it takes to step aside.
class SignClearance : public Engine::Component {
 public:
  Engine::Ref<Engine::Object> held;  // laid out, under this object
  float reach = 0.2F;                // as seen from the head, in units of the distance ahead: about 11°

 private:
  void Start() override;
  void LateUpdate() override;

  std::vector<Engine::Ref<Ui::HudArea>> areas;
  std::vector<Hud::ViewRect> taken;  // kept to spare an allocation each frame
  Engine::Vec2 target{};             // as seen from the head, as is `move`
  Engine::Vec2 move{};
  Engine::Vec3 moveVelocity{};
};

}  // namespace Corvendale::Panels
