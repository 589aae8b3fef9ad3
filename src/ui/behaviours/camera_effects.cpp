/*
 * Camera components driven by signals and events: one switches layers with the map panel, one
 * colours the main view, one forwards a camera's pre-render notice. Colour changes go through
 * Apply, which either stores the new grade in profile or starts a flash that falls back to it.
 */
#include "ui/behaviours/camera_effects.h"

#include "services/events/panel_events.h"

namespace Corvendale::Ui {

using namespace Engine;

namespace {

constexpr int kAlertFlashes = 3;
constexpr double kFlashSeconds = 0.2;

}  // namespace

void MainCameraVisibilityLayerBehavior::Start() {
  const Ref<Camera> camera = Owner().Get<Camera>();
  camera->farClip = mainCameraFarClip;
  listeners.OnEvent<UIComponentVisibilityEvent>(
      UIComponentVisibilityEvent::When(UIComponentVisibilityTarget::ToggleMapPanel),
      [this, camera](const UIComponentVisibilityEvent& event) {
        LayerMask& layers = camera->layers;
        layers = event.IsVisible ? layers.With(MiniPanelHiddenLayers) : layers.Without(MiniPanelHiddenLayers);
      });
}

void PostProcessingController::Start() {
  listeners.OnEvent<UIEffectEvent>([this](const UIEffectEvent& event) { Apply(event.EffectType); });
}

void PostProcessingController::Apply(UIEffectType type) {
  const auto found = effects.find(type);
  const ColorGrade grade = found == effects.end() || type == UIEffectType::NormalMode ? ColorGrade() : found->second;
  // The alert's grade stays out of profile, which the routine needs unchanged to return to.
  if (type == UIEffectType::Alert) return flashing.Start(AlertRoutine(grade));
  Camera::Main().grade = profile = grade;
}

Task<> PostProcessingController::AlertRoutine(ColorGrade alert) {
  for (int flash = 0; flash < kAlertFlashes; ++flash) {
    Camera::Main().grade = alert;
    co_await WaitSeconds(kFlashSeconds);
    // Read afresh after each flash, so an effect chosen during the 3 * (0.2 + 0.2) = 1.2 seconds
    // is what the view ends on.
    Camera::Main().grade = profile;
    co_await WaitSeconds(kFlashSeconds);
  }
}

void CameraPreRenderRouter::OnCreated() {
  renders = Ref(Owner().Get<Camera>())->beforeRender.Subscribe([this] { OnCameraPreRender.Send(*this); });
}

}  // namespace Corvendale::Ui
