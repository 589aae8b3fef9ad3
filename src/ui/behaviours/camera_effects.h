#pragma once

#include <map>
#include <vector>

#include "engine/render/camera.h"
#include "services/events/view_events.h"
#include "services/listeners.h"

namespace Corvendale::Ui {

// Sets how far the camera on its object sees, and shows it some layers only while the map panel is shown.
class MainCameraVisibilityLayerBehavior : public Engine::Component {
 public:
  Engine::LayerMask MiniPanelHiddenLayers;
  float mainCameraFarClip = 2000;

 private:
  void Start() override;

  Listeners listeners;
};

// Gives the user's view the colours of the chosen effect, and flashes the alert.
class PostProcessingController : public Engine::Component {
 public:
  std::map<UIEffectType, Engine::ColorGrade> effects;  // one that is missing changes no colour

 private:
  void Start() override;
  void Apply(UIEffectType type);
  Task<> AlertRoutine(Engine::ColorGrade alert);

  Engine::ColorGrade profile;  // the one that an alert returns to
  Listeners listeners;
  Engine::Routine flashing{*this};
};

// Passes on, with itself, the notice that the camera on its object is about to draw.
class CameraPreRenderRouter : public Engine::Component {
 public:
  Signal<CameraPreRenderRouter&> OnCameraPreRender;

 private:
  void OnCreated() override;

  Subscription renders;
};

// Has a disabled camera draw into its texture in every frame.
class CameraToTextureTimer : public Engine::Component {
 public:
  Engine::Ref<Engine::Camera> myCamera;

 private:
  void LateUpdate() override { myCamera->Render(); }
};

}  // namespace Corvendale::Ui
