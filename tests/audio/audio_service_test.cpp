/*
 * Checks the audio service by measurement: tests invoke cue events, run frames, and compare the
 * left and right peaks rendered by the loopback output. Most levels are compared as ratios to an
 * earlier measurement, so they do not depend on the absolute gain. Where loudness cannot tell, the
 * tests count playing sources or search the log. The last test draws clip indices directly,
 * without sound.
 */
#include "audio/audio_service.h"

#include <cmath>
#include <set>

#include "audio/audio_components.h"
#include "audio/audio_package.h"
#include "audio/cues.h"
#include "audio/scene/audio_scene.h"
#include "tests/services/support/services_test.h"
#include "tests/support/log_capture.h"

namespace Corvendale::Audio {
namespace {

using Action::Play;
using Engine::Curve;

constexpr AudioEvent kFirst{"First"};
constexpr AudioEvent kSecond{"Second"};
constexpr AudioEvent kThird{"Third"};

template <class T>
Asset<T> Share(T asset) {
  return std::make_shared<const T>(std::move(asset));
}

// One second of a quiet tone, so that thirty of them do not clip.
Sound Tone(bool loop = true) {
  Engine::AudioClip clip;
  for (int i = 0; i < clip.sampleRate; ++i) {
    // The peak is 500 of 32768, about 0.015, so thirty tones in phase reach about 0.46 of full
    // scale.
    clip.samples.push_back(
        static_cast<std::int16_t>(500 * std::sin(2 * Engine::kPi * static_cast<float>(i % 50) / 50)));
  }
  return {.audioClips = {Share(std::move(clip))}, .loop = loop};
}

// With -1 for one tone and 1 for another, a test can tell from the two channels which of them
// still plays.
Sound PannedTone(float pan) {
  Sound sound = Tone();
  sound.spatialSetup = Share(SpatialSetup{.panStereo = pan});
  return sound;
}

// Plays through the real mixer into memory.
class AudioServiceTest : public Testing::ServicesTest {
 public:
  struct Loudness {
    float left = 0;
    float right = 0;
    float Total() const { return std::hypot(left, right); }
  };

  AudioServiceTest() {
    output.OpenLoopback();
    services->Add(std::make_shared<AudioService>());
  }

  // Runs a frame so that the mappings are in place before the test invokes an event. The returned
  // setup can be destroyed to take them away again.
  SceneAudioSetup& Load(std::vector<AudioEventMapping> mappings) {
    auto& setup = AddObject().Add<SceneAudioSetup>();
    setup.scenePackages = {{Share(AudioPackage{"Test", std::move(mappings)})}};
    RunFrames();
    return setup;
  }

  // Lets the time pass, and gives the peaks of its last frame.
  Loudness After(Duration duration) {
    constexpr int kSamplesPerFrame = Engine::SoundOutput::kLoopbackSampleRate / 72;
    Loudness peaks;
    // Waits are rounded up to whole frames: at 72 a second, 100 ms takes eight, since seven cover
    // only 97 ms.
    for (const Instant end = Clock::Now() + duration; Clock::Now() < end;) {
      RunFrames();
      // Without this reset the loud start of a fade-out would hide its quiet end.
      peaks = {};
      for (const auto& sample : output.RenderLoopback(kSamplesPerFrame)) {
        peaks = {std::max(peaks.left, std::abs(sample.left)), std::max(peaks.right, std::abs(sample.right))};
      }
    }
    return peaks;
  }

  // Counts muted sounds as well, which the loudness cannot show.
  std::size_t Playing() const {
    return std::ranges::count_if(scene.Root().AllInChildren<Engine::AudioSource>(), &Engine::AudioSource::IsPlaying);
  }

