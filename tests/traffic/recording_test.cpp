/*
 * Exercises writing traffic events to a file as JSON lines and replaying such a file as live
 * events. The fixture listens for the events and notes each one's id, arrival time and instant, so
 * the tests judge replay by what listeners receive. Recorder tests send events and read the file
 * back; replay tests write a file first, then add a player that points at it.
 */
#include <gmock/gmock.h>

#include "engine/scene/object.h"
#include "services/events/alarm_events.h"
#include "tests/services/support/services_test.h"
#include "tests/support/files.h"
#include "tests/support/log_capture.h"
#include "traffic/client/traffic_recording.h"

namespace Corvendale::Traffic {
namespace {

using testing::ElementsAre;

SafeSkyTrafficEvent Aircraft(std::string id, std::uint64_t instant) {
  return {instant,
          std::move(id),
          90,
          120,
          60.1,
          24.9,
          "AIRBORNE",
          30,
          AdsbWarningLevel::Level2,
          AdsbRelativeDirection::SouthWest};
}

class RecordingTest : public Testing::ServicesTest {
 public:
  RecordingTest() {
    listeners.OnEvent<SafeSkyTrafficEvent>([this](const SafeSkyTrafficEvent& event) {
      // Events without a value carry no aircraft, so they must not count as heard.
      if (!event.HasValue) return;
      heard.emplace_back(event.Id, Clock::Now());
      instants.push_back(event.Instant);
    });
  }

  // When each aircraft was published, in seconds since the first.
  std::vector<std::pair<std::string, double>> Published() const {
    std::vector<std::pair<std::string, double>> published;
    for (const auto& [id, at] : heard)
      published.emplace_back(id, std::round(ToSeconds(at - heard[0].second) * 10) / 10);
    return published;
  }

  void Play(std::string_view recording) {
    Testing::WriteFile(folder / "recording.jsonl", recording);
    AddObject().Add<SafeSkyPlaybacker>().trafficRecording = (folder / "recording.jsonl").string();
  }

  Testing::LogCapture log;
  Testing::TemporaryFolder folder;
  std::vector<std::pair<std::string, Instant>> heard;
  std::vector<std::uint64_t> instants;
  // Declared last so that it is destroyed first: its callback writes to heard and instants.
  Listeners listeners;
};

TEST_F(RecordingTest, RecorderAppendsEachAircraftAsALineThatReplayReads) {
  auto& recorder = AddObject().Add<SafeSkyRecorder>();
  recorder.filePath = folder / "traffic.jsonl";
  RunFrames();
  // The line break and quote in the second id must be escaped, or that record would spread over
  // two lines and the count of 3 below would fail.
  const std::vector<SafeSkyTrafficEvent> sent = {Aircraft("A", 1000), Aircraft("B\n\"", 2000)};
  for (const auto& event : sent) Services::Send(event);
  // The folder does not exist, so this write fails. Only that event is lost; recording resumes
  // once the path is restored.
  recorder.filePath = folder / "missing" / "traffic.jsonl";
  Services::Send(Aircraft("lost", 3000));
  recorder.filePath = folder / "traffic.jsonl";
  Services::Send(Aircraft("C", 4000));

  const std::string recording = Testing::ReadFile(folder / "traffic.jsonl");
  EXPECT_EQ(std::ranges::count(recording, '\n'), 3);
  EXPECT_THAT(SafeSkyPlaybacker::ReadEventsFromFile(recording), ElementsAre(sent[0], sent[1], Aircraft("C", 4000)));
  EXPECT_TRUE(log.Contains("[I] [SafeSkyRecorder] Starting SafeSky recorder..."));
  EXPECT_EQ(log.Count("[W] [SafeSkyRecorder] Could not write"), 1);
}

TEST_F(RecordingTest, ReplayKeepsTheRecordedPaceOnEveryPass) {
  // Blank and whitespace-only lines between records must be skipped.
  Play(SafeSkyTrafficEvent(Aircraft("A", 1'700'000'000'000)).ToJson() + "\n\n \r\n" +
       Aircraft("B", 1'700'000'005'000).ToJson() + "\n");
  ASSERT_TRUE(RunInRealTimeUntil([&] { return !heard.empty(); }));

  // Passes start at 0, 6 and 12 s, so 12.5 s ends half a second after the fifth event.
  RunFor(12500ms);

  // 5 s between the two, and a second's pause before the next pass.
  EXPECT_THAT(Published(), ElementsAre(std::pair("A", 0.0), std::pair("B", 5.0), std::pair("A", 6.0),
                                       std::pair("B", 11.0), std::pair("A", 12.0)));
  EXPECT_TRUE(log.Contains("[I] [SafeSkyPlaybacker] Starting SafeSky playback..."));
  // Told as now, so that the plane markers do not expire them at once; still 5 s apart.
  ASSERT_EQ(instants.size(), 5U);
  EXPECT_NEAR(static_cast<double>(Clock::UnixMilliseconds() - instants[4]), 500, 100);
  EXPECT_EQ(instants[1] - instants[0], 5000U);
}

TEST_F(RecordingTest, ReplayOfABrokenOrEmptyRecordingPublishesNothing) {
  // The cut-off second line rejects the whole recording, including its valid first aircraft. A
  // recording of blank lines is merely empty and logs no error, hence the single one expected
  // below.
  for (const std::string& recording : {Aircraft("A", 1).ToJson() + "\n{\"Id\": ", std::string("\n\n")}) {
    Play(recording);
    RunFor(3s);
    EXPECT_FALSE(RunInRealTimeUntil([&] { return !heard.empty(); }, 300ms));
  }
  EXPECT_EQ(log.Count("[E] [SafeSkyPlaybacker] Could not read the traffic recording"), 1);
}

TEST_F(RecordingTest, ReplayStopsWithItsObject) {
  Play(Aircraft("A", 1).ToJson());
  ASSERT_TRUE(RunInRealTimeUntil([&] { return !heard.empty(); }));
  scene.Root().Find("Test object")->Destroy();
  // Long enough for several more passes of a one-aircraft recording, had the player survived.
  RunFor(5s);
  EXPECT_EQ(heard.size(), 1U);
}

}  // namespace
}  // namespace Corvendale::Traffic
