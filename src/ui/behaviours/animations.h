#pragma once

#include "engine/animation/curve.h"
#include "engine/animation/easing.h"
#include "engine/render/render_node.h"

namespace Corvendale::Ui {

// Moves its object along a curve over 0..1, once, from where it stands at its start.
class CurveMover : public Engine::Component {
 public:
  Engine::Vec3 EndPosition{};  // local
  Engine::Curve MovingCurve;
  float MovingTime = 0;  // seconds
  bool IsFinished = false;

 private:
  void Start() override { startingPos = Owner().LocalPosition(); }
  void Update() override;

  Engine::Vec3 startingPos{};
  float elapsed = 0;
};

// Scales its object along a curve over 0..1, each time it is enabled.
class CurveScaler : public Engine::Component {
 public:
  Engine::Vec3 StartScale = Engine::kZero;
  Engine::Vec3 EndScale = Engine::kOne;
  Engine::Curve ScalingCurve;
  float ScalingTime = 0;  // seconds
  bool IsFinished = false;

 private:
  void OnEnabled() override;
  void Start() override { OnEnabled(); }
  void Update() override;

  float elapsed = 0;
};

// Blends between two colours along a curve, from when it is enabled. The curve's wrap decides whether it repeats.
class ColorPulser : public Engine::Component {
 public:
  Engine::Ref<Engine::Renderer> TargetRenderer;
  Engine::Color StartColor;
  Engine::Color EndColor;
  Engine::Curve PulseCurve;

 private:
  void OnEnabled() override;
  void Update() override;
  virtual Engine::Color& Driven() const = 0;

  double startTime = 0;
};

// Pulses the colour of a renderer's material.
class MaterialColorPulser : public ColorPulser {
  Engine::Color& Driven() const override { return TargetRenderer->material.color; }
};

// Pulses the colour of a text, an image or a shape.
class GraphicColorPulser : public ColorPulser {
  Engine::Color& Driven() const override { return TargetRenderer->color; }
};

// Places its object between two local poses by a phase. With two parents it changes over half way, without a jump.
class TransformPhaseConfigurator : public Engine::Component {
 public:
  struct PhasePose {
    Engine::Vec3 position = Engine::kZero;
    Engine::Vec3 rotation = Engine::kZero;  // Euler degrees
    Engine::Vec3 scale = Engine::kOne;
    Engine::Ref<Engine::Object> parent;  // with switchParent; unset, the scene's root
  };

  PhasePose phaseZero;
  PhasePose phaseOne;
  bool configurePosition = false;
  bool configureRotation = false;
  bool configureScale = false;
  bool switchParent = false;
  Engine::Ease easeType = Engine::Ease::Linear;

  void UpdateFromPhase(float phase);
};

}  // namespace Corvendale::Ui
