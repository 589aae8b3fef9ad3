/*
 * Exercises the map, marker and engagement controls through clicks and bus events, and checks the
 * events they send, the buttons they block and the settings they save. Many controls wait for data
 * such as an origin, true north, a mission or a drone position, so the tests look at a control
 * before and after sending it. A setting that must hold from the start is saved before Launch.
 */
#include "core/records/telemetry_values.h"
#include "services/events/calibration_events.h"
#include "services/events/demo_events.h"
#include "services/events/drone_events.h"
#include "services/events/map_events.h"
#include "services/events/marker_events.h"
#include "tests/panels/support/panels_test.h"

namespace Corvendale::Panels {
namespace {

using testing::ElementsAre;
using MapPanelsTest = Testing::PanelsTest;

TEST_F(MapPanelsTest, WhatNeedsAMapWaitsForTheOrigin) {
  Launch("Flight", false);
  user.Click("Map Settings");
  for (const bool hasOrigin : {false, true}) {
    if (hasOrigin) Services::Send(OriginLocationEvent(kOrigin));
    for (const char* label : {"Big Map", "Zoom In", "Zoom Out", "North Up", "Satellite Imagery", "Pilot", "Drone"}) {
      EXPECT_EQ(user.CanClick(label), hasOrigin) << label;
    }
  }
  EXPECT_FALSE(user.CanClick("Sky Map"));
  // The sky map waits for true north; the origin sent above does not unlock it. It starts switched
  // on, so the click turns it off.
  Services::Send(TrueNorthDegEvent(0));
  user.Click("Sky Map");
  EXPECT_FALSE(IsOn(VisibilityTarget::SkyMap));
}

TEST_F(MapPanelsTest, ZoomKeepsItsLimitsThroughAnAdjustmentAndALaterOrigin) {
  Launch("Flight");
  user.Click("Zoom In");
  user.Click("Zoom Out");
  EXPECT_THAT(events.All<MapZoomEvent>(),
              ElementsAre(MapZoomEvent(ZoomState::ZoomIn), MapZoomEvent(ZoomState::ZoomOut)));
  // Marks the zoom-in limit as reached. The adjustment then blocks Zoom Out as well, and neither
  // its end nor a new origin may release Zoom In along with it.
  Services::Send(ZoomButtonActivityEvent(ZoomState::ZoomIn, false));
  Services::Send(BigMapAdjustmentEvent(true));
  EXPECT_FALSE(user.CanClick("Zoom Out"));
  Services::Send(BigMapAdjustmentEvent(false));
  Services::Send(OriginLocationEvent(kOrigin));
  EXPECT_TRUE(user.CanClick("Zoom Out"));
  EXPECT_FALSE(user.CanClick("Zoom In"));
}

TEST_F(MapPanelsTest, CentringOnWhatIsFollowedLetsGoOfIt) {
  using enum LocationSource;
  Launch("Flight");
  user.Click("Map Settings");
  EXPECT_FALSE(user.CanClick("Waypoint"));
  AnnounceMission({1, 1});
  // The map follows the pilot after launch, so the first Pilot click lets go and sends
  // UserInteraction; the second follows the pilot again. Clicking a source that is not followed,
  // such as Waypoint or Drone, switches straight to it.
  for (const auto& [label, source] :
       {std::pair("Pilot", UserInteraction), {"Pilot", Pilot}, {"Waypoint", Mission}, {"Drone", Drone}}) {
    user.Click(label);
    EXPECT_EQ(events.Last<MapLocationSourceEvent>().Source, source);
    EXPECT_EQ(IsLit(ButtonTarget::CenteringPilotBtn), source == Pilot);
  }
}

TEST_F(MapPanelsTest, WithTheNewMarkersCentringWaitsForAFocus) {
  UserDataFile::Save({.ExperimentalNewMarkerSystemUsed = true});
  Launch("Flight");
  user.Click("Map Settings");
  EXPECT_FALSE(user.CanClick("Drone"));
  // Only a drone gets the focus, so Pilot has to go on waiting.
  Services::Send(DroneFocusEvent(Uuid(1, 1)));
  EXPECT_TRUE(user.CanClick("Drone"));
  EXPECT_FALSE(user.CanClick("Pilot"));
}

TEST_F(MapPanelsTest, TheBigMapForcesNorthUpWithoutSavingIt) {
  Launch("Flight");
  user.Click("Map Settings");
  // Switches north up off and saves that, so the lines below can tell the forced state from the
  // user's own choice.
  user.Click("North Up");
  EXPECT_FALSE(Shows("Source 2"));
  user.Click("Big Map");
  SendVisibility(VisibilityTarget::BigMapMode, true);
  EXPECT_TRUE(IsOn(VisibilityTarget::CompassNorth));
  EXPECT_FALSE(user.CanClick("North Up"));
  EXPECT_EQ(UserDataFile::Load().MapNorthUpOn, false);

  user.Click("Source 3");
  EXPECT_EQ(events.Last<BigMapSourceEvent>().Source, BigMapSource::Source3);
  EXPECT_FALSE(user.CanClick("Source 3"));
  // Leaving the big map resets the source to Source1 and brings back the user's own orientation.
  user.Click("Big Map");
  EXPECT_EQ(events.Last<BigMapSourceEvent>().Source, BigMapSource::Source1);
  EXPECT_FALSE(IsOn(VisibilityTarget::CompassNorth));
  EXPECT_EQ(UserDataFile::Load().MapNorthUpOn, false);
}

TEST_F(MapPanelsTest, TheMarkerMenuDropsAMarkerOnlyAtAKnownPlace) {
  using enum WorldMarkerControlAction;
  Launch("Flight");
  user.Click("Markers");
  EXPECT_FALSE(Shows("Drop Marker"));
  user.Click("Marker Settings");
  // The drone's place is still unknown, so this click sends nothing; the list below holds a single
  // PlaceOnDrone, from the second click.
  user.Click("Drop Marker");
  telemetry.Send<DroneLocation>(kOrigin);
  user.Click("Drop Marker");
  user.Click("Remove Markers");
  EXPECT_THAT(events.All<WorldMarkerControlEvent>(),
              ElementsAre(WorldMarkerControlEvent(PlaceOnDrone, kOrigin), WorldMarkerControlEvent(DestroyAll)));
  user.Click("Info Panel");
  EXPECT_FALSE(IsOn(VisibilityTarget::MarkerInfos));
  user.Click("Hide");
  EXPECT_EQ(events.Last<MarkersMenuEvent>().State, MarkerButtonState::None);
  EXPECT_FALSE(Shows("Drop Marker"));
}

TEST_F(MapPanelsTest, PuttingTheMapAwayLeavesOnlyItsButton) {
  Launch("Flight");
  user.Click("Map Settings");
  user.Click("Toggle Map");
  EXPECT_FALSE(Shows("Zoom In"));
  EXPECT_FALSE(Shows("North Up"));
  user.Click("Toggle Map");
  // The settings page comes back by itself, without another click on Map Settings.
  EXPECT_TRUE(Shows("North Up"));
}

TEST_F(MapPanelsTest, EngagingIsLimitedToOnceInThreeTenthsOfASecond) {
  Launch("Flight");
  Services::Send(EngageLocationSetEvent({1, 2, 3}));
  // The presses fall at 0, 200 and 350 ms. The second is too early and is dropped; the third
  // passes because the limit counts from the last order sent, 350 ms ago, and not from the dropped
  // press 150 ms ago.
  for (const auto pause : {200ms, 150ms, 0ms}) {
    Services::Send(ButtonClickEvent(ButtonTarget::EngageTargetButton));
    RunFor(pause);
  }
  EXPECT_THAT(events.All<TargetEngageEvent>(), ElementsAre(TargetEngageEvent({1, 2, 3}), TargetEngageEvent({1, 2, 3})));
}

}  // namespace
}  // namespace Corvendale::Panels
