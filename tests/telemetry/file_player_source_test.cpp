/*
 * Plays small recordings from a temporary folder through the file player and checks what it sends,
 * when, and in which playing state. The player first reads the file in its own initialization,
 * which must be over before Play may be called. After that a stepped clock moves playback on only
 * as the tests pump it, so each envelope can be tied to an exact position.
 */
#include "telemetry/sources/file_player_source.h"

#include <gmock/gmock.h>

#include "core/records/wire_conversions.h"
#include "tests/support/files.h"
#include "tests/support/log_capture.h"
#include "tests/support/waiting.h"
#include "tests/telemetry/support/envelope_builder.h"

namespace Corvendale::Telemetry {
namespace {

using testing::ElementsAre;
using Testing::PumpFor;

std::string RecordingAt(const std::vector<int>& timestamps) {
  std::vector<DataEnvelope> envelopes;
  for (const int timestamp : timestamps)
    envelopes.push_back(Testing::Envelope(fmt::format("gimbal {{ timestamp: {} }}", timestamp)));
  return Testing::Recording(envelopes);
}

class FilePlayerTest : public testing::Test {
 protected:
  // Returns while the file may still be unread, which the dispose test needs. The subscriptions
  // are made before any pumping.
  void StartReading(const std::string& bytes) {
    Testing::WriteFile(folder / "flight.bytes", bytes);
    player.emplace(folder / "flight.bytes");
    subscriptions +=
        player->OnData.Subscribe([this](const DataEnvelope& envelope) { sent.push_back(GetTimestamp(envelope)); });
    subscriptions += player->IsPlayingChanged.Subscribe([this](bool isPlaying) { playing.push_back(isPlaying); });
  }

  // Waits for the end of reading, not for its success: a broken file gets through as well.
  void Open(const std::string& bytes = RecordingAt({1000, 1100, 1300})) {
    StartReading(bytes);
    ASSERT_TRUE(Testing::PumpUntil([this] { return player->IsInitialized(); }));
  }

  // Goes on from the current position and hands over only what was sent since the last call, as
  // the exchange empties the list.
  std::vector<std::uint64_t> PlayFor(Duration time) {
    if (!player->IsPlaying()) player->Play();
    PumpFor(clock, time, 5ms);
    return std::exchange(sent, {});
  }

