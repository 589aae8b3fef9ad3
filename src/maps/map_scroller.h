#pragma once

#include <optional>

#include "engine/input/interactable.h"
#include "engine/widgets/controls.h"
#include "maps/map_surface.h"

namespace Corvendale::Maps {

// Lets the user drag a map, which glides on when let go. Where it comes to rest is the new centre. Disabling the
// scroller ends a scroll there and then.
class MapScroller : public Engine::Component {
 public:
  Engine::Ref<MapSurface> map;

  // Makes this a surface to drag the map by.
  void Attach(Engine::Interactable& handle);

 private:
  void Start() override;
  void OnDisabled() override;

  void OnPointerDown(const Engine::Pointer& pointer);
  void OnPointerDragged(const Engine::Pointer& pointer);
  void OnPointerUp(const Engine::Pointer& pointer);
  void LetGo();
  Task<> Move();
  // False once the map is at rest.
  bool Step();
  void Stop();
  void ApplyOffset();

  Engine::Routine movement{*this};
  std::optional<Engine::Handedness> draggingHand;
  // All in the map's frame.
  Engine::Vec3 velocity{};
  Engine::Vec3 pointerOnDown{};
  Engine::Vec3 mapOnDown{};
  Engine::Vec3 target{};
  Engine::Ref<Engine::Object> pointerLocationAudioReference;
  Listeners listeners;
};

// Enables a scroller if neither the lock nor a closed map panel forbids scrolling.
void EnableIfAllowed(MapScroller& scroller);

// The button that locks scrolling.
class MapScrollerLockManager : public Engine::Component {
 public:
  Engine::Ref<Engine::Button> button;

  void ToggleScrollerLock();

 private:
  bool isLocked = false;
};

// Makes the scroller on its object obey the lock.
class MapScrollerLockReceiver : public Engine::Component {
 private:
  void Start() override;

  Listeners listeners;
};

// A virtual joystick, which reports ten times a second while it is held.
class MapScrollingControllerManager : public Engine::Component {
 public:
  Engine::Ref<Engine::Object> ZeroPoint;
  int smoothFactor = 10;

  void OnManipulationStarted() { reporting.Start(Report(std::nullopt)); }
  void OnManipulationEnded();
  void PressUp() { Press(step.x, -kForwardStep); }
  void PressDown() { Press(step.x, kForwardStep); }
  void PressRight() { Press(-kSideStep, step.z); }
  void PressLeft() { Press(kSideStep, step.z); }
  void PressEnd() { reporting.Stop(); }

 private:
  static constexpr float kForwardStep = 1;
  static constexpr float kSideStep = 0.3F;

  void Press(float x, float z);
  // Without a fixed velocity, the stick's own deflection counts.
  Task<> Report(std::optional<Engine::Vec3> fixedVelocity);
  MapControllerEvent ReadStick();

  Engine::Vec3 step{};  // in the joystick's axes
  Engine::Routine reporting{*this};
};

}  // namespace Corvendale::Maps