  // Far below the peak of a single tone, about 0.015.
  static constexpr float kSilence = 1e-4F;
  Engine::SoundOutput& output = scene.System<Engine::SoundOutput>();
  Testing::LogCapture log;
};

TEST_F(AudioServiceTest, CueStartsAfterItsDelayAndFreesItsPlayerAtTheEnd) {
  Load({{kFirst, {Play{.playableAsset = Share(Tone(false)), .options = {.delay = 0.5F}}}}});
  kFirst.Invoke();
  // 450 ms stays short of the half-second delay, the next 100 ms cross it, and the last wait
  // outlasts the one-second clip.
  EXPECT_LT(After(450ms).Total(), kSilence);
  EXPECT_GT(After(100ms).Total(), 0.005F);
  EXPECT_LT(After(1100ms).Total(), kSilence);
  EXPECT_EQ(Playing(), 0);
}

TEST_F(AudioServiceTest, FadesFollowTheSquareOfTheirPhase) {
  Load({{kFirst, {Play{.playableAsset = Share(Tone()), .options = {.fadeInTime = 2}}}},
        {kSecond, {Action::StopPlayback{.fadeOutTime = 2}}}});
  kFirst.Invoke();
  // Half way through the 2 s fade the phase is 0.5, and its square 0.25. After 2.5 s the fade is
  // over, so `full` is the plain level.
  const float halfWayUp = After(1s).Total();
  const float full = After(1500ms).Total();
  kSecond.Invoke();

  EXPECT_NEAR(halfWayUp / full, 0.25F, 0.03F);
  // One second into the fade-out the phase is 0.5 again; the following 1.1 s pass its end.
  EXPECT_NEAR(After(1s).Total() / full, 0.25F, 0.03F);
  EXPECT_LT(After(1100ms).Total(), kSilence);
  EXPECT_EQ(Playing(), 0);
}

TEST_F(AudioServiceTest, SpatialSoundFollowsItsObjectAndStopsWithIt) {
  Sound sound = Tone();
  // Doppler is off so that the jump of the object below changes only its level.
  sound.spatialSetup = Share(SpatialSetup{.spatialBlend = 1, .dopplerLevel = 0});
  Load({{kFirst, {Play{Share(sound), nullptr, {.autoStopType = AutoStopType::WhenAssociatedObjectNull}}}}});
  Engine::Object& drone = scene.Root().AddChild("Drone", {-2, 1.7F, 0});
  kFirst.Invoke(drone);

  const Loudness near = After(100ms);
  EXPECT_GT(near.left, 4 * near.right);
  // From 2 m to 8 m is four times the distance, which leaves a quarter of the level.
  drone.SetPosition({-8, 1.7F, 0});
  EXPECT_NEAR(After(100ms).left / near.left, 0.25F, 0.02F);
  // The object stays where it is, but half a turn of the head brings it to the other ear.
  scene.Head().SetRotation(Engine::Euler(0, 180, 0));
  const Loudness turned = After(100ms);
  EXPECT_GT(turned.right, 4 * turned.left);
  // The tone loops, so it ends here only because its auto-stop type ties it to the object.
  drone.Destroy();
  EXPECT_LT(After(200ms).Total(), kSilence);
}

TEST_F(AudioServiceTest, FullPoolInterruptsTheOldestNormalSoundAndNeverAMoreImportantOne) {
  Sound muted = Tone();
  muted.mute = true;
  Load({{kFirst, {Play{Share(PannedTone(-1)), nullptr, {.priority = ProcessPriority::High}}}},
        {kSecond, {Play{Share(PannedTone(1))}}},
        {kThird, {Play{Share(muted), nullptr, {.priority = ProcessPriority::High}}}}});
  kFirst.Invoke();
  const Loudness leftOnly = After(100ms);
  kSecond.Invoke();
  // One high-priority tone on the left, one normal tone on the right and 28 muted high ones fill
  // the pool of 30.
  for (int i = 0; i < 28; ++i) kThird.Invoke();
  EXPECT_GT(After(100ms).right, 3 * leftOnly.right);

  // The pool is full, so this important sound takes the player of the only normal one, the right
  // tone.
  kThird.Invoke();
  // Now all players hold high-priority sounds, so a normal one finds none to interrupt and is
  // dropped with a warning.
  kSecond.Invoke();
  EXPECT_NEAR(After(200ms).right, leftOnly.right, kSilence);
  EXPECT_TRUE(log.Contains("[W] [AudioService] Did not find any (busy) audio player"));

  // A sound of equal priority may be interrupted: the oldest is the left tone, and the muted ones
  // leave silence with 30 still playing.
  kThird.Invoke();
  EXPECT_LT(After(200ms).Total(), kSilence);
  EXPECT_EQ(Playing(), 30);
}

TEST_F(AudioServiceTest, LimitCountsOnlyRecentPlaybacksOfTheSameSound) {
  const auto limit = Share(PlaybackLimitContext{2, true, false, 1.0});
  Load({{kFirst, {Play{Share(Tone()), limit}}}, {kSecond, {Play{Share(Tone()), limit}}}});
  // The third kFirst exceeds the limit of two. kSecond shares the limit object but plays another
  // sound, so it is counted apart: 2 + 1 = 3.
  for (const AudioEvent event : {kFirst, kFirst, kFirst, kSecond}) event.Invoke();
  EXPECT_EQ(Playing(), 3);
  RunFor(1100ms);
  // The earlier playbacks are now older than the one-second window, so one more is let through.
  // The tones loop, so all four play.
  kFirst.Invoke();
  EXPECT_EQ(Playing(), 4);
}

TEST_F(AudioServiceTest, DynamicFloatDrivesOnlyTheSoundsOfItsObjectUntilAGlobalValueComes) {
  const auto speed = Share(AudioDynamicFloat{1});
  Sound sound = Tone();
  // The value 1 maps to 0 dB and 0 maps to -20 dB, a tenth of the amplitude.
  sound.volume = {.dynamicFloat = speed, .mappingCurve = Curve::Linear({{0, -20}, {1, 0}})};
  Load({{kFirst, {Play{Share(sound)}}},
        {kSecond, {Action::DynamicFloatSetValue{speed, DynamicFloatValueType::ForAssociatedObject}}},
        {kThird, {Action::DynamicFloatSetValue{speed, DynamicFloatValueType::GlobalValue, 1.0F}}}});
  Engine::Object& own = AddObject();
  kFirst.Invoke(own);
  const float full = After(100ms).Total();

  // Neither a value for another object nor an event without a value may change the sound of `own`.
  kSecond.InvokeWithValue(0.0F, AddObject());
  kSecond.Invoke(own);
  EXPECT_NEAR(After(100ms).Total() / full, 1, 0.02F);
  kSecond.InvokeWithValue(0.0F, own);
  EXPECT_NEAR(After(100ms).Total() / full, 0.1F, 0.01F);
  // The global value 1 replaces the 0 that was set for the object, so the full level returns.
  kThird.Invoke();
  EXPECT_NEAR(After(100ms).Total() / full, 1, 0.02F);
}

TEST_F(AudioServiceTest, MixerBlendsSnapshotsAndYieldsToAParameter) {
  const auto mixer = std::make_shared<Engine::AudioMixer>();
  const std::vector<Engine::AudioMixer::Snapshot> snapshots{{mixer, {}}, {mixer, {{"Cues", -40}}}};
  Sound sound = Tone();
  sound.outputGroup = {mixer, "Cues"};
  // One weight for two snapshots is an error. It is logged, and the Play action after it still
  // runs.
  Load({{kFirst, {Action::MixerTransitionToSnapshots{mixer, snapshots, {1}, 0}, Play{Share(sound)}}},
        {kSecond, {Action::MixerTransitionToSnapshots{mixer, snapshots, {1, 1}, 1}}},
        {kThird, {Action::MixerSetParameter{mixer, "Cues", Action::ActionFloatValueSource::EventValue}}}});
  kFirst.Invoke();
  EXPECT_TRUE(log.Contains("Caught exception while trying to transition to snapshots"));
  const float full = After(100ms).Total();

  kSecond.Invoke();
  After(500ms);
  // Equal weights of 0 and -40 dB aim at -20 dB over one second, so half way it is -10. At the end
  // -20 dB gives a tenth of the amplitude.
  EXPECT_NEAR(mixer->Parameter("Cues"), -10, 0.5F);
  EXPECT_NEAR(After(600ms).Total() / full, 0.1F, 0.01F);
  // The parameter set by the event takes the place of the blended value.
  kThird.InvokeWithValue(0.25F);
  EXPECT_FLOAT_EQ(mixer->Parameter("Cues"), 0.25F);
}

TEST_F(AudioServiceTest, DestroyedSetupTakesOnlyItsOwnSoundsAndMappings) {
  // The first Play has no asset: it only logs, and the second action of the same event still
  // plays.
  auto& setup = Load({{kFirst, {Play{}, Play{Share(Tone())}}}});
  Load({{kSecond, {Play{Share(Tone())}}}});
  kFirst.Invoke();
  kSecond.Invoke();
  EXPECT_TRUE(
      log.Contains("Play action on AudioPackage 'Test' was triggered but it has no assigned AudioPlayableAsset"));
  EXPECT_EQ(Playing(), 2);

  setup.Destroy();
  RunFrames();
  // The mapping went with its setup, so this starts nothing, and only the looping tone of kSecond
  // is left.
  kFirst.Invoke();
  EXPECT_EQ(Playing(), 1);
}

TEST_F(AudioServiceTest, TesterSpeaksItsTextWhileEnabled) {
  Load({{kFirst, {Action::Speak{.speechSetup = Share(SpeechSetup{})}}}});
  auto& tester = AddObject().Add<AudioEventInvokeTester>();
  tester.eventAsset = kFirst;
  // The braces must come through as they are, not be taken for a format placeholder.
  tester.value = "Low {battery}";
  kFirst.InvokeWithValue(1.0F);
  RunFor(21s);
  tester.SetEnabled(false);
  RunFor(10s);
  // Counted after both waits: the ten seconds in which the tester is disabled add nothing to the
  // four.
  EXPECT_EQ(log.Count("'Speaking' text to speech \"Low {battery}\""), 4);
  EXPECT_FALSE(log.Contains("Reached max number"));
}

TEST_F(AudioServiceTest, EveryCueOfTheSceneIsHeard) {
  using namespace Cues;
  Engine::Instantiate(scene.Root(), "Audio", BuildAudioSetup);
  for (const AudioEvent cue :
       {kCalibrationDone, kKey, kSliderGrabbed, kSliderReleased, kSliderTick, kInfoMessage, kWarningMessage,
        kErrorMessage, kMapGrabbed, kMapReleased, kMapTick, kMarkerGrabbed, kMarkerReleased, kMarkerDestroyed}) {
    cue.Invoke(scene.Head());
    // A wait of 1 ms still runs one whole frame, so the cue must be heard in its first frame.
    EXPECT_GT(After(1ms).Total(), 0.01F) << cue.name;
    EXPECT_LT(After(1s).Total(), kSilence) << cue.name;
  }
  // The rotor sound gets its speed before it starts. Unlike the cues above it must still be heard
  // after three seconds, until it is stopped.
  kRotorSpeed.InvokeWithValue(1.0F, scene.Head());
  kRotorsStarted.Invoke(scene.Head());
  EXPECT_GT(After(3s).Total(), 0.01F);
  kRotorsStopped.Invoke(scene.Head());
  EXPECT_LT(After(1s).Total(), kSilence);
}

TEST(ClipSelectionTest, EachMethodKeepsItsOrder) {
  using Method = CollectionElementSelectionMethod;
  const auto draw = [](Method method) {
    // The clips are null, since only their number matters for choosing an index.
    ClipSelectionRecord record(Share(Sound{.audioClips = {5, nullptr}, .clipSelectionMethod = method}));
    std::vector<std::size_t> indices(500);
    std::ranges::generate(indices, [&] { return record.NextClipIndex(); });
    EXPECT_THAT(std::set(indices.begin(), indices.end()), testing::ElementsAre(0, 1, 2, 3, 4));
    return indices;
  };
  // Compares the list with itself shifted by five places.
  const auto repeatsEveryFive = [](const auto& list) { return std::equal(list.begin() + 5, list.end(), list.begin()); };

  // Index 7 wraps round the five clips to 2.
  EXPECT_EQ(draw(Method::InOrder)[7], 2);
  // The order is shuffled once and then repeated, not shuffled anew for each round.
  EXPECT_TRUE(repeatsEveryFive(draw(Method::InShuffledOrder)));
  EXPECT_FALSE(repeatsEveryFive(draw(Method::RandomFree)));
  const auto weighted = draw(Method::HistoryWeightedRandom);
  EXPECT_EQ(std::ranges::adjacent_find(weighted), weighted.end()) << "a clip was played twice in a row";
}

}  // namespace
}  // namespace Corvendale::Audio
