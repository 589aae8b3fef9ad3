/*
 * Fills a finished stage with the module's own content, from calibration, keyboard and hands to
 * view effects and the airspace warning. BuildInterface is the entry point and needs a Stage whose
 * places already exist. It calls most builders directly, but hands BuildToolkit to the loader as a
 * function, listed under the loader's resource path.
 */
#include "audio/cues.h"
#include "engine/input/pointer_visuals.h"
#include "engine/widgets/widgets.h"
#include "ui/behaviours/camera_effects.h"
#include "ui/behaviours/status_icons.h"
#include "ui/behaviours/switches.h"
#include "ui/buttons/keyboard_handler.h"
#include "ui/scene/calibration_scene.h"
#include "ui/scene/hands_scene.h"
#include "ui/scene/stage.h"

namespace Corvendale::Ui {

using namespace Engine;

namespace {

// The drone's indicator stands where the drone is, and must not be clipped away.
constexpr float kFarthestDroneMetres = 15'000;

// Dim and red, which spares the eyes' adaptation to the dark.
constexpr ColorGrade kNightGrade{.saturation = 0.55F, .tint = {0.85F, 0.45F, 0.35F}};
// Tint factors above 1 brighten the picture against daylight: a grey of 0.4 becomes 0.54.
constexpr ColorGrade kSunnyGrade{.saturation = 1.3F, .tint = {1.35F, 1.35F, 1.35F}};
// Without saturation the hues drop out, which leaves the strong red tint to colour the whole view.
constexpr ColorGrade kAlertGrade{.saturation = 0, .tint = {1.8F, 0.35F, 0.3F}};
constexpr Outline kHudOutline{.widthEm = 0.08F};

void BuildToolkit(Object& toolkit) {
  toolkit.Add<XrToolkitRoot>();
  BuildPointerVisuals(toolkit.AddChild("Pointers"));
}

void BuildViewEffects(Object& holder) {
  holder.Add<PostProcessingController>().effects = {{UIEffectType::NightMode, kNightGrade},
                                                    {UIEffectType::SunnyMode, kSunnyGrade},
                                                    {UIEffectType::Alert, kAlertGrade}};
  // This one goes on the main camera's own object, not on the holder.
  Camera::Main().Owner().Add<MainCameraVisibilityLayerBehavior>().mainCameraFarClip = kFarthestDroneMetres;
}

void BuildAirspaceWarning(Object& area) {
  Text& warning = Widgets::Label(area, {}, {.color = Theme::kCaution, .align = TextAlign::Center, .bold = true});
  warning.outline = kHudOutline;
  // Only the text is disabled, not its object, so the controller added next still sits on an
  // active object.
  warning.SetEnabled(false);
  warning.Owner().Add<AirspaceWarningController>();
}

void BuildKeyboard(Object& holder) {
  auto& handler = holder.Add<KeyboardHandler>();
  handler.nonNativeKeyboard = Keyboard::Build(holder);
  handler.keyboardButtonAudioEvent = Audio::Cues::kKey;
  // The caret belongs to the keyboard's input line, so the keyboard has to be built before this.
  Shape& caret = *handler.nonNativeKeyboard->Line().caret;
  caret.Owner().Add<ManualCarretBlink>().image = caret;
}

}  // namespace

void BuildInterface(const Stage& stage) {
  stage.root.AddChild("Toolkit loader").Add<XrToolkitLoader>().resources = {
      {XrToolkitLoader::ResourcePath(), BuildToolkit}};
  BuildCalibration(stage);
  BuildKeyboard(stage.root.AddChild("Keyboard handler"));
  BuildHands(stage.root.AddChild("Hands"));
  BuildViewEffects(stage.managers.AddChild("View effects"));
  BuildAirspaceWarning(stage.hudPrompt);
  stage.map.Add<MiniPanelToggle>();
}

}  // namespace Corvendale::Ui
