#pragma once

#include <string>
#include <vector>

#include "audio/audio_event.h"
#include "engine/render/render_node.h"

namespace Corvendale::Demo {

enum class RotationDirection { Clockwise, Counterclockwise };

// Names the moving parts, lights and sounds of the drone model on whose object it sits.
class DroneModelInfo : public Engine::Component {
 public:
  struct Rotor {
    Engine::Ref<Engine::Object> rotorTransform;
    RotationDirection rotationDirection = RotationDirection::Clockwise;
  };
  struct LightSettings {
    std::string lightColorPropertyName = "_EmissionColor";
    std::vector<Engine::Ref<Engine::Renderer>> lights;
  };
  struct AudioSettings {
    Audio::AudioEvent rotorsStartedEvent;
    Audio::AudioEvent rotorsStoppedEvent;
  };

  Engine::Ref<Engine::Object> positionTransform;  // stands for the drone's position; its z points at the nose
  Engine::Ref<Engine::Object> rotationTransform;  // takes the drone's attitude
  std::vector<Rotor> rotors;
  LightSettings lightSettings;
  AudioSettings audioSettings;
};

}  // namespace Corvendale::Demo
