/*
 * A recorder appends reported aircraft to a file as lines of JSON, and a playback task publishes
 * such lines again in an endless loop. Playback parses the whole recording in the background
 * before it sends anything, so one unreadable line keeps it from starting. The events then go out
 * through Services with their times moved to the present.
 */
#include "traffic/client/traffic_recording.h"

#include <fstream>
#include <stdexcept>

#include "core/async/completion.h"
#include "core/async/dispatcher.h"
#include "core/logging/logger.h"
#include "engine/assets/assets.h"
#include "services/events/alarm_events.h"

namespace Corvendale::Traffic {

namespace {

const Logger kRecorderLog("SafeSkyRecorder");
const Logger kPlaybackLog("SafeSkyPlaybacker");

constexpr Duration kPauseBetweenPasses = 1s;

// Signed, for a recording that is not in time order.
Duration Between(std::uint64_t earlierMs, std::uint64_t laterMs) {
  // The unsigned difference wraps and the cast turns it negative again: from 1000 to 700 gives
  // -300 ms.
  return std::chrono::milliseconds(static_cast<std::int64_t>(laterMs - earlierMs));
}

}  // namespace

void SafeSkyRecorder::AppendEventToFile(const SafeSkyTrafficEvent& event, const std::filesystem::path& path) {
  // Opened afresh for each event, so lines already written do not wait in a buffer for the
  // recorder to end.
  std::ofstream file(path, std::ios::app | std::ios::binary);
  file << event.ToJson() << '\n';
  // Closing flushes the buffer, so the check must follow it to notice a write that fails only
  // then.
  file.close();
  if (!file) throw std::runtime_error("Could not write to the traffic recording");
}

void SafeSkyRecorder::Start() {
  kRecorderLog.Info("Starting SafeSky recorder...");
  listeners.OnEvent<SafeSkyTrafficEvent>([this](const SafeSkyTrafficEvent& event) {
    // The path is looked at for each event, so it may be set or emptied after Start.
    if (filePath.empty() || !event.HasValue) return;
    try {
      AppendEventToFile(event, filePath);
    } catch (const std::exception& failure) {
      kRecorderLog.Warning("{}: {}", failure.what(), filePath.string());
    }
  });
}

std::vector<SafeSkyTrafficEvent> SafeSkyPlaybacker::ReadEventsFromFile(std::string_view text) {
  std::vector<SafeSkyTrafficEvent> events;
  while (!text.empty()) {
    // A last line without a newline ends at the end of the text. The same bound below keeps
    // remove_prefix from running past it.
    const std::size_t end = std::min(text.find('\n'), text.size());
    const std::string_view line = text.substr(0, end);
    text.remove_prefix(std::min(end + 1, text.size()));
    if (line.find_first_not_of(" \t\r") == line.npos) continue;
    events.push_back(SafeSkyTrafficEvent::FromJson(line));
  }
  return events;
}

void SafeSkyPlaybacker::Start() {
  kPlaybackLog.Info("Starting SafeSky playback...");
  StartTask(PlaybackFile());
}

Task<> SafeSkyPlaybacker::PlaybackFile() {
  std::vector<SafeSkyTrafficEvent> events;
  try {
    // Captures a copy of the asset's name, so the background work does not touch the component.
    auto read = [asset = trafficRecording] { return ReadEventsFromFile(Engine::ReadAsset(asset)); };
    events = co_await RunInBackground(std::move(read));
  } catch (const std::exception& failure) {
    kPlaybackLog.Error("Could not read the traffic recording {}: {}", trafficRecording, failure.what());
    co_return;
  }
  // An empty recording has no first event to take a time from.
  if (events.empty()) co_return;
  const std::uint64_t firstMs = events.front().Instant;
  for (;;) {
    // Each pass keeps the recorded pace from its own start, and tells the recorded times as if they were now: else
    // the plane markers would take every replayed aircraft for one long gone.
    const Instant passStart = Clock::Now();
    const std::uint64_t passStartMs = Clock::UnixMilliseconds();
    // Copied, because the time is overwritten below and the next pass needs the recorded one.
    for (SafeSkyTrafficEvent event : events) {
      const Duration sinceFirst = Between(firstMs, event.Instant);
      const Instant due = passStart + sinceFirst;
      // Events that share a time, or are out of order and already due, go out at once.
      if (Clock::Now() < due) co_await DelayUntil(due);
      // With a first event at 1000, one at 3500 in a pass that began at 90000 is sent as 92500.
      event.Instant = passStartMs + static_cast<std::uint64_t>(
                                        std::chrono::duration_cast<std::chrono::milliseconds>(sinceFirst).count());
      Services::Send(event);
    }
    // Also the one sure await in a pass: a recording of a single event is due at once, and without
    // this the loop would never yield.
    co_await Delay(kPauseBetweenPasses);
  }
}

}  // namespace Corvendale::Traffic
