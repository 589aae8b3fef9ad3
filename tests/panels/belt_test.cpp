/*
 * Launches the panels in a named activity, then clicks their buttons or sends events over the bus,
 * and judges the outcome by shown texts, recorded events, lit buttons, visibility states and saved
 * user data. Control runs both ways: a click has to end in an event or a setting, and an event
 * from elsewhere has to change what the panels show and what the next click does. Launch comes
 * first in each test; those that pass false to it send the origin or true north themselves, to
 * check what waits for it.
 */
#include "engine/glyphs/icon.h"
#include "panels/belt/system_panels.h"
#include "services/events/airspace_events.h"
#include "services/events/application_events.h"
#include "services/events/calibration_events.h"
#include "services/events/demo_events.h"
#include "services/events/drone_events.h"
#include "services/events/video_events.h"
#include "tests/panels/support/panels_test.h"
#include "tests/support/log_capture.h"

namespace Corvendale::Panels {
namespace {

using testing::ElementsAre;
using BeltTest = Testing::PanelsTest;

TEST_F(BeltTest, PlayStartsAndStopsTheDemo) {
  Launch("Demo");
  user.Click("Play");
  EXPECT_EQ(events.Last<DemoModeControlEvent>().State, DemoModeState::DemoOnPlay);
  user.Click("Stop");
  EXPECT_EQ(events.Last<DemoModeControlEvent>().State, DemoModeState::DemoOnStop);
  user.Click("Play");
  // The end of the animation has to take Stop away without a click, and DemoOff then removes Play
  // as well.
  Services::Send(DemoAnimationPlayEvent(false));
  EXPECT_FALSE(Shows("Stop"));
  Services::Send(DemoModeControlEvent(DemoModeState::DemoOff));
  EXPECT_FALSE(Shows("Play"));
}

TEST_F(BeltTest, ALostLinkInFlightOffersNoDemo) {
  Launch("Flight");
  // The same state that goes with a Play button in the Demo activity must not bring one up in
  // Flight.
  Services::Send(DemoModeControlEvent(DemoModeState::DemoOnStop));
  EXPECT_FALSE(Shows("Play"));
}

TEST_F(BeltTest, TabsShowOnePageAndReopenOnTheFirst) {
  Launch("Flight");
  EXPECT_TRUE(Shows("Transmitter"));
  EXPECT_FALSE(Shows("Developer"));
  EXPECT_FALSE(Shows("Eye Tracking"));
  user.Click("Airspaces");
  EXPECT_TRUE(Shows("World Visibility"));
  EXPECT_FALSE(Shows("Wi-Fi"));
  EXPECT_FALSE(IsOn(VisibilityTarget::ConnectionsPanel));
  // Closing the tools while Airspaces is selected also puts out its tab, so the next opening
  // starts on the first page, the one with Wi-Fi, and not where the user left off.
  user.Click("Toggle Tools");
  EXPECT_FALSE(Shows("World Visibility"));
  EXPECT_FALSE(IsLit(ButtonTarget::AirspacesPanelToggleBtn));
  user.Click("Toggle Tools");
  EXPECT_TRUE(Shows("Wi-Fi"));

  user.Click("Toggle Diagnostics");
  EXPECT_FALSE(Shows("ADS-B"));
  // The event selects the telemetry page without a click on its tab. ADS-B belongs to the
  // Diagnostics page, so it stays out of sight until that tab is clicked, which in turn switches
  // telemetry off.
  SendVisibility(VisibilityTarget::TelemetryData, true);
  EXPECT_TRUE(IsLit(ButtonTarget::DiagTelePanelToggleBtn));
  EXPECT_FALSE(Shows("ADS-B"));
  user.Click("Diagnostics");
  EXPECT_TRUE(Shows("ADS-B"));
  EXPECT_FALSE(IsOn(VisibilityTarget::TelemetryData));
}

TEST_F(BeltTest, TheConnectionsPageFollowsEachLink) {
  Launch("Flight");
  Services::Send(UIComponentStatusEvent(UIComponentStateTarget::DroneConnection, ComponentStatusState::Error));
  EXPECT_TRUE(Shows("Not connected"));
  Services::Send(UIComponentStatusEvent(UIComponentStateTarget::DroneConnection, ComponentStatusState::Ok));
  EXPECT_FALSE(Shows("Not connected"));
  EXPECT_TRUE(Shows("Connected"));
}

TEST_F(BeltTest, TheWiFiButtonLogsItsFailureAndComesBack) {
  Launch("Flight");
  Testing::LogCapture log;
  // Both presses go over the bus without a pause, so the second arrives while the first is still
  // at work; it is refused with one log line and starts nothing.
  for (int click = 0; click < 2; ++click) Services::Send(ButtonClickEvent(ButtonTarget::WiFiSettingsBtn));
  EXPECT_EQ(log.Count("is already running"), 1);
  // The attempt runs outside the fixture's time, hence the wait in real time. It is expected to
  // fail here, and the button must be usable again afterwards.
  ASSERT_TRUE(RunInRealTimeUntil([&] { return log.Contains("while trying to open system Wi-Fi settings"); }));
  EXPECT_TRUE(user.CanClick("Wi-Fi\nSettings"));
}

TEST_F(BeltTest, AWarningDistanceIsSwitchedOffByItsOwnButton) {
  Launch("Flight");
  user.Click("Settings");
  // Each row is a click and the distance it must send, with -1 for off. The second click on 50m
  // switches the warning off, and Off then sends -1 again though nothing changes.
  for (const auto& [label, distance] : {std::pair("25m", 25), {"50m", 50}, {"50m", -1}, {"Off", -1}, {"25m", 25}}) {
    // Without this, the Off row would pass on the -1 left over from the row before it.
    events.Clear();
    user.Click(label);
    EXPECT_EQ(events.Last<HazardWarningDistanceSettingEvent>().Distance, distance);
    EXPECT_EQ(IsLit(ButtonTarget::WarningDistOffBtn), distance < 0);
  }
  // No button stands for 10; the 25m button, lit by the last row above, has to stay lit.
  Services::Send(HazardWarningDistanceSettingEvent(10));
  EXPECT_TRUE(IsLit(ButtonTarget::WarningDist25Btn));
}

TEST_F(BeltTest, TheDronePanelSettingsWaitForTrueNorthAndOnlyAClickIsSaved) {
  Launch("Flight", false);
  user.Click("Settings");
  EXPECT_FALSE(user.CanClick("Toggle Detach"));
  EXPECT_FALSE(user.CanClick("Enable"));
  // Launching and opening the page must not write a default; the setting stays unset until the
  // user clicks.
  EXPECT_EQ(UserDataFile::Load().DetachableIndicatorPanelOn, std::nullopt);

  // Zero is a valid heading, so the buttons must react to the arrival of the event and not to a
  // value other than zero.
  Services::Send(TrueNorthDegEvent(0));
  user.Click("Toggle Detach");
  user.Click("Enable");
  EXPECT_EQ(UserDataFile::Load().DetachableIndicatorPanelOn, true);
  EXPECT_TRUE(events.Last<DroneLatLongDisplayEnabledEvent>().IsEnabled);
}

TEST_F(BeltTest, TheHandleHidesWhileItIsOfNoUseAndReturnsOnlyIfWanted) {
  Launch("Flight");
  user.Click("Settings");
  // Hiding the map takes the handle and its button away; showing the map again brings the handle
  // back only if it was on before, which the callers check.
  const auto hideAndShowMap = [&] {
    SendVisibility(VisibilityTarget::ToggleMapPanel, false);
    EXPECT_FALSE(IsOn(VisibilityTarget::BelGuiAdjuster));
    EXPECT_FALSE(user.CanClick("Toggle"));
    SendVisibility(VisibilityTarget::ToggleMapPanel, true);
  };
  hideAndShowMap();
  EXPECT_TRUE(IsOn(VisibilityTarget::BelGuiAdjuster));
  Services::Send(LockButtonControlEvent(false));
  EXPECT_FALSE(IsOn(VisibilityTarget::BelGuiAdjuster));
  Services::Send(LockButtonControlEvent(true));
  // This click switches the handle off only because the lock event above has brought it back; the
  // last check would fail if it were still hidden here.
  user.Click("Toggle");
  hideAndShowMap();
  EXPECT_FALSE(IsOn(VisibilityTarget::BelGuiAdjuster));
}

TEST_F(BeltTest, AirspacesLoadOnRequestAndOnlyThenShowInTheWorld) {
  Launch("Flight", false);
  user.Click("Airspaces");
  EXPECT_FALSE(user.CanClick("Load"));
  Services::Send(OriginLocationEvent(kOrigin));
  user.Click("Load");
  EXPECT_EQ(events.Count<AirspacesRequestedEvent>(), 1);
  EXPECT_TRUE(Shows("Loading..."));
  // A request alone is not enough: the world view stays locked until loading has finished.
  EXPECT_FALSE(user.CanClick("World Visibility"));

  Services::Send(AirspaceLoadingFinishedEvent(false));
  user.Click("World Visibility");
  EXPECT_TRUE(events.Last<ShaderPingEvent>().Enabled);
  user.Click("Disable");
  // The event is the same as the one that unlocked World Visibility after Load. Coming after
  // Disable, it must not unlock it again.
  Services::Send(AirspaceLoadingFinishedEvent(false));
  EXPECT_FALSE(events.Last<AirspaceToggleEvent>().Enabled);
  EXPECT_FALSE(user.CanClick("World Visibility"));
  EXPECT_FALSE(Shows("Disable"));
}

TEST_F(BeltTest, HiddenWaypointsStayHiddenUntilTheNextMission) {
  Launch("Flight");
  user.Click("Tools");
  EXPECT_TRUE(Shows("No Waypoints Available"));
  AnnounceMission({1, 1});
  EXPECT_TRUE(IsOn(VisibilityTarget::MissionWaypoints));
  user.Click("Toggle");
  // The same identifier announces no new mission, so the user's choice to hide holds; {1, 2}
  // differs and shows the waypoints again.
  AnnounceMission({1, 1});
  EXPECT_FALSE(IsOn(VisibilityTarget::MissionWaypoints));
  AnnounceMission({1, 2});
  EXPECT_TRUE(IsOn(VisibilityTarget::MissionWaypoints));
}

TEST_F(BeltTest, AutoSelectSwitchesTheSettingButNeverClearsAnotherActivity) {
  Launch("Flight");
  user.Click("Tools");
  // Flight is the automatic choice at this point, so the click clears it, and the next one stores
  // it again.
  user.Click("Auto Select\nFlight");
  EXPECT_EQ(UserDataFile::Load().AutoSelectActivity, std::nullopt);
  user.Click("Auto Select");
  EXPECT_EQ(UserDataFile::Load().AutoSelectActivity, "Flight");

  // Changes the stored choice behind the panel's back. A click that would clear Flight has to
  // leave Demo alone.
  UserDataFile::Update([](UserData& settings) { settings.AutoSelectActivity = "Demo"; });
  user.Click("Auto Select");
  EXPECT_EQ(UserDataFile::Load().AutoSelectActivity, "Demo");
}

TEST_F(BeltTest, EachTrimButtonSendsOneStep) {
  using enum GimbalAdjustmentType;
  Launch("Flight");
  user.Click("Tools");
  for (const auto& [name, type] :
       {std::pair<std::string, GimbalAdjustmentType>("Pitch", Pitch), {"Yaw", Yaw}, {"Field of view", FOV}}) {
    events.Clear();
    user.Click(name + " -");
    EXPECT_TRUE(Shows("-0.10"));
    user.Click(name + " +");
    // The events carry the step and not the total: after -0.1 the plus button sends 0.1, not 0.
    // Clearing the events in each pass keeps the other trims out of the list.
    EXPECT_THAT(events.All<GimbalAdjustmentEvent>(),
                ElementsAre(GimbalAdjustmentEvent(type, -0.1F), GimbalAdjustmentEvent(type, 0.1F)));
  }
}

TEST_F(BeltTest, QuitAsksFirstAndADoublePinchCancels) {
  Launch("Flight");
  EXPECT_TRUE(Shows("Orvane, version "));
  user.Click("QUIT");
  EXPECT_TRUE(user.CanClick("Confirm"));
  user.PinchAt(Engine::FindControl("Cancel")->Owner().Position());
  EXPECT_FALSE(Shows("Confirm"));
  // The position is taken beforehand because both pinches must hit the same spot, whatever the
  // first one puts there. The first opens the question and the second must not land on Confirm.
  const Engine::Vec3 quit = Engine::FindControl("QUIT")->Owner().Position();
  for (int pinch = 0; pinch < 2; ++pinch) user.PinchAt(quit);
  EXPECT_EQ(events.Count<InAppRequestQuitEvent>(), 0);

  user.Click("QUIT");
  user.Click("Confirm");
  EXPECT_THAT(events.All<InAppRequestQuitEvent>(),
              ElementsAre(InAppRequestQuitEvent(InAppRequestQuitEvent::QuitReason::UserInitiated)));
}

TEST_F(BeltTest, TheLightingMenuAppliesAModeAndCloses) {
  Launch("Flight");
  EXPECT_FALSE(Shows("Night"));
  user.Click("Lighting");
  // A second click closes the menu without choosing a mode. Were it still open, the first click in
  // the loop would close it and Night could not be reached.
  user.Click("Lighting");
  EXPECT_EQ(events.Count<UIEffectEvent>(), 0);
  for (const auto& [label, mode] : {std::pair("Night", UIEffectType::NightMode),
                                    {"Normal", UIEffectType::NormalMode},
                                    {"Bright", UIEffectType::SunnyMode}}) {
    user.Click("Lighting");
    user.Click(label);
    EXPECT_EQ(events.Last<UIEffectEvent>().EffectType, mode);
    EXPECT_FALSE(Shows("Night"));
  }
  // Bright is the last mode in the loop, so the button ends with its icon.
  EXPECT_EQ(events.Last<ButtonSpriteIconEvent>(ButtonTarget::UIEffectContrastBtn).Sprite, Engine::Icon::WbSunny);
}

TEST_F(BeltTest, TheDeveloperPageWorksWhenItIsOpenedOverTheBus) {
  Launch("Flight");
  SendVisibility(VisibilityTarget::DeveloperPanel, true);
  user.Click("Visibility");
  EXPECT_TRUE(IsOn(VisibilityTarget::WorldSizeBuildings));
  user.Click("Mesh Visibility");
  EXPECT_EQ(events.Last<SpatialMeshEvent>(), SpatialMeshEvent(SpatialMeshDisplayOption::Visible, true));
  // Occlusion counts as switched on too, so the next click goes to None and not back to Visible.
  Services::Send(SpatialMeshEvent(SpatialMeshDisplayOption::Occlusion, true));
  user.Click("Mesh Visibility");
  EXPECT_EQ(events.Last<SpatialMeshEvent>(), SpatialMeshEvent(SpatialMeshDisplayOption::None, false));

  user.Click("On");
  EXPECT_EQ(events.Last<VideoDebugIntervalEvent>().Interval, 1);
  // An interval set elsewhere, 5 here, is neither of the panel's own values, and Off still has to
  // end it with 0.
  Services::Send(VideoDebugIntervalEvent(5));
  user.Click("Off");
  EXPECT_EQ(events.Last<VideoDebugIntervalEvent>().Interval, 0);
}

}  // namespace
}  // namespace Corvendale::Panels
