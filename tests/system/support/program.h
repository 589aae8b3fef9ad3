#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <gmock/gmock.h>

#include "core/async/clock.h"
#include "tests/engine/support/pixels.h"
#include "tests/support/child_process.h"
#include "tests/support/files.h"

namespace Corvendale::Testing {

struct Launch {
  // On top of the test's own, from which every deployment setting and the desktop's display are taken out.
  std::map<std::string, std::string> environment;
  std::string settings;              // the settings file's JSON; members left out keep their defaults
  std::filesystem::path dataFolder;  // a new one unless given; give it to start twice on the same data
  std::string display = "offscreen";
  std::string size = "1280x720";
  std::string executable = "orvane";  // in the build folder
  std::vector<std::string> launcher;  // a command that starts it
};

// The real program, which runs its frames while the test gives it script lines and plays its peers. Waiting pumps the
// test's own dispatcher.
//
//   Program orvane({.environment = {{"ORVANE_TRAFFIC_URL", server.Url()}}});
//   ASSERT_TRUE(orvane.Run("click Flight"));
//   drone.Send(telemetry);
//   ASSERT_TRUE(orvane.Run("expect 120 m"));
//   EXPECT_EQ(orvane.Quit(), 0);
class Program {
 public:
  // Returns at once; the first Run returns after the start.
  explicit Program(const Launch& launch = {});

  // Runs one or more lines and waits until they are done. A failed line ends the program.
  [[nodiscard]] testing::AssertionResult Run(std::string_view lines);
  // These four throw if the program has ended.
  std::vector<std::string> Texts() { return Lines("texts"); }
  // What a command prints, one line each.
  std::vector<std::string> Lines(std::string_view command);
  // With a name, the picture is also kept as screenshots/NAME.png in the build folder.
  Engine::Bitmap Screenshot(std::string_view name = {});
  std::map<std::string, double> Stats();
  // The most resident memory the program has held since the last call, or since its start, in megabytes: what a
  // moment's need took, which a look at the memory afterwards would miss.
  double PeakMegabytes();
  // The resident memory once it has stopped growing by a megabyte a second, in megabytes; a failure if it grows for a
  // minute.
  double SettledMegabytes();

  const std::filesystem::path& DataFolder() const { return dataFolder; }
  // All log files, oldest first.
  std::string Log() const;
  [[nodiscard]] testing::AssertionResult WaitForLog(std::string_view part, Duration limit = 60s) const;

  // Ends the script and gives the exit status.
  int Quit();
  ChildProcess& Process() { return process; }

 private:
  std::string Ask(std::string_view line);

  TemporaryFolder scratch;
  std::filesystem::path dataFolder;
  ChildProcess process;
  int runCount = 0;
  std::size_t outputRead = 0;
  std::string answer;
};

// The environment that Launch describes.
Environment ProgramEnvironment(const std::map<std::string, std::string>& additions = {});

// How often `part` stands in `text`, such as a line in the program's log.
int Occurrences(std::string_view text, std::string_view part);

}  // namespace Corvendale::Testing
