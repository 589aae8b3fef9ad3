/*
 * Exercises the gaze provider around an eye tracker that the tests play themselves: support is a
 * flag, starting and stopping are callbacks, and samples are optional rays. Enabling calls the
 * start callback only if tracking is supported, and the state this leaves decides whether updates
 * yield a ray and whether disabling calls the stop callback. The second test follows samples
 * through the smoothing that the profile selects.
 */
#include "engine/xr/eye_gaze_provider.h"

#include "tests/engine/support/scene_test.h"
#include "tests/support/log_capture.h"

namespace Corvendale::Engine::Xr {
namespace {

using testing::ElementsAre;
using Testing::IsNear;
using Testing::LogCapture;

TEST(EyeGazeProviderTest, StartsOnlyWhereTheEyesCanBeTrackedAndStopsOnce) {
  struct Case {
    const char* name;
    bool isSupported;
    // What the start callback answers. The unsupported case would answer true, which shows that
    // the callback is not even asked.
    bool starts;
    std::vector<std::string> lines;
  };
  for (const Case& test : {
           Case{"tracked",
                true,
                true,
                {"[I] [Engine] Eyes: Enabling", "[I] [Engine] Eyes: Successfully started eye tracking."}},
           Case{"not supported",
                false,
                true,
                {"[I] [Engine] Eyes: Enabling", "[I] [Engine] Eyes: Eye tracking is not supported",
                 "[I] [Engine] Eyes: Disabling"}},
           Case{"failing to start",
                true,
                false,
                {"[I] [Engine] Eyes: Enabling", "[W] [Engine] Eyes: Failed to start eye tracking",
                 "[I] [Engine] Eyes: Disabling"}},
       }) {
    LogCapture log;
    const EyeTrackingProfile profile;
    EyeGazeProvider provider("Eyes", &profile);
    int starts = 0;
    provider.Enable(test.isSupported, [&] { return ++starts, test.starts; });
    EXPECT_EQ(starts, test.isSupported ? 1 : 0) << test.name;
    EXPECT_EQ(provider.IsEnabled(), test.isSupported && test.starts) << test.name;
    EXPECT_EQ(log.Lines(), test.lines) << test.name;
    EXPECT_EQ(provider.Update(Ray{}).has_value(), provider.IsEnabled()) << test.name;

    // Read before the first Disable clears it. Where Enable did not succeed it has already logged
    // its own Disabling line, so the later calls must add neither a stop nor a second line.
    const bool wasEnabled = provider.IsEnabled();
    int stops = 0;
    provider.Disable([&] { ++stops; });
    provider.Disable([&] { ++stops; });
    EXPECT_EQ(stops, wasEnabled ? 1 : 0) << test.name;
    EXPECT_EQ(log.Count("Disabling"), 1) << test.name;
    EXPECT_FALSE(provider.Update(Ray{}));
  }
}

TEST(EyeGazeProviderTest, SmoothsAsItsProfileSaysAndOnlyWithAnEyeTrackingProfile) {
  const InputDeviceProfile otherKind;
  const EyeTrackingProfile unsmoothed = [] {
    EyeTrackingProfile profile;
    profile.smoothEyeTracking = false;
    return profile;
  }();
  const EyeTrackingProfile smoothed;
  LogCapture log;
  EXPECT_FALSE(EyeGazeProvider("Eyes", nullptr).SmoothEyeTracking());
  EXPECT_FALSE(EyeGazeProvider("Eyes", &otherKind).SmoothEyeTracking());
  EXPECT_FALSE(EyeGazeProvider("Eyes", &unsmoothed).SmoothEyeTracking());
  // One line for the missing profile and one for the wrong kind; the unsmoothed profile is valid
  // and logs nothing.
  EXPECT_THAT(log.Lines(), ElementsAre("[E] [Engine] Eyes requires a configuration profile to run properly.",
                                       "[E] [Engine] Eyes's configuration profile must be an eye-tracking profile."));

  // A glance a little to the right, then a jump far to the left and up that holds.
  const std::vector<Vec3> samples{kForward, Normalized({0.02F, 0, 1}), Normalized({-1, 1, 1}), Normalized({-1, 1, 1})};
  for (const EyeTrackingProfile* profile : {&smoothed, &unsmoothed}) {
    EyeGazeProvider provider("Eyes", profile);
    provider.Enable(true, [] { return true; });
    int saccades = 0;
    int upOrDown = 0;
    const Subscription counting = provider.OnSaccade.Subscribe([&] { ++saccades; });
    const Subscription countingY = provider.OnSaccadeY.Subscribe([&] { ++upOrDown; });
    std::vector<Vec3> seen;
    // Directions go in at three times unit length and are compared with unit vectors, so the
    // provider has to normalise them.
    for (const Vec3& direction : samples)
      seen.push_back(provider.Update(Ray{{0, 1.7F, 0}, direction * 3.0F})->direction);
    EXPECT_FALSE(provider.Update(std::nullopt));

    if (profile->smoothEyeTracking) {
      EXPECT_GT(seen[1].x, 0.0F);
      EXPECT_LT(seen[1].x, samples[1].x);
      // The first sample of the jump changes nothing, as it might be a blink; the second agrees
      // with it and is taken whole.
      EXPECT_THAT(seen[2], IsNear(seen[1]));
      EXPECT_THAT(seen[3], IsNear(samples[3]));
      EXPECT_EQ(saccades, 1);
    } else {
      for (std::size_t index = 0; index < samples.size(); ++index) EXPECT_THAT(seen[index], IsNear(samples[index]));
      EXPECT_EQ(saccades, 0);
    }
    // The jump rises as well as going left, yet it must not be reported as an up-or-down saccade.
    EXPECT_EQ(upOrDown, 0);
  }
}

}  // namespace
}  // namespace Corvendale::Engine::Xr
