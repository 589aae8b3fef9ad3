#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "core/async/task.h"
#include "core/records/status.h"
#include "engine/scene/component.h"
#include "services/listeners.h"

// Development aids: traffic captured to a file, and played back in its place. A recording holds one
// SafeSkyTrafficEvent a line, as JSON.
namespace Corvendale::Traffic {

// Appends every reported aircraft to the file, if one is set.
class SafeSkyRecorder : public Engine::Component {
 public:
  std::filesystem::path filePath;

  // Throws std::runtime_error if the file cannot be written.
  static void AppendEventToFile(const SafeSkyTrafficEvent& event, const std::filesystem::path& path);

 private:
  void Start() override;
  void OnDestroyed() override { listeners.Dispose(); }

  Listeners listeners;
};

// Publishes a recording's aircraft at their recorded pace, over and over, with a second between passes.
class SafeSkyPlaybacker : public Engine::Component {
 public:
  std::string trafficRecording;  // the recording's asset

  // In file order, skipping blank lines. Throws std::exception for a line that is not an aircraft.
  static std::vector<SafeSkyTrafficEvent> ReadEventsFromFile(std::string_view text);

 private:
  void Start() override;
  Task<> PlaybackFile();
};

}  // namespace Corvendale::Traffic
