/*
 * Drives the program through its standard input and output as calls with answers. Run sends the
 * lines followed by an echo of a numbered marker, pumps until that marker comes back and keeps
 * what was printed before it as the answer. Ask builds on Run, and the methods that need a
 * command's output build on Ask. The log and the peak memory are read from files instead, without
 * a script line.
 */
#include "tests/system/support/program.h"

#include <regex>
#include <set>

#include <fmt/format.h>

#include "core/tools/strings.h"
#include "tests/support/waiting.h"

namespace Corvendale::Testing {
namespace {

constexpr Duration kLongestRun = 240s;
constexpr std::size_t kReportedErrorBytes = 6000;

std::filesystem::path PrepareDataFolder(const Launch& launch, const TemporaryFolder& scratch) {
  const std::filesystem::path folder = launch.dataFolder.empty() ? scratch / "data" : launch.dataFolder;
  // Without settings an existing file stays as it is, so a second start on the same folder finds
  // what the first one left.
  if (!launch.settings.empty()) WriteFile(folder / "OrvaneSettings.dat", launch.settings);
  return folder;
}

std::vector<std::string> CommandLine(const Launch& launch, const std::filesystem::path& dataFolder) {
  // The launcher goes first, so that a wrapping command receives the program and its options as
  // arguments.
  std::vector<std::string> command = launch.launcher;
  command.insert(command.end(), {BuildPath(launch.executable), "--display", launch.display, "--size", launch.size,
                                 "--data-dir", dataFolder, "--script", "-"});
  return command;
}

std::string Tail(const std::string& text) {
  // The min keeps the unsigned subtraction from wrapping: a text of 100 bytes starts at 0 and is
  // kept whole.
  return text.substr(text.size() - std::min(text.size(), kReportedErrorBytes));
}

}  // namespace

Environment ProgramEnvironment(const std::map<std::string, std::string>& additions) {
  Environment environment = CurrentEnvironment();
  // Removal comes before the additions, so a launch can still set such a variable itself, as a
  // window launch does with DISPLAY.
  std::erase_if(environment, [](const auto& variable) {
    return variable.first.starts_with("ORVANE_") || variable.first.ends_with("DISPLAY");
  });
  environment["ALSOFT_DRIVERS"] = "null";
  // The software renderer would take every core, and tests run side by side.
  environment["LP_NUM_THREADS"] = "2";
  for (const auto& [name, value] : additions) environment[name] = value;
  return environment;
}

// Relies on the order in which the class declares its members: scratch must exist before a folder
// is prepared in it, and the settings must be written before the process starts.
Program::Program(const Launch& launch)
    : dataFolder(PrepareDataFolder(launch, scratch)),
      process(CommandLine(launch, dataFolder), ProgramEnvironment(launch.environment)) {}

testing::AssertionResult Program::Run(std::string_view lines) {
  const std::string marker = fmt::format("-- done {} --\n", ++runCount);
  // A first run of "wait 0" sends "wait 0", then "echo -- done 1 --". The count keeps one run's
  // marker from being taken for another's.
  process.Write(fmt::format("{}\necho {}", lines, marker));
  const auto markerAt = [&] { return process.Output().find(marker, outputRead); };
  // An exit ends the wait too, so a failed line is reported without sitting out the limit.
  const bool inTime = PumpUntil([&] { return markerAt() != std::string::npos || process.HasExited(); }, kLongestRun);
  // Searched anew after the wait, since the marker decides and not the exit: a program that
  // finished the lines and then ended still counts as a success.
  const std::size_t end = markerAt();
  if (end == std::string::npos) {
    return testing::AssertionFailure() << (inTime ? "The program ended in: " : "The program hangs in: ") << lines
                                       << '\n'
                                       << Tail(process.Errors());
  }
  answer = process.Output().substr(outputRead, end - outputRead);
  // Moves past the marker and its newline, so the next answer starts with the next command's own
  // output.
  outputRead = end + marker.size();
  return testing::AssertionSuccess();
}

std::string Program::Ask(std::string_view line) {
  const testing::AssertionResult result = Run(line);
  if (!result) throw std::runtime_error(result.message());
  return answer;
}

std::vector<std::string> Program::Lines(std::string_view command) {
  const std::string output = Ask(command);
  std::vector<std::string> lines;
  for (const std::string_view line : Split(output, '\n')) {
    if (!line.empty()) lines.emplace_back(line);
  }
  return lines;
}

Engine::Bitmap Program::Screenshot(std::string_view name) {
  const std::filesystem::path file = scratch / "screenshot.png";
  Ask("screenshot " + file.string());
  const std::string bytes = ReadFile(file);
  if (!name.empty()) WriteFile(BuildPath(fmt::format("screenshots/{}.png", name)), bytes);
  return Engine::DecodeImage(bytes).value();
}

std::map<std::string, double> Program::Stats() {
  const std::string report = Ask("stats");
  const std::regex member(R"re("(\w+)": ([0-9.]+))re");
  std::map<std::string, double> stats;
  for (std::sregex_iterator match(report.begin(), report.end(), member), end; match != end; ++match) {
    stats[match->str(1)] = std::stod(match->str(2));
  }
  return stats;
}

double Program::PeakMegabytes() {
  const std::filesystem::path folder = fmt::format("/proc/{}", process.Id());
  const std::string status = ReadFile(folder / "status");
  const std::size_t at = status.find("VmHWM:");
  if (at == std::string::npos) throw std::runtime_error("The program's peak memory is unknown");
  // Skips the 6 characters of "VmHWM:"; stod passes over the blanks and stops at the unit, so
  // 204800 kB gives 200 megabytes.
  const double kilobytes = std::stod(status.substr(at + 6));
  WriteFile(folder / "clear_refs", "5");  // the peak starts anew from what it holds now
  return kilobytes / 1024;
}

double Program::SettledMegabytes() {
  double last = Stats().at("rss_mb");
  for (int second = 0; second < 60; ++second) {
    EXPECT_TRUE(Run("wait 1"));
    const double now = Stats().at("rss_mb");
    // A fall gives a negative difference and so counts as settled too.
    if (now - last < 1) return now;
    last = now;
  }
  ADD_FAILURE() << "The memory did not settle";
  return last;
}

std::string Program::Log() const {
  std::error_code noFolderYet;
  // The set sorts the paths, as a directory iterator promises no order. With the error code, a
  // folder that doesn't exist yet gives an empty log instead of an exception.
  const std::set<std::filesystem::path> files(std::filesystem::directory_iterator(dataFolder / "Logs", noFolderYet),
                                              {});
  std::string log;
  for (const std::filesystem::path& file : files) log += ReadFile(file);
  return log;
}

testing::AssertionResult Program::WaitForLog(std::string_view part, Duration limit) const {
  if (PumpUntil([&] { return Log().find(part) != std::string::npos; }, limit)) return testing::AssertionSuccess();
  return testing::AssertionFailure() << "The log lacks \"" << part << "\":\n" << Tail(Log());
}

int Program::Quit() {
  process.CloseInput();
  const int status = process.WaitForExit();
  // A sanitizer's report, for one, is only in the errors.
  if (status != 0) fmt::print(stderr, "The program ended with {}:\n{}\n", status, Tail(process.Errors()));
  return status;
}

int Occurrences(std::string_view text, std::string_view part) {
  int count = 0;
  // Moves on by one character only, so overlapping hits count: "aa" stands twice in "aaa".
  for (auto at = text.find(part); at != text.npos; at = text.find(part, at + 1)) ++count;
  return count;
}

}  // namespace Corvendale::Testing
