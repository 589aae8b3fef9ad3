/*
 * Defines the records in which clicks and the separate pieces of a button's appearance travel over
 * the event bus. Each names its button in Target, which is also the bus key, so a widget that
 * subscribes with When for its own target is handed that button's latest state, if there is one.
 * Clicks use the same key but are not replayed. Toggle, selectability, visibility, label and the
 * two kinds of icon have a channel each, so sending one leaves the stored state of the others
 * alone.
 */
#pragma once

#include <memory>
#include <string>

#include "services/events/event.h"

// Between the model of a button and the widgets that show it.

namespace Corvendale {

namespace Engine {
class Texture;
// The fixed underlying type makes this declaration enough to store an Icon by value in
// ButtonSpriteIconEvent; it must match the type in the definition.
enum class Icon : char32_t;
}  // namespace Engine

// The number is what Key returns, so two names must not share one. Names without a number count on
// from the one before: WarningDist50Btn is 29, DemoModePlayToggleBtn jumps to 31 and
// AirSpacesToggleBtn follows with 32; 58 is likewise skipped before ErrorFilterBtn.
ORVANE_ENUM(ButtonTarget, None, SkyMapBtn, CompassNorthBtn, BigMapModeBtn, CenteringMissionBtn, CenteringPilotBtn,
            CenteringDroneBtn, IndicatorHomeBtn, IndicatorDroneBtn, IndicatorPilotBtn, WorldMarkerChangeStyleBtn,
            WorldMarkerRemoveAllBtn, MissionWaypointsBtn, MarkersButtonBtn, MapSettingsBtn, ZoomInBtn, ZoomOutBtn,
            ToggleMapPanelBtn, SetInitialDronePositionBtn, SetInitialDroneHeadingBtn, AdjustWorldHeadingBtn,
            SpatialMeshBtn, EyeTrackingBtn, UIEffectNormalBtn, UIEffectNightBtn, UIEffectBrightBtn,
            WorldBuildingVisibilityBtn, WarningDistOffBtn, WarningDist25Btn, WarningDist50Btn,
            DemoModePlayToggleBtn = 31, AirSpacesToggleBtn, AirSpacesActiveVisibilityBtn,
            VideoSizeDecBtn_DroneIndicator, VideoSizeIncBtn_DroneIndicator, DronePanelDetachToggleBtn,
            LatLonDisplayToggleBtn, QuitCancelBtn, QuitQuessBtn, QuitConfirmBtn, UIEffectContrastBtn,
            BeltGuiAdjustmentToggleBtn, BeltGuiLockToggleBtn, DiagTelePanelToggleBtn, ToolsPanelToggleBtn,
            DiagnosticsPanelToggleBtn, TelemetryPanelToggleBtn, ToggleCalibration, RecalibrationBtn,
            ConnectionsPanelToggleBtn, ExtraToolsPanelToggleBtn, SettingsPanelToggleBtn, AirspacesPanelToggleBtn,
            DeveloperPanelToggleBtn, AddMarkerUnderDroneBtn, AllMarkerInfoVisibilityBtn, MapSatelliteModeToggleBtn,
            ErrorFilterBtn = 59, WarningFilterBtn, InfoFilterBtn, AdsbFilterBtn, VideoDebugIntervalOffBtn,
            WiFiSettingsBtn, AutoSelectCurrentActivityBtn, MagicLeapSpectatorToggleBtn, TrainingModeLoadBtn,
            BackToAuthorizationBtn, StartMissionBtn, ToTrainingPanelBtn, RestartScenarioBtn, BackToScenariosBtn,
            OpenMenuBtn, CurrentScenarioBtn, FpvModeBtn, EnableOrvaneBtn, SilenceDroneBatteryAlarmBtn, HelpBtn,
            XboxHelpBtn, SmartControlerHelpBtn, GesturesHelpBtn, CloseHelpPopupBtn, CloseQuickMenuBtn, ShowPhotosBtn,
            PosHoldFlightModeBtn, EnableWindBtn, Thermal, AuthWithPinBtn, AuthWithCredBtn, AuthWithDevBtn, EulaAccepted,
            EulaRejected, QuitCancelPopUpBtn, QuitCancelTrainingBtn, QuitCancelMenuBtn, InstructionsBtn,
            PlaystationHelpBtn, ViewModeNormalBtn, ViewModeEFPVBtn, ViewModeSkyBtn, ExitViewModeBtn, EngageTargetButton,
            ToggleVideoProjectionBtn, GimbalAdjustmentPitchInc, GimbalAdjustmentYawInc, GimbalAdjustmentRollInc,
            GimbalAdjustmentFOVInc, GimbalAdjustmentPitchDec, GimbalAdjustmentYawDec, GimbalAdjustmentRollDec,
            GimbalAdjustmentFOVDec, MapSource1, MapSource2, MapSource3);

// A click is no state: it reaches only those who listen when it is sent.
struct ButtonClickEvent {
  ButtonTarget Target{};
  ORVANE_TARGETED_EVENT(ButtonClickEvent, Target);

  static constexpr bool kNoCallbackOnSubscription = true;
};

struct ButtonToggleEvent {
  ButtonTarget Target{};
  bool IsToggled = false;
  ORVANE_TARGETED_EVENT(ButtonToggleEvent, Target, IsToggled);
  ORVANE_LABELS("Target", Target, "Toggle", IsToggled);
};

struct ButtonSelectabilityEvent {
  ButtonTarget Target{};
  bool IsSelectable = false;
  ORVANE_TARGETED_EVENT(ButtonSelectabilityEvent, Target, IsSelectable);
  ORVANE_LABELS("Target", Target, "Selectability", IsSelectable);
};

// For a button that was never sent here, CurrentValue gives the empty record, where IsVisible is
// false too; HasValue tells that apart from a button that was hidden.
struct ButtonVisibilityEvent {
  ButtonTarget Target{};
  bool IsVisible = false;
  ORVANE_TARGETED_EVENT(ButtonVisibilityEvent, Target, IsVisible);
};

struct ButtonLabelTextEvent {
  ButtonTarget Target{};
  std::string LabelText;
  ORVANE_TARGETED_EVENT(ButtonLabelTextEvent, Target, LabelText);
};

// A picture as the button's icon.
struct ButtonIconEvent {
  ButtonTarget Target{};
  // Shared ownership keeps the picture alive while the bus stores the event. Equality compares the
  // pointers, so two loaded copies of one picture count as different.
  std::shared_ptr<Engine::Texture> Texture;
  ORVANE_TARGETED_EVENT(ButtonIconEvent, Target, Texture);
  // The text only tells whether a picture is set: the label is empty for a null pointer.
  ORVANE_LABELS("Target", Target, "Texture", Texture ? "Texture" : "");
};

// One of the theme's icons as the button's icon.
struct ButtonSpriteIconEvent {
  ButtonTarget Target{};
  Engine::Icon Sprite{};
  ORVANE_TARGETED_EVENT(ButtonSpriteIconEvent, Target, Sprite);
};

}  // namespace Corvendale
