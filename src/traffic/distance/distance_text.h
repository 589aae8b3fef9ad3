#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/records/uuid.h"
#include "engine/text/text.h"
#include "services/listeners.h"
#include "ui/behaviours/hud_area.h"

namespace Corvendale::Traffic {

// The whole metres, then the tenths a size smaller: "7<size=80%>.0</size>".
std::string DistanceText(float metres);

// The label of the distance from home to a drone. With the per-entity markers it shows only its own drone's.
class DroneDistanceTextEventReceiver : public Engine::Component {
 public:
  Engine::Ref<Engine::Text> text;
  Engine::Ref<Engine::Object> body;  // shown while there is a distance; the text's own object if unset

  const Uuid& Id() const { return id; }
  void SetId(const Uuid& value);

 private:
  void Start() override;
  void Show(bool isVisible, float distance);

  Uuid id;
  Listeners listeners;
  std::string shown;  // kept, so that a new distance is written without an allocation
};

// Marks the pill of a drone's distance in the real surroundings. It stands where the drone is over the ground, so it
// does not move aside: a column of the HUD that it lies behind, as seen from the head, yields to it, as one does to a
// waypoint there, and the range arcs' labels keep clear of it, as do the markers' information and the other drones'
// panels, which see it as a sign (`Ui::KeptClearSign`) of its drone.
class WorldDistanceTag : public Engine::Component {
 public:
  // Every one that exists, shown or not; main thread only.
  static std::span<WorldDistanceTag* const> All();

  // As seen from the head, worked out once a frame for all that ask.
  std::optional<Ui::SeenRect> Seen();

 private:
  void OnCreated() override;
  void OnDestroyed() override;
  void Start() override;
  void LateUpdate() override;

  std::optional<Ui::SeenShape> shape;  // from the first look, once it is built
  std::vector<Engine::Ref<Ui::HudArea>> columns;
  std::optional<Ui::SeenRect> seen;
  std::optional<std::uint64_t> seenInFrame;
};

}  // namespace Corvendale::Traffic
