#pragma once

#include <limits>

#include "engine/input/input_state.h"
#include "engine/scene/object.h"
#include "services/events/calibration_events.h"
#include "services/listeners.h"

namespace Corvendale::Ui {

// Publishes the floor's level while the drone is being placed.
class FloorManager : public Engine::Component {
 public:
  Engine::Ref<Engine::Object> floorFinder;  // its height is the floor's while it is active
  Engine::Ref<Engine::Object> editorFloor;  // optional: a stand-in for test scenes

 private:
  void Start() override;
  void SetScanning(bool scanning);
  Task<> SendFloorLevel();

  float lastSentFloorLevel = std::numeric_limits<float>::lowest();
  Listeners listeners;
  Engine::Routine floorLevelSender{*this};
};

// Keeps a cursor where a hand's ray meets the level plane through its own object. The cursor is inactive while the
// ray misses. It follows the hand that pinched last, or else the other.
class FloorCursor : public Engine::Component {
 public:
  Engine::Ref<Engine::Object> cursor;
  float reach = 50;  // metres

 private:
  void OnCreated() override;
  void OnEnabled() override { Update(); }
  void Update() override;

  Engine::Handedness hand = Engine::Handedness::Right;
  Subscription pinches;
};

// What is known of the surroundings. No display here scans them, so that is the floor under the user.
class SpatialMeshObserver : public Engine::Component {
 public:
  Engine::Ref<Engine::Object> mesh;
  SpatialMeshDisplayOption displayOption = SpatialMeshDisplayOption::None;

  void Resume() { hasObservations = true; }
  void ClearObservations() { hasObservations = false; }

 private:
  void Update() override;

  bool hasObservations = false;
};

// Switches the observer and its display on request.
class SpatialMeshObserverHandler : public Engine::Component {
 public:
  Engine::Ref<Engine::Object> spatialAwareness;  // the observer is, or will be, on or below it

 private:
  void Start() override;
  Task<> FindObserver();
  Task<> ResumeLater();
  void Apply(const SpatialMeshEvent& request);

  Engine::Ref<SpatialMeshObserver> meshObserver;
  Listeners listeners;
  Engine::Routine delayedResume{*this};
};

}  // namespace Corvendale::Ui
