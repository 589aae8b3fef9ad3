#pragma once

#include <array>
#include <optional>

#include "engine/input/input_state.h"
#include "engine/physics/collider.h"
#include "engine/widgets/controls.h"

namespace Corvendale::Panels {

// Clicks a button when an index tip or a palm dwells near it, once for each approach. Lengths are in metres.
class ButtonProximityTrigger final : public Engine::Component {
 public:
  // Both are those on its own object, unless set.
  Engine::Ref<Engine::Button> interactable;
  Engine::Ref<Engine::Collider> activationCollider;
  float activationRadius = 0.025F;
  float dwellTimeSeconds = 0.01F;
  float rearmRadiusMultiplier = 1.5F;
  float rearmTimeSeconds = 0.2F;
  bool useLeftHand = true;
  bool useRightHand = true;

 private:
  // Where a hand was in the last frame. In the play space, which a view mode may carry through the scene.
  struct HandTrail {
    std::optional<Engine::Vec3> indexTip;
    std::optional<Engine::Vec3> palm;
  };

  struct Approach {
    std::array<HandTrail, Engine::kBothHands.size()> trails;
    float dwellTimer = 0;
    float outsideTimer = 0;
    bool isHandInside = false;
    bool hasTriggered = false;
  };

  void OnCreated() override;
  void OnEnabled() override { approach = {}; }
  void LateUpdate() override;
  // The nearest that the hand or joint has come since the last frame.
  float TrackHand(Engine::Handedness hand);
  float TrackJoint(const Engine::Vec3& position, std::optional<Engine::Vec3>& last) const;
  void Dwell();

  Approach approach;
};

}  // namespace Corvendale::Panels
