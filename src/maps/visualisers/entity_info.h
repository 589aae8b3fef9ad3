#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/geo/location.h"
#include "core/records/uuid.h"
#include "engine/input/interactable.h"
#include "engine/text/text.h"
#include "services/listeners.h"

namespace Corvendale::Maps {

// The panel beside a visualiser: a drone's position and height, and its distance and direction from the focused or
// else the latest pilot. The height reads "-" until the drone reports one, and again from the moment the drone is lost
// until it reports a new one, so that no old height passes for the present one. It shows while the entity is on the map
// and both its own switch and that for all panels are on. The own switch follows the map panel, and a second's gaze
// flips it.
class EntityInfoManager : public Engine::Component {
 public:
  Engine::Ref<Engine::Object> panel;
  Engine::Ref<Engine::Object> animationRing;  // shrinks while a gaze lasts
  Engine::Ref<Engine::Text> text;

  // The two ids differ for a mission, whose panel tells of the drone that flies it.
  void Initialise(const Uuid& entityId, const Uuid& ofDrone);
  void SetIsOnMap(bool value);

  // Looking at `target` works the switch, and pinching it gives the drone the focus.
  void Attach(Engine::Interactable& target);
  void OnGazeStarted();
  void OnGazeEnded();
  void SendFocus() const;

 private:
  // All that the text is made from.
  struct Values {
    Location drone;
    std::optional<float> altitude;
    Location pilot;
    bool operator==(const Values&) const = default;
  };

  // Asks rather than listens: a hidden panel then costs nothing, and no panel hears every pilot's reports.
  void LateUpdate() override { UpdateText(); }
  void UpdateText();
  void UpdateVisibility();
  Values CurrentValues() const;
  void CompileText(const Values& values);
  Task<> TouchAnimation();

  Uuid id;
  Uuid droneId;
  bool isActive = false;
  bool isInfoVisible = false;
  bool isOnMap = false;
  bool isLost = false;
  // The time of the height held when the drone was lost, which it no longer tells of once the drone is back.
  std::uint64_t heightWhenLost = 0;
  std::optional<Values> shown;
  std::string builder;
  Engine::Vec3 defaultRingScale = Engine::kOne;
  Engine::Routine dwell{*this};
  Listeners listeners;
};

}  // namespace Corvendale::Maps
