#pragma once

#include <array>
#include <map>
#include <optional>
#include <span>

#include "engine/render/renderers.h"
#include "hud/indicator/drone_indicator.h"
#include "hud/instruments/sensed_height.h"
#include "ui/behaviours/hud_area.h"

namespace Corvendale::Hud {

// A line with a dark rim, which stands out against sky and ground alike, and shows through whatever is before it. One
// renderer draws both.
class RimmedLine : public Engine::Component {
 public:
  static RimmedLine& Create(Engine::Object& parent, std::string name, Engine::Color color);

  // In its object's space.
  void SetPoints(std::span<const Engine::Vec3> points);
  void SetEnds(const Engine::Vec3& from, const Engine::Vec3& to) { SetPoints(std::array{from, to}); }
  // In metres, whatever the object's scale.
  void SetWidth(float width);

  const Engine::LineRenderer& Core() const { return *core; }

 private:
  Engine::Ref<Engine::LineRenderer> core;
};

// Two arcs left and right of the drone, and four sight lines, all with rims and drawn by one renderer. They shrink in
// the view as the drone flies off.
class DroneIndicatorBrackets : public DroneIndicatorElement {
 public:
  DroneIndicatorBrackets();

  Engine::Color color;

  // The arcs' radius in metres.
  float CurrentBracketSize() const { return bracketSize; }
  // How far above their middle the lines reach, rims and all, in metres.
  float CurrentTopReach() const { return topReach; }

  // Every one that exists, shown or not; main thread only.
  static std::span<DroneIndicatorBrackets* const> All();
  // Adds what each of its lines covers as seen from the head, each arc and each sight line by the rectangle around it
  // and half its width, rim and all, to every side; nothing while they are hidden or reach behind the eye.
  void SeeLines(const Engine::Object& head, std::vector<Ui::SeenRect>& seen) const;

 private:
  void OnCreated() override;
  void OnDestroyed() override;
  void OnInitialize() override;
  void OnUpdateElement() override;

  ScaleAtDistanceAlgorithm_ThreePartCustomScale scaleAtDistance;
  float bracketSize = 0;
  float topReach = 0;
  Engine::Ref<Engine::ViewBound> bound;     // around all the lines
  Engine::Ref<Engine::LineRenderer> lines;  // the arcs' and the sight lines', each a strip
};

// Keeps a backdrop, one unit across on its object, as large as the brackets and just behind the drone and its model.
class DroneIndicatorBackgroundBlocker : public DroneIndicatorElement {
 private:
  void OnInitialize() override;
  void OnUpdateElement() override;

  std::map<int, Engine::Vec3> droneModelPositions;
};

// A line from the brackets down to the ground that the drone's sensor sees, with a foot.
class DroneIndicatorSensoredHeightVisualizer : public DroneIndicatorElement {
 public:
  // Where the line stands in the world while it is shown: its top, and either end of its foot.
  struct Span {
    Engine::Vec3 top;
    Engine::Vec3 footLeft;
    Engine::Vec3 footRight;
  };

  // Where the line starts, as the user sees it: in bracket sizes, plus an offset in indicator scales.
  Engine::Vec3 bracketAnchor{};
  Engine::Vec3 bracketAnchorOffset{};
  Engine::Color color;

  const std::optional<Span>& Shown() const { return shown; }

 private:
  void OnInitialize() override;
  void OnUpdateElement() override;
  void SetVisibility(bool visible);

  SensedHeight sensedHeight;
  Engine::Ref<RimmedLine> verticalLine;
  Engine::Ref<RimmedLine> horizontalLine;
  std::optional<Span> shown;
};

}  // namespace Corvendale::Hud
