#pragma once

#include "engine/text/text.h"
#include "hud/indicator/drone_feed.h"
#include "services/listeners.h"

namespace Corvendale::Hud {

// Shows the drone's latitude and longitude on two lines, while they are known and the user has asked for them.
class DroneLatLongDisplay : public Engine::Component {
 public:
  Engine::Ref<Engine::Text> displayTextField;  // on an object below this one

 private:
  void OnEnabled() override;
  void OnDisabled() override { updates.Stop(); }
  void Start() override;
  Task<> UpdateRoutine();

  Engine::Routine updates{*this};
  DroneValues values{*this};
  Listeners listeners;
  std::string shown;  // kept, so that a new place is written without an allocation
};

// Lists the drone's identity, heading, place and heights as plain figures. From the moment the drone is lost, its
// heading and heights read "-" until it tells each again, so that no old figure passes for the present one; its last
// place stays, as on the maps.
class DroneTelemetryPanel : public Engine::Component {
 public:
  Engine::Ref<Engine::Text> TMPanel;

 private:
  void OnCreated() override;
  void Update() override;

  bool isStale = true;
  bool isHeadingLost = false;
  bool isHeightLost = false;
  bool isSensedHeightLost = false;
  Listeners listeners;
};

}  // namespace Corvendale::Hud
