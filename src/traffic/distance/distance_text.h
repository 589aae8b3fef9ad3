#pragma once

#include <string>

#include "core/records/uuid.h"
#include "engine/text/text.h"
#include "services/listeners.h"

namespace Corvendale::Traffic {

// The whole metres, then the tenths a size smaller: "7<size=80%>.0</size>".
std::string DistanceText(float metres);

// The label of the distance from home to a drone. With the per-entity markers it shows only its own drone's.
class DroneDistanceTextEventReceiver : public Engine::Component {
 public:
  Engine::Ref<Engine::Text> text;
  Engine::Ref<Engine::Object> body;  // shown while there is a distance; the text's own object if unset

  const Uuid& Id() const { return id; }
  void SetId(const Uuid& value) { id = value; }

 private:
  void Start() override;
  void Show(bool isVisible, float distance);

  Uuid id;
  Listeners listeners;
  std::string shown;  // kept, so that a new distance is written without an allocation
};

}  // namespace Corvendale::Traffic
