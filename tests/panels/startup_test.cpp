#include "engine/scene/scene.h"
#include "engine/text/text.h"
#include "services/events/application_events.h"
#include "services/events/demo_events.h"
#include "tests/panels/support/panels_test.h"
#include "tests/support/log_capture.h"

namespace Corvendale::Panels {
namespace {

using testing::ElementsAre;

class StartupTest : public Testing::PanelsTest {
 public:
  static void AutoSelect(const char* activity, bool isEulaAccepted = true) {
    UserDataFile::Save({.IsEulaAccepted = isEulaAccepted, .AutoSelectActivity = activity});
  }
  bool HasLaunched() const { return events.Count<ActivityLaunchedEvent>() > 0; }
};

TEST_F(StartupTest, AcceptingLeadsToTheActivitiesAndFlightToTheBelt) {
  Open();
  EXPECT_FALSE(user.CanClick("Flight"));
  user.Click("Accept");
  EXPECT_TRUE(UserDataFile::Load().IsEulaAccepted);
  EXPECT_TRUE(user.CanClick("Demo"));
  EXPECT_FALSE(Shows("Training"));
  EXPECT_FALSE(Shows("QUIT"));

  user.Click("Flight");
  EXPECT_THAT(events.All<ActivityLaunchedEvent>(), ElementsAre(ActivityLaunchedEvent("Flight")));
  EXPECT_THAT(events.All<StartupEvent>(), ElementsAre(StartupEvent(false), StartupEvent(true)));
  EXPECT_EQ(discoveryStops, 0);
  EXPECT_FALSE(Shows("Activities"));
  EXPECT_TRUE(Shows("QUIT"));
  EXPECT_FALSE(Shows("Play"));
}

TEST_F(StartupTest, RejectingAsksToQuitAndSavesNothing) {
  Open();
  user.Click("Reject");
  EXPECT_EQ(events.Last<InAppRequestQuitEvent>().Reason, InAppRequestQuitEvent::QuitReason::EulaRejected);
  EXPECT_FALSE(UserDataFile::Load().IsEulaAccepted);
}

TEST_F(StartupTest, StandsBeforeTheUserWhereverTheyFace) {
  user.PlaceHead({2, 1.5F, 1}, 90, 20);
  Open();
  EXPECT_THAT(scene.Root().Find("Start-up panel")->Position(), Testing::IsNear({2.7F, 1.47F, 1}, 0.01F));
}

TEST_F(StartupTest, AutoSelectWaitsForTheLicence) {
  AutoSelect("Flight", false);
  Open();
  EXPECT_FALSE(HasLaunched());
  user.Click("Accept");
  EXPECT_EQ(events.Count<ActivityLaunchedEvent>(), 1);
}

TEST_F(StartupTest, AnAutoSelectedDemoOutlastsTheStartOfTheOtherPanels) {
  AutoSelect("Demo");
  Open();
  EXPECT_THAT(events.All<DemoModeControlEvent>(), ElementsAre(DemoModeControlEvent(DemoModeState::DemoOnStop)));
  EXPECT_EQ(discoveryStops, 1);
  EXPECT_TRUE(user.CanClick("Play"));
}

TEST_F(StartupTest, AutoSelectOfFlightNeedsNoLogin) {
  AutoSelect("Flight");
  Open({});
  EXPECT_TRUE(HasLaunched());
}

TEST_F(StartupTest, AutoSelectOfTheDemoWaitsForALoginAndLaunchesOnce) {
  AutoSelect("Demo");
  Open({});
  EXPECT_FALSE(HasLaunched());
  for (int round = 0; round < 2; ++round) {
    auth->OnInspectorBtnAuthorizeWithCredentials();
    ASSERT_TRUE(RunUntil([&] { return auth->IsCurrentlyAuthorized(); }));
    auth->OnInspectorBtnDeauthorize();
    ASSERT_TRUE(RunUntil([&] { return !auth->IsCurrentlyAuthorized(); }));
  }
  EXPECT_EQ(events.Count<ActivityLaunchedEvent>(), 1);
}

TEST_F(StartupTest, AnUnknownAutoSelectIsLoggedAndLeavesTheChoiceToTheUser) {
  Testing::LogCapture log;
  AutoSelect("Racing");
  Open();
  EXPECT_TRUE(log.Contains("Did not find any activity matching UserData AutoSelectActivity"));
  EXPECT_TRUE(user.CanClick("Flight"));
}

TEST_F(StartupTest, TheActivitiesOpenWithALoginAndCloseWithItsEnd) {
  const Engine::Renderer* hint = nullptr;
  UserDataFile::Save({.IsEulaAccepted = true});
  Open({});
  for (const Engine::Text* text : scene.Root().AllInChildren<Engine::Text>()) {
    if (text->Get().starts_with("Go on")) hint = text;
  }
  EXPECT_FALSE(user.CanClick("Activities"));
  EXPECT_FALSE(hint->IsEnabled());

  auth->OnInspectorBtnAuthorizeWithCredentials();
  ASSERT_TRUE(RunUntil([&] { return hint->IsEnabled(); }));
  EXPECT_FALSE(auth->IsBusy());
  RunFor(1900ms);
  EXPECT_EQ(hint->color.a, 0);
  RunFor(1200ms);
  EXPECT_EQ(hint->color.a, 1);

  user.Click("Activities");
  user.Click("Authorization");
  EXPECT_FALSE(user.CanClick("Demo"));
  user.Click("Activities");
  EXPECT_TRUE(user.CanClick("Demo"));
  auth->OnInspectorBtnDeauthorize();
  ASSERT_TRUE(RunUntil([&] { return !auth->IsCurrentlyAuthorized(); }));
  EXPECT_FALSE(user.CanClick("Demo"));
  EXPECT_FALSE(user.CanClick("Activities"));
}

}  // namespace
}  // namespace Corvendale::Panels