  SteppedClock clock;
  Testing::LogCapture log;
  Testing::TemporaryFolder folder;
  std::optional<TelemetrySourceFilePlayer> player;
  std::vector<std::uint64_t> sent;
  std::vector<bool> playing;
  Subscriptions subscriptions;
};

// After 95 ms only the envelope at 0 is out; 5 ms more reach the second at 100. At double speed 95
// ms cover 190, up to 290, and the last 5 ms reach the end at 300.
TEST_F(FilePlayerTest, PlaysAtItsSpeedPausesAndRewindsAtTheEnd) {
  Open();
  EXPECT_EQ(player->FileLenghTime(), 300ms);
  EXPECT_THAT(PlayFor(95ms), ElementsAre(1000));
  player->Pause();
  PumpFor(clock, 1s);
  EXPECT_THAT(PlayFor(5ms), ElementsAre(1100));
  player->PlaybackSpeed.Set(2);
  EXPECT_THAT(PlayFor(95ms), ElementsAre());
  EXPECT_THAT(PlayFor(5ms), ElementsAre(1300));
  EXPECT_THAT(playing, ElementsAre(true, false, true, false));
  EXPECT_EQ(player->PlaybackPositionTime().Value(), 0s);
}

TEST_F(FilePlayerTest, TimestampsKeepRisingWhenLoopingAndPlayingBackwards) {
  Open();
  int loops = 0;
  subscriptions += player->LoopPointReached.Subscribe([&] { ++loops; });
  player->SetLoop(true);
  // The second pass is shifted by 600, so 1000 comes back as 1600. Playback stops at position 150,
  // which is 450 less the file's 300.
  EXPECT_THAT(PlayFor(450ms), ElementsAre(1000, 1100, 1300, 1600, 1700));
  EXPECT_EQ(loops, 1);

  player->SetLoop(false);
  player->PlaybackSpeed.Set(-1);
  // Backwards from 150, the envelope at 100 goes out first and the one at 0 follows with a
  // timestamp 100 higher. Playback that ends at the start rewinds to the other end, 300.
  EXPECT_THAT(PlayFor(1s), ElementsAre(1700, 1800));
  EXPECT_EQ(player->PlaybackPositionTime().Value(), 300ms);
}

TEST_F(FilePlayerTest, SeeksWithinTheFileOnly) {
  Open();
  player->GoToPlaybackTime(100ms);
  player->GoToPlaybackTime(301ms);
  player->GoToPlaybackTime(-1ms);
  EXPECT_EQ(log.Count("[E]"), 2);
  EXPECT_TRUE(
      log.Contains("(00:00:00.3010000) is outside the the time span of the file (00:00:00 to 00:00:00.3000000)"));
  // Both refused seeks left the position at 100 ms, and the envelope at exactly that time is still
  // sent.
  EXPECT_THAT(PlayFor(5ms), ElementsAre(1100));
  player->Stop();
  EXPECT_EQ(player->PlaybackPositionTime().Value(), 0s);
  player->GoToPlaybackTime(101ms);
  EXPECT_THAT(PlayFor(1s), ElementsAre(1300));

  const TelemetrySourceFilePlayer::Filter late[] = {
      [](const DataEnvelope& envelope) { return GetTimestamp(envelope) > 1000; }};
  EXPECT_THAT(player->GetMessageTimesMatching(late), ElementsAre(ElementsAre(100ms, 300ms)));
}

TEST_F(FilePlayerTest, SurvivesCallbacksThatSeekFailOrPause) {
  Open();
  Subscription meddler = player->OnData.Subscribe([this](const DataEnvelope&) {
    player->GoToPlaybackTime(300ms);
    throw std::runtime_error("broken");
  });
  EXPECT_THAT(PlayFor(1s), ElementsAre(1000));
  EXPECT_TRUE(log.Contains("Caught exception while trying to send DataEnvelope: broken"));

  meddler = player->PlaybackPositionTime().ValueChanged.Subscribe([this](Duration time) {
    if (time == 50ms) player->GoToPlaybackTime(300ms);
  });
  EXPECT_THAT(PlayFor(1s), ElementsAre(1000));

  Open(RecordingAt({5, 5}));
  // Both envelopes are due at once, yet a pause during the first must hold back the second.
  meddler = player->OnData.Subscribe([this](const DataEnvelope&) { player->Pause(); });
  EXPECT_THAT(PlayFor(1s), ElementsAre(5));
}

TEST_F(FilePlayerTest, AFileWithoutLengthLoopsOnceAFrame) {
  Open(RecordingAt({5, 5}));
  EXPECT_EQ(player->FileLenghTime(), 10ms);
  player->SetLoop(true);
  EXPECT_EQ(PlayFor(10ms).size(), 6U);
}

TEST_F(FilePlayerTest, ABrokenFileLeavesItWithoutData) {
  // The good envelope before the bad bytes is given up together with them.
  Open(RecordingAt({1}) + "\xFF\xFF\xFF\x7F");
  EXPECT_TRUE(player->InitializationError());
  EXPECT_FALSE(player->HasData());
  EXPECT_THAT(PlayFor(10ms), ElementsAre());
  EXPECT_TRUE(log.Contains("Got Play request but there is no data to play."));
}

TEST_F(FilePlayerTest, DisposeEndsReadingAndPlayback) {
  StartReading(RecordingAt({1, 2}));
  EXPECT_THROW(player->Play(), std::logic_error);
  TaskScope waiting;
  waiting.Start(player->Initialization());
  EXPECT_TRUE(waiting.IsRunning());
  player->Dispose();
  PumpFor(clock, 10ms);
  EXPECT_FALSE(waiting.IsRunning());
  EXPECT_FALSE(player->HasData());

  Open();
  player->Play();
  player->Dispose();
  PumpFor(clock, 1s);
  // The envelope at position 0 is out, and none follows the disposal.
  EXPECT_THAT(sent, ElementsAre(1000));
  EXPECT_THAT(playing, ElementsAre(true, false));
  EXPECT_THROW(player->Stop(), std::logic_error);
}

}  // namespace
}  // namespace Corvendale::Telemetry
