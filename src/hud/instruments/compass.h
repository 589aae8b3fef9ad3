#pragma once

#include <limits>
#include <optional>
#include <string>

#include "core/records/telemetry_enums.h"
#include "engine/text/text.h"
#include "services/listeners.h"

namespace Corvendale::Hud {

// The colour of a direction in which `count` aircraft have this, its highest, warning level. White without any.
Engine::Color WarningColor(AdsbWarningLevel level, int count);

// Keeps the compass ring on its object turned to true north, and the map with it, unless the map is set to north up.
// The ring lies in its parent's xz plane, which may lean.
class CompassRingManager : public Engine::Component {
 public:
  // The first two may be absent.
  Engine::Ref<Engine::Object> SkyMapCamera;
  Engine::Ref<Engine::Object> Map;
  Engine::Ref<Engine::Object> ScrollableMap;  // holds them while north is up

 private:
  void Start() override;
  void Update() override;
  void SetNorthUp(bool value);

  bool isNorthUp = true;
  Listeners listeners;
};

// Colours the renderer on its object, one segment of the ring, by the traffic in its direction as seen from the drone,
// whatever the small map is centred on: an aircraft near the drone is worth a look even while the map follows the
// pilot. It is white while the big map is shown, which takes the ring's place before the eyes.
class CompassRingWarningReceiver : public Engine::Component {
 public:
  explicit CompassRingWarningReceiver(AdsbRelativeDirection direction) : direction(direction) {}

 private:
  void Start() override;
  void Paint() const;

  AdsbRelativeDirection direction;
  bool isBigMapVisible = false;
  Engine::Color curColour;
  Listeners listeners;
};

// Shows a compass in every view mode but the normal one, and keeps its own object turned to true north meanwhile.
class SmallCompassRotator : public Engine::Component {
 public:
  Engine::Ref<Engine::Object> compass;  // may hold this object

 private:
  void OnCreated() override;
  void LateUpdate() override;

  Listeners listeners;
};

// Writes a heading in whole degrees.
class CompassHeadingTextUpdater : public Engine::Component {
 public:
  Engine::Ref<Engine::Text> HeadingText;

  // Writes the heading in whole degrees, unless that is what the text already says.
  void UpdateText(float headingDeg);
  // Leaves the text empty until the next heading.
  void Clear();

 private:
  std::optional<float> written;
  std::string figure;
};

// Keeps its object level and pointing where the drone's nose does, and has the heading written. While no heading is
// known, before the first and once the drone is lost, the text is empty and the pointer hidden, so that no old heading
// passes for the present one.
class DroneHeadingUpdater : public Engine::Component {
 public:
  Engine::Ref<CompassHeadingTextUpdater> textUpdater;
  Engine::Ref<Engine::Object> pointer;  // may be absent

  // The only source of the heading where each drone has an indicator of its own.
  void UpdateHeadingState(float degrees);

 private:
  void Start() override;
  void LateUpdate() override;
  void SetUnknown();

  float trueNorthDeg = 0;
  float headingDeg = 0;
  bool isKnown = false;
  // The world rotation for their sum, worked out again only when that changes.
  float levelTurnDeg = std::numeric_limits<float>::quiet_NaN();
  Engine::Quat levelTurn{};
  Listeners listeners;
};

// Turns a flat arrow to show another object's heading as the user sees it: up is straight away from them. A level
// arrow would be seen edge-on for most of a flight.
class HeadingDial : public Engine::Component {
 public:
  Engine::Ref<Engine::Object> shown;

 private:
  void BeforeRender() override;
};

// Shows the parts of the compass on the floor that calibration has settled.
class FloorCompassIndicator : public Engine::Component {
 public:
  Engine::Ref<Engine::Object> ring;
  Engine::Ref<Engine::Object> home;
  Engine::Ref<Engine::Object> text;
  Engine::Ref<Engine::Object> arrow;

 private:
  void Start() override;
  void Refresh() const;

  Listeners listeners;
};

}  // namespace Corvendale::Hud
