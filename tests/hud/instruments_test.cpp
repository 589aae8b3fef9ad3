/*
 * Plays telemetry values and service events into a started HUD scene and checks what its
 * instruments then show: texts, active objects, fill amounts, colours and rotations. A test sends
 * through the fixture's telemetry or through Services, lets frames or time pass where the change
 * needs them, and looks the result up by object name, by component or by visible text. Checks that
 * come straight after a send, with no frame between, also demand that the change happens during
 * the send. Several tests walk through a lost link in a fixed order: report, lose the drone, find
 * the figures empty, connect, report the same figures again.
 */
#include "engine/input/interactable.h"
#include "hud/indicator/drone_indicator.h"
#include "hud/instruments/camera_indicators.h"
#include "hud/instruments/compass.h"
#include "hud/instruments/gauges.h"
#include "hud/instruments/telemetry_texts.h"
#include "hud/scene/compass_scene.h"
#include "services/events/alarm_events.h"
#include "services/events/calibration_events.h"
#include "services/events/map_events.h"
#include "services/events/view_events.h"
#include "tests/hud/hud_test.h"

namespace Corvendale::Hud {
namespace {

using namespace Engine;
using Testing::IsNear;

class InstrumentsTest : public HudTest {
 protected:
  // GoogleTest builds a new fixture for each test, so Start has run before a test's first line,
  // and objects a test adds itself join a HUD that is already started.
  InstrumentsTest() { Start(); }
};

TEST_F(InstrumentsTest, SatelliteBarsFollowTheCountWhoseFigureShowsOnGaze) {
  // Only the first element names its type; the bare braces after it take that pair type. The
  // counts pin the steps: 8 is still Low, 10 is Medium and 11 is already Full.
  for (const auto& [count, bars] : {std::pair(0, "Low"), {8, "Low"}, {10, "Medium"}, {11, "Full"}}) {
    telemetry.Send<SatelliteCount>(count);
    for (const std::string_view name : {"Low", "Medium", "Full", "Unknown"}) {
      // "Unknown" is in the list of names but is no expected result, so it must stay off for these
      // counts. A count of 0 is thus a known count and shows Low.
      EXPECT_EQ(Find("GPS cell").Find(name)->IsActiveSelf(), name == bars) << count;
    }
  }
  // The loop ended on 11, so this is the figure that the gaze has to uncover; until then only the
  // bars tell it.
  EXPECT_FALSE(Reads("11"));
  auto& wing = *Find("Payload wing").Get<Interactable>();
  wing.OnGazeEnter.Send();
  RunFor(500ms);
  EXPECT_TRUE(Reads("11") && !Reads("GPS"));
  wing.OnGazeExit.Send();
  // Caption and figure take turns in the same cell, so each check asks for one and the absence of
  // the other. The way back is given 1200 ms, against 500 ms for the way in.
  RunFor(1200ms);
  EXPECT_TRUE(!Reads("11") && Reads("GPS"));
  wing.OnGazeEnter.Send();
  RunFor(500ms);
  EXPECT_TRUE(Reads("11") && !Reads("GPS"));
  // The link is lost while the wing is still gazed at. No gaze exit is sent, so the loss alone
  // must put the caption back.
  Services::Send(DroneConnectionStateEvent(ConnectionStates::Disconnected));
  RunFrames();
  EXPECT_TRUE(!Reads("11") && Reads("GPS"));
}

// Started again, an indicator hides its figure at once, and the caption comes back though nothing faded.
TEST_F(InstrumentsTest, ACaptionComesBackWhenItsIndicatorStartsAgain) {
  telemetry.Send<SatelliteCount>(11);
  Find("Payload wing").Get<Interactable>()->OnGazeEnter.Send();
  RunFor(500ms);
  EXPECT_TRUE(Reads("11") && !Reads("GPS"));
  Object& symbol = *Find("GPS cell").Find("Symbol");
  // Frames run after both switches, so that the indicator goes through being off and being started
  // as two separate steps. The gaze is not ended in between.
  symbol.SetActive(false);
  RunFrames();
  symbol.SetActive(true);
  RunFrames();
  EXPECT_TRUE(!Reads("11") && Reads("GPS"));
}

TEST_F(InstrumentsTest, CameraShowsRecordingFlashAndCard) {
  telemetry.Send<CameraMode>(CameraModeKind::Video);
  telemetry.Send<CameraIsRecordingVideo>(true);
  // 3725 s is 1 h, 2 min and 5 s. 90061 s is 86400 + 3600 + 60 + 1, so a day is put in front with
  // a dot instead of letting the hours run on to 25.
  for (const auto& [seconds, text] : {std::pair(3725, "01:02:05"), {90061, "1.01:01:01"}}) {
    telemetry.Send<CameraCurrentVideoRecordingSec>(seconds);
    EXPECT_TRUE(Reads(text)) << text;
  }
  telemetry.Send<CameraStorageTotalMb>(2048);
  telemetry.Send<CameraStorageFreeMb>(512);
  telemetry.Send<CameraIsShootingPhoto>(true);
  EXPECT_TRUE(IsShown("Flash"));
  RunFor(1400ms);
  // A second true with no false in between is no new photo: the flash of the first has gone after
  // 1400 ms and must not come up again.
  telemetry.Send<CameraIsShootingPhoto>(true);
  EXPECT_FALSE(IsShown("Flash"));

  const auto& card = The<MemoryCardUiIndicator>();
  // 512 of 2048 MB free is a quarter, which is written as 25 % and coloured yellow.
  EXPECT_EQ(card.infoText->Get(), "25 %");
  EXPECT_EQ(card.fillImage->color, card.indYellow);
  // A total of 0 allows no share to be worked out, so the card has to fade to its unknown look
  // rather than show a percentage.
  telemetry.Send<CameraStorageTotalMb>(0);
  RunFor(1100ms);
  EXPECT_EQ(card.canvasGroup->alpha, kUnknownAlpha);
}

TEST_F(InstrumentsTest, BatteryBarShowsNeedsAndTimeUntilTheLinkIsLost) {
  const auto& bar = The<BatteryIndicatorBar>();
  // A negative time counts as not known. Below an hour the text has minutes and seconds, 00:59;
  // from an hour on the hour leads without padding, 1:02:05, unlike the camera's 01:02:05.
  for (const auto& [seconds, text] : {std::pair(-5, "--:--"), {59, "00:59"}, {3725, "1:02:05"}}) {
    telemetry.Send<RemainingFlightTimeSeconds>(seconds);
    EXPECT_EQ(bar.remainingFlightTimeText->Get(), text);
  }
  // The two values differ in scale: the battery level is a fraction, 0.8, while the share needed
  // to get home is in percent, 25.
  telemetry.Send<VehicleBatteryLevel>(0.8F);
  telemetry.Send<BatteryNeededToGoHomePercentage>(25);
  EXPECT_EQ(bar.barFillMaskingImage->fillAmount, 0.8F);
  // The empty part is what the fill leaves, 1 - 0.8. In float that is not exactly 0.2F, hence the
  // comparison with tolerance.
  EXPECT_FLOAT_EQ(bar.emptyImage->fillAmount, 0.2F);
  // The circle's height counts from the middle of the bar: 25 % from the bottom is (0.25 - 0.5)
  // times the bar's height, a quarter of it below the middle.
  EXPECT_NEAR(bar.goHomeCircleTransform->LocalPosition().y, -bar.barFillMaskingImage->size.y / 4, 1e-6);
  EXPECT_TRUE(IsShown("Go-home circle"));
  // The circle marks the charge needed to turn back, so it goes away once the drone is on its way
  // home.
  telemetry.Send<IsGoingHome>(true);
  EXPECT_FALSE(IsShown("Go-home circle"));
  Services::Send(DroneConnectionStateEvent(ConnectionStates::Unknown));
  EXPECT_TRUE(Reads("--:--") && bar.barFillMaskingImage->fillAmount == 0);
}

TEST_F(InstrumentsTest, LadderSettlesWithTheTensMarkAtThePointer) {
  Services::Send(DroneAltitudeEvent(1, 20));
  RunFor(3s);
  const Image& ladder = *The<AltitudeLadder>().ladderRenderer;
  // Turns the pointer's place in the ladder's own frame into a share of its height, 0 at the
  // bottom and 1 at the top. The local y counts from the middle, hence the added half.
  const float way = ladder.Owner().InverseTransformPoint(Find("Pointer").Position()).y / ladder.size.y + 0.5F;
  const float v = Lerp(ladder.uvMin.y, ladder.uvMax.y, way);
  EXPECT_NEAR(v, 2.05, 1e-3);
  // Taking off the 2 whole repeats leaves 0.05 of the texture, and 0.05 * 512 = 25.6 is cut to row
  // 25. Full red there shows that a mark is drawn at the pointer.
  EXPECT_EQ(ladder.material.texture->At(1, static_cast<int>((v - 2) * 512)).r, 255);
}

TEST_F(InstrumentsTest, HeadingIsWrittenByTheCompassAndDrawnAsSeenFromTheUser) {
  The<DroneIndicator>().predictedDroneIndicator->SetPosition({30, 10, 0});
  Services::Send(TrueNorthDegEvent(30));
  telemetry.Send<DroneAttitude>(Attitude(150.5, 0, 0));
  RunFor(3s);
  // The text gives the drone's own 150.5 with the half not rounded up and without true north,
  // whereas the drawn heading adds it: 30 + 150.5 = 180.5.
  EXPECT_TRUE(Reads("150°"));
  EXPECT_NEAR(Heading(Find("Drone heading").Forward()), 180.5, 0.01);
  // The drone is off to the side along x, so a heading of about 180 degrees runs to the right as
  // the user sees it. The tolerance of 0.02 leaves room for the extra half degree.
  EXPECT_THAT(Find("Heading arrow").LocalRotation() * kUp, IsNear(kRight, 0.02F));
}

// Once the drone is lost, its heights and heading are empty, and the height scale shows neither marks nor pointer, as
// its satellites and battery are empty, until it reports again: even the same figures are then written anew.
TEST_F(InstrumentsTest, ALostDronesHeightsAndHeadingAreEmptyUntilItReportsAgain) {
  // The figures are the same on each call and only the time differs, so an instrument that reacts
  // only to changed values would stay empty after a loss.
  const auto report = [this](std::uint64_t time) {
    telemetry.Send<ObservedAltitude>(11.5F);
    Services::Send(DroneAltitudeEvent(time, 12.34F));
    telemetry.Send<DroneAttitude>(Attitude(150.5, 0, 0));
    telemetry.Send<SatelliteCount>(11);
    RunFrames();
  };
  const Image& marks = *The<AltitudeLadder>().ladderRenderer;
  const auto shows = [&] {
    return std::vector<bool>{Reads("12.3"),
                             Reads("11.5"),
                             Reads("150°"),
                             IsShown("Heading arrow"),
                             IsShown("Sensed height icon"),
                             marks.IsActiveAndEnabled(),
                             IsShown("Pointer")};
  };
  // One entry for each check in shows. Adding a check there means raising both sizes, or the
  // comparison fails on length alone.
  const std::vector<bool> all(7, true);
  const std::vector<bool> none(7, false);
  EXPECT_EQ(shows(), none) << "nothing is known before the first report";
  report(1);
  EXPECT_EQ(shows(), all);
  for (const ConnectionStates lost : {ConnectionStates::Disconnected, ConnectionStates::Unknown}) {
    Services::Send(DroneConnectionStateEvent(lost));
    RunFrames();
    EXPECT_EQ(shows(), none) << ToString(lost);
    Services::Send(DroneConnectionStateEvent(ConnectionStates::Connected));
    // The time is derived from the lost state, so that the two rounds do not report with the same
    // one.
    report(2 + static_cast<int>(lost));
    EXPECT_EQ(shows(), all) << ToString(lost);
  }
}

// So are its camera's recording and time, its memory card's free share and whether it has a home: none is shown as
// known until it reports again.
TEST_F(InstrumentsTest, ALostDronesCameraCardAndHomeAreEmptyUntilItReportsAgain) {
  const auto report = [this] {
    telemetry.Send<CameraMode>(CameraModeKind::Video);
    telemetry.Send<CameraIsRecordingVideo>(true);
    // 125 s reads 00:02:05, and 1200 of 2000 MB free gives the 60 % that shows looks for.
    telemetry.Send<CameraCurrentVideoRecordingSec>(125);
    telemetry.Send<CameraStorageTotalMb>(2000);
    telemetry.Send<CameraStorageFreeMb>(1200);
    telemetry.Send<IsHomeLocationSet>(true);
    RunFor(1100ms);
  };
  const auto& camera = The<CameraModeUiIndicator>();
  const auto& card = The<MemoryCardUiIndicator>();
  const auto shows = [&] {
    return std::vector<bool>{camera.videoModeIndicator->IsActiveInHierarchy(),
                             camera.videoRecordingIndicator->IsActiveInHierarchy(),
                             Reads("00:02:05"),
                             card.infoText->Get() == "60 %",
                             card.canvasGroup->alpha == 1,
                             IsShown("Home set")};
  };
  const std::vector<bool> all(6, true);
  const std::vector<bool> none(6, false);
  report();
  EXPECT_EQ(shows(), all);
  for (const ConnectionStates lost : {ConnectionStates::Disconnected, ConnectionStates::Unknown}) {
    Services::Send(DroneConnectionStateEvent(lost));
    RunFor(1100ms);
    EXPECT_EQ(shows(), none) << ToString(lost);
    // Not knowing about a home differs from knowing there is none, so both icons have to be
    // hidden.
    EXPECT_FALSE(IsShown("Home not set")) << ToString(lost);
    Services::Send(DroneConnectionStateEvent(ConnectionStates::Connected));
    // Being connected again is not a report. The wait is as long as the one in report, which gives
    // an old value the time to come up if it had been kept.
    RunFor(1100ms);
    EXPECT_EQ(shows(), none) << "nothing new since it was lost, " << ToString(lost);
    report();
    EXPECT_EQ(shows(), all) << ToString(lost);
  }
}

TEST_F(InstrumentsTest, TextsGiveThePlaceAndTheTelemetry) {
  Object& page = AddObject();
  // The assignment yields the pointer just stored, so text is the very component that the panel
  // writes into.
  const Text& text = *(page.Add<DroneTelemetryPanel>().TMPanel = page.Add<Text>());
  telemetry.Send<DroneLocation>(Location(47.1, 8.25));
  telemetry.Send<AltitudeAgl>(12.125);
  RunFor(600ms);
  // Figures not yet told read 0 and the name reads Unknown; the dash is kept for a drone that was
  // lost. Numbers have at most two decimals, and 12.125, exactly halfway, becomes 12.12.
  EXPECT_EQ(text.Plain(),
            "Vehicle ID: 00000000-0000-0000-0000-000000000000\nVehicle name: Unknown\nHeading: 0\nLat.: 47.1\n"
            "Lon.: 8.25\nAltitude AGL: 12.12\nSensored Altitude: 0\n");

  const Text& place = *The<DroneLatLongDisplay>().displayTextField;
  // The place is already known but stays hidden until the display is enabled. It is written with
  // six decimals, unlike on the telemetry page.
  EXPECT_FALSE(place.IsShown());
  Services::Send(DroneLatLongDisplayEnabledEvent(true));
  EXPECT_TRUE(place.IsShown());
  EXPECT_EQ(place.Get(), "47.100000<br>8.250000");
}

// Once the drone is lost, the telemetry page keeps its last place but tells no heading or height until the drone
// tells each again, even the same.
TEST_F(InstrumentsTest, TheTelemetryPageTellsNoHeadingOrHeightOfALostDroneUntilItTellsThemAgain) {
  Object& page = AddObject();
  const Text& text = *(page.Add<DroneTelemetryPanel>().TMPanel = page.Add<Text>());
  const auto tell = [this](bool heading, bool height, bool sensed) {
    if (heading) telemetry.Send<DroneAttitude>(Attitude(272.4, 0, 0));
    if (height) telemetry.Send<AltitudeAgl>(12.125);
    if (sensed) telemetry.Send<ObservedAltitude>(11.5F);
    RunFrames();
  };
  const auto figures = [&] {
    // Cuts off the vehicle's ID and name. Without the word "Heading" in the text, substr would
    // throw and fail the test.
    const std::string shown = text.Plain();
    return shown.substr(shown.find("Heading"));
  };
  // Sent once and not again after a loss, so the place in the later texts can only be the one the
  // page has kept.
  telemetry.Send<DroneLocation>(Location(47.1, 8.25));
  tell(true, true, true);
  const std::string live = "Heading: 272.4\nLat.: 47.1\nLon.: 8.25\nAltitude AGL: 12.12\nSensored Altitude: 11.5\n";
  EXPECT_EQ(figures(), live);
  for (const ConnectionStates lost : {ConnectionStates::Disconnected, ConnectionStates::Unknown}) {
    Services::Send(DroneConnectionStateEvent(lost));
    RunFrames();
    EXPECT_EQ(figures(), "Heading: -\nLat.: 47.1\nLon.: 8.25\nAltitude AGL: -\nSensored Altitude: -\n")
        << ToString(lost);
    Services::Send(DroneConnectionStateEvent(ConnectionStates::Connected));
    // The heading comes back alone first: each figure waits for its own report, and one report
    // must not bring back the others.
    tell(true, false, false);
    EXPECT_EQ(figures(), "Heading: 272.4\nLat.: 47.1\nLon.: 8.25\nAltitude AGL: -\nSensored Altitude: -\n");
    tell(false, true, true);
    EXPECT_EQ(figures(), live) << ToString(lost);
  }
}

TEST_F(InstrumentsTest, FloorCompassShowsWhatCalibrationSettledAndStaysOutOfTheDronesViewAndTheBigMaps) {
  Object& floor = Find("Floor compass");
  const auto shown = [&floor] {
    std::string parts;
    for (const char* name : {"Ring", "Home", "Letters", "Arrow"}) {
      // Adds the first letter of each visible part, in the order of the list, so "RH" means ring
      // and home without letters and arrow.
      if (floor.Find(name)->IsActiveInHierarchy()) parts += name[0];
    }
    return parts;
  };
  EXPECT_EQ(shown(), "");
  // The origin's position is enough for the ring and home, even when it is zero; letters and arrow
  // need the heading as well.
  Services::Send(WorldOriginPositionEvent(kZero));
  EXPECT_EQ(shown(), "RH");
  Services::Send(WorldOriginHeadingEvent(30));
  EXPECT_EQ(shown(), "RHLA");
  // The order matters: Sky must bring the parts back after the drone's view, and Normal after the
  // big map, with no new calibration event.
  for (const auto& [mode, parts] : {std::pair(ViewMode::EFPV, ""),
                                    {ViewMode::Sky, "RHLA"},
                                    {ViewMode::EFPV, ""},
                                    {ViewMode::BigMap, ""},
                                    {ViewMode::Normal, "RHLA"}}) {
    Services::Send(ViewModeChangeEvent(mode));
    EXPECT_EQ(shown(), parts) << EnumName(mode);
  }
}

TEST_F(InstrumentsTest, RingAndSmallCompassTurnToTrueNorthUnlessNorthIsUp) {
  Object& holder = AddObject();
  // The tilt makes sure the map turns about its holder's own up axis; turnWith measures the angle
  // around that axis too.
  holder.SetRotation(Euler(-50, 0, 0));
  Object& map = holder.AddChild("Map");
  BuildCompassRing(map, 1);
  Services::Send(TrueNorthDegEvent(45));
  const auto turnWith = [&](bool northUp) {
    Services::Send(UIComponentVisibilityEvent(UIComponentVisibilityTarget::CompassNorth, northUp));
    RunFrames(2);
    return SignedAngle(holder.Forward(), map.Forward(), holder.Up());
  };
  EXPECT_NEAR(turnWith(false), 45, 0.1);
  EXPECT_NEAR(turnWith(true), 0, 0.1);

  Head().SetRotation(Euler(20, 135, 0));
  Services::Send(ViewModeChangeEvent(ViewMode::Sky));
  RunFrames(2);
  // The head faces 135 and true north lies at 45, so north is 90 degrees to the left. The head's
  // pitch of 20 does not change what its left is.
  EXPECT_THAT(Head().InverseTransformDirection(Find("Rose").Forward()), IsNear(kLeft));
}

// Whatever the small map is centred on, the ring tells where aircraft are around the drone; the big map, which takes
// its place before the eyes, has it white.
TEST_F(InstrumentsTest, SegmentTakesItsLevelsColourUnlessTheBigMapIsShown) {
  BuildCompassRing(AddObject().AddChild("Map"), 1);
  Services::Send(MapLocationSourceEvent(LocationSource::Pilot));
  RunFrames();
  // A reference to the live colour, so the later checks read what the segment has at that moment.
  const Color& east = Find("Segment East").Get<Renderer>()->material.color;
  // Starting with white means that a level's colour must differ from the resting colour as well as
  // from the levels before it.
  std::vector<Color> seen{kWhite};
  for (const AdsbWarningLevel level : EnumValues<AdsbWarningLevel>()) {
    Services::Send(CompassRingWarningEvent(AdsbRelativeDirection::East, level, 1));
    EXPECT_EQ(std::ranges::count(seen, east), 0) << ToString(level);
    seen.push_back(east);
  }
  EXPECT_EQ(Find("Segment North").Get<Renderer>()->material.color, kWhite);
  for (const LocationSource centre :
       {LocationSource::Drone, LocationSource::Mission, LocationSource::UserInteraction}) {
    Services::Send(MapLocationSourceEvent(centre));
    // The last entry is the colour of the last level sent, which a new map centre must leave
    // alone.
    EXPECT_EQ(east, seen.back()) << ToString(centre);
  }
  Services::Send(UIComponentVisibilityEvent(UIComponentVisibilityTarget::BigMapMode, true));
  EXPECT_EQ(east, kWhite);
  Services::Send(CompassRingWarningEvent(AdsbRelativeDirection::East, AdsbWarningLevel::Level3, 1));
  EXPECT_EQ(east, kWhite) << "a warning while the big map is shown waits for it to close";
  Services::Send(UIComponentVisibilityEvent(UIComponentVisibilityTarget::BigMapMode, false));
  EXPECT_EQ(east, WarningColor(AdsbWarningLevel::Level3, 1));
  EXPECT_NE(east, WarningColor(AdsbWarningLevel::Level0, 1)) << "the levels below the highest keep their own colours";
  // Sent without a level, this event ends the warning and the segment goes back to white.
  Services::Send(CompassRingWarningEvent(AdsbRelativeDirection::East, 0));
  EXPECT_EQ(east, kWhite);
}

}  // namespace
}  // namespace Corvendale::Hud
