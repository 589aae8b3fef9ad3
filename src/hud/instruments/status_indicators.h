#pragma once

#include <optional>

#include "engine/animation/curve.h"
#include "engine/animation/tween.h"
#include "engine/render/renderers.h"
#include "engine/text/text.h"
#include "hud/instruments/sensed_height.h"
#include "services/events/panel_events.h"
#include "services/events/status_events.h"
#include "services/listeners.h"

namespace Corvendale::Hud {

// The opacity of a symbol whose value is not known.
inline constexpr float kUnknownAlpha = 0.25F;

// A symbol with a figure that fades in while the user looks at it.
class GazeInfoIndicator : public Engine::Component {
 public:
  Engine::Ref<Engine::Text> infoText;

  void SetGazeInfo(bool show);
  bool IsFading() const { return currentGazeInfoTweener.IsActive(); }
  // Sent when the figure is hidden at once rather than faded out: each time the indicator starts running.
  Signal<> OnFigureHidden;

 protected:
  void OnEnabled() override;

 private:
  Engine::Tween currentGazeInfoTweener;
};

// The symbol of one battery: a fill whose height and colour follow the level, or a dash.
class BatteryIndicator : public GazeInfoIndicator {
 public:
  BatteryLevelTarget target{};
  Engine::Ref<Engine::Object> batteryLevelScalable;
  Engine::Ref<Engine::Renderer> batteryLevelMesh;
  Engine::Ref<Engine::Renderer> batteryFrameMesh;
  Engine::Ref<Engine::Object> batteryDash;
  Engine::Curve BatteryColorsCurve;  // over the level: above 2 green, above 1 yellow, else red
  Engine::Color batteryGreen;
  Engine::Color batteryYellow;
  Engine::Color batteryRed;
  Engine::Color batteryFrameGray;
  Engine::Color batteryFrameDefault;

 private:
  void Start() override;
  void FollowOwnDrone(const DroneFeed& feed);
  void SetBatteryLevel(std::optional<float> level);

  std::optional<std::optional<float>> shown;  // the level last shown, or none while unknown
  Listeners listeners;
};

// Shows how many satellites the drone sees, and whether it uses RTK.
class GPSIndicatorManager : public GazeInfoIndicator {
 public:
  Engine::Ref<Engine::Object> LevelFull;
  Engine::Ref<Engine::Object> LevelMedium;
  Engine::Ref<Engine::Object> LevelLow;
  int LowThreshold = 8;  // each is the highest count of its band
  int MediumThreshold = 10;
  Engine::Ref<Engine::Renderer> unknownLevelSprite;
  Engine::Ref<Engine::Renderer> rtkIconSprite;
  Engine::Color rtkIconEnabledColor;
  Engine::Color rtkIconDisabledColor = Engine::kWhite.WithAlpha(kUnknownAlpha);

 private:
  void Start() override;
  void SetStateUnknown();
  void ShowCount(std::optional<int> count);

  Listeners listeners;
};

// Shows the drone's height and, while it is valid, the height by its downward sensor. Both are hidden until the drone
// reports them, and again once it is lost.
class HeightTextsUpdater : public Engine::Component {
 public:
  Engine::Ref<Engine::Text> heightTextField;
  Engine::Ref<Engine::Text> sensoredHeightTextField;
  Engine::Ref<Engine::Object> SensoredHeightIcon;

 private:
  void Start() override;
  void ShowSensedHeight();
  // Formats the height into the field, unless it is the one last written there.
  void Write(Engine::Text& field, std::optional<float>& written, float metres);

  std::string figure;
  std::optional<float> heightWritten;
  std::optional<float> sensedWritten;
  SensedHeight sensedHeight;
  Listeners listeners;
};

// Shows whether the drone has a home location. Once the drone is lost it shows neither, until the drone says again.
class HomeLocationIndicator : public Engine::Component {
 public:
  Engine::Ref<Engine::Object> IndicatorWhenDefined;
  Engine::Ref<Engine::Object> IndicatorNotDefined;

 private:
  void Start() override;
  void UpdateUI(std::optional<bool> isDefined) const;

  Listeners listeners;
};

// Shows one object while its target is well and another while it has failed. Either may be absent.
class IndicatorIcon : public Engine::Component {
 public:
  UIComponentStateTarget target{};
  Engine::Ref<Engine::Object> OkObject;
  Engine::Ref<Engine::Object> ErrorObject;

 private:
  void OnCreated() override;

  Listeners listeners;
};

}  // namespace Corvendale::Hud
