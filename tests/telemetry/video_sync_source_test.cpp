/*
 * Plays small recordings through the video sync source under a stepped clock and checks what is
 * raised, in which order and with which timestamps. Playback has two phases: up to the record that
 * marks the start of the video it follows the clock, which the tests move with `PumpFor`, and from
 * there it follows `FrameAvailable`. `LoopPointReached` leads back to the first phase. The fixture
 * collects the raised envelopes and the recording callbacks, and `Take` empties the former between
 * steps.
 */
#include "telemetry/sources/video_sync_source.h"

#include <gmock/gmock.h>

#include "core/records/wire_conversions.h"
#include "tests/support/files.h"
#include "tests/support/waiting.h"
#include "tests/telemetry/support/envelope_builder.h"

namespace Corvendale::Telemetry {
namespace {

using testing::ElementsAre;
using Testing::Envelope;
using Testing::PumpFor;

// The satellite count tells the envelopes apart after they have been stamped anew.
DataEnvelope At(int ms) {
  return Envelope(
      fmt::format("vehicle_telemetry {{ timestamp: {} vehicle_id_hi: 7 satellite_count: {} }}", 1000 + ms, ms));
}

DataEnvelope VideoStartsAt(int ms) {
  DataEnvelope envelope =
      Envelope(fmt::format("entity_values {{ satellite_count: {} values_dji {{ is_recording_video: true }} }}", ms));
  // The timestamp of entity values is a nested message rather than a number, so it is set by the
  // helper and not in the text.
  SetTimestamp(envelope, 1000 + ms);
  return envelope;
}

class VideoSyncTest : public testing::Test {
 protected:
  VideoSyncTest() {
    subscriptions += source.OnData.Subscribe([this](const DataEnvelope& envelope) { raised.push_back(envelope); });
    subscriptions += source.droneRecordingCallback.Subscribe([this](bool recording) { video.push_back(recording); });
  }

  // The bytes are a temporary that ends with this statement, so `Load` must have taken what it
  // needs before it returns.
  void Load(const std::vector<DataEnvelope>& envelopes) { source.Load(AsBytes(Testing::Recording(envelopes))); }

  // The recorded times of what was raised since the last call.
  std::vector<int> Take() {
    std::vector<int> times;
    for (const DataEnvelope& envelope : std::exchange(raised, {})) {
      // An envelope has just one of the two payloads, and the absent one reads as 0, so the sum is
      // the count that was set.
      times.push_back(envelope.vehicle_telemetry().satellite_count() + envelope.entity_values().satellite_count());
    }
    return times;
  }

