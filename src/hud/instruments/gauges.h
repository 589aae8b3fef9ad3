#pragma once

#include "engine/render/renderers.h"
#include "engine/text/text.h"
#include "services/listeners.h"

namespace Corvendale::Hud {

// A vertical scale with a mark for every metre, which scrolls smoothly with the drone's altitude.
class AltitudeLadder : public Engine::Component {
 public:
  // A whole metre's mark stands this far above where the middle of the picture shows that altitude.
  static constexpr float kMarkOffsetMetres = 0.5F;

  Engine::Ref<Engine::Image> ladderRenderer;
  Engine::Ref<Engine::Object> pointer;  // may be absent
  float LadderRange = 15;               // metres from bottom to top

 private:
  void Start() override;
  void LateUpdate() override;
  // While no height is known, before the first and once the drone is lost, the marks and the pointer are hidden, so
  // that the scale does not stand at an old height as if it were the present one.
  void Show(bool isKnown);

  bool isKnown = false;
  float droneAltitude = 0;
  float smoothedAltitude = 0;
  float smoothVelocity = 0;
  Listeners listeners;
};

// The drone's charge as a bar, with what it needs to fly home and to land, and the flight time that is left.
class BatteryIndicatorBar : public Engine::Component {
 public:
  // Of one size, and filled from the bottom.
  Engine::Ref<Engine::Image> barFillMaskingImage;
  Engine::Ref<Engine::Image> percentageToGoHomeImage;
  Engine::Ref<Engine::Image> percentageToLandImage;
  Engine::Ref<Engine::Image> emptyImage;  // from the top: dims the needs where they exceed the charge
  // Beside the images: they ride up and down them.
  Engine::Ref<Engine::Object> goHomeCircleTransform;
  Engine::Ref<Engine::Text> remainingFlightTimeText;

 private:
  struct State {
    float batteryLevel = 0;
    int percentToGoHome = 0;
    int percentToLand = 0;
    int remainingSeconds = 0;
    bool isGoingHome = false;
  };

  void Start() override;
  template <class Record>
  void Follow(decltype(Record::Value)& value);
  void Refresh() const;
  void PlaceAt(Engine::Object& rider, float level) const;

  State state;
  Listeners listeners;
};

}  // namespace Corvendale::Hud