  SteppedClock clock;
  TelemetrySourceVideoSync source;
  std::vector<DataEnvelope> raised;
  std::vector<bool> video;
  // Declared last so that it is destroyed first, while the source and the vectors its callbacks
  // fill still exist.
  Subscriptions subscriptions;
};

TEST_F(VideoSyncTest, RunsFreelyThenFollowsTheVideoAndDoesSoAgainOnEveryPass) {
  Load({At(0), At(0), At(250), At(240), VideoStartsAt(300), At(1299), At(1300)});
  source.Play();
  for (int pass = 0; pass < 2; ++pass) {
    // Without effect, as the video phase has not begun.
    source.FrameAvailable(9);
    PumpFor(clock, 240ms);
    // The record at 240 is due by now but stands behind the one at 250. Records keep their order
    // in the file and are not sorted by time.
    EXPECT_THAT(Take(), ElementsAre(0, 0));
    PumpFor(clock, 5s);
    source.FrameAvailable(0);
    // Five seconds are not enough to pass the video start at 300, and neither is frame time 0.
    EXPECT_THAT(Take(), ElementsAre(250, 240));
    source.FrameAvailable(1);
    EXPECT_EQ(GetTimestamp(raised.back()), Clock::UnixMilliseconds());
    // Offsets from the video start count here: 0 and 999 ms are raised at 1, while 1300, exactly
    // 1000 ms after it, has to wait for a later call.
    EXPECT_THAT(Take(), ElementsAre(300, 1299));
    source.FrameAvailable(60);
    EXPECT_THAT(Take(), ElementsAre(1300));
    source.LoopPointReached();
  }
  EXPECT_THAT(video, ElementsAre(true, false, true, false));
}

TEST_F(VideoSyncTest, KeepsRealTimeAndDistinctTimestampsWithGapsShorterThanAFrame) {
  std::vector<DataEnvelope> recording;
  for (int ms = 0; ms <= 600; ms += 3) recording.push_back(At(ms));
  Load(recording);
  const std::uint64_t start = Clock::UnixMilliseconds();
  source.Play();
  PumpFor(clock, 300ms, 20ms);
  // Times 0 to 300 in steps of 3 make 101 records. Each 20 ms step releases several at once, yet
  // they keep their own spacing instead of sharing the current time.
  ASSERT_EQ(raised.size(), 101U);
  for (std::size_t i = 0; i < raised.size(); ++i) EXPECT_EQ(GetTimestamp(raised[i]), start + 3 * i);
}

TEST_F(VideoSyncTest, StopEndsEitherPhaseAndPlayReplacesARunningOne) {
  Load({At(0), At(100), VideoStartsAt(200), At(300)});
  source.Play();
  source.Play();
  PumpFor(clock, 1s);
  // The first 0 is from the first `Play`. Had that run gone on beside the second, 100 would appear
  // twice.
  EXPECT_THAT(Take(), ElementsAre(0, 0, 100));
  source.Stop();
  source.Stop();
  source.FrameAvailable(5);
  source.LoopPointReached();
  EXPECT_THAT(Take(), ElementsAre());

  Load({At(0), At(0), At(100)});
  // Stops from within the delivery of the first record, so the second one, due at the same moment,
  // must not follow.
  subscriptions += source.OnData.Subscribe([this](const DataEnvelope&) { source.Stop(); });
  source.Play();
  PumpFor(clock, 1s);
  EXPECT_THAT(Take(), ElementsAre(0));
}

TEST_F(VideoSyncTest, PlaysNothingWhenEmptyAndWaitsBeforeWrapping) {
  source.Play();
  source.FrameAvailable(1);
  source.GoBackToBeginning();
  EXPECT_THAT(Take(), ElementsAre());
  Load({At(5), At(5)});
  source.Play();
  EXPECT_THAT(Take(), ElementsAre(5, 5));
  // This recording spans no time at all, so wrapping at once would loop without end. The wait lets
  // exactly one more pass into 100 ms.
  PumpFor(clock, 100ms);
  EXPECT_THAT(Take(), ElementsAre(5, 5));
}

TEST_F(VideoSyncTest, KeepsTheRecordsBeforeABrokenOne) {
  for (const std::string tail : {"\x05\x2A", "\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\x7F", "\x80", "\x01\x0A"}) {
    // `Load` throws but keeps the good record ahead of the tail. Each round loads into the same
    // source, so a single 1 also shows that the previous load was replaced.
    EXPECT_THROW(source.Load(AsBytes(Testing::Recording({At(1)}) + tail)), std::runtime_error);
    source.Play();
    EXPECT_THAT(Take(), ElementsAre(1));
  }
}

TEST_F(VideoSyncTest, GoesBackToTheGroundAtTheFirstLocationUnderAFreshIdForEachLoad) {
  const std::vector<DataEnvelope> recording = {
      At(0),
      Envelope("entity_values { timestamp { seconds: 1 } location { latitude: 60 } altitude { meanSeaLevel: 9 } }")};
  Load(recording);
  source.GoBackToBeginning();
  ASSERT_EQ(raised.size(), 10000U);
  const Wire::EntityValues last = raised.back().entity_values();
  // One envelope per millisecond, starting now: 10,000 of them end at now + 9999.
  EXPECT_EQ(ToTimestampMillis(last.timestamp()), Clock::UnixMilliseconds() + 9999);
  EXPECT_EQ(last.location().latitude(), 60);
  EXPECT_EQ(ToString(last.altitude()), R"({"aboveGroundLevel":0,"wgs84":0})");

  raised.clear();
  Load(recording);
  source.Play();
  // Both records lie at 1000 ms, so `Play` raises them without the clock moving.
  ASSERT_EQ(raised.size(), 2U);
  EXPECT_EQ(raised[0].vehicle_telemetry().vehicle_id_hi(), 7U);
  EXPECT_NE(ToUuid(raised[1].entity_values().id()), ToUuid(last.id()));
}

TEST_F(VideoSyncTest, SplitsOutEachFinishedFlight) {
  const DataEnvelope armed = Envelope("vehicle_telemetry { is_armed: true }");
  const DataEnvelope disarmed = Envelope("vehicle_telemetry { is_armed: false }");
  Load({disarmed, armed, At(1), armed, disarmed, At(2), armed, At(3)});
  const Testing::TemporaryFolder folder;
  source.SplitFile(folder.Path());
  // The flight runs from the first armed record through the disarmed one. The repeated armed
  // record starts no new file, and `At(1)`, which says nothing about arming, does not end it. The
  // last flight is never disarmed, so it gets no file.
  EXPECT_EQ(Testing::ReadFile(folder / "1.bytes"), Testing::Recording({armed, At(1), armed, disarmed}));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path()), {}), 1);
}

}  // namespace
}  // namespace Corvendale::Telemetry
