/*
 * Runs a script of commands, read line by line, against the simulated user and the renderer. Run
 * takes the next command from the line source, Execute splits it through Arguments and awaits the
 * commands that take time, and ExecuteAtOnce handles those that finish within the call. Every
 * failure, be it a bad argument, an unknown command or an unmet expectation, travels as an
 * exception up to Run, which reports it and ends the script there. Answers go to standard output,
 * failures to standard error.
 */
#include "engine/script/script_runner.h"

#include <charconv>
#include <cstdio>
#include <fstream>
#include <stdexcept>

#include "core/logging/logger.h"
#include "core/tools/strings.h"
#include "engine/input/simulator.h"
#include "engine/script/clipped.h"
#include "engine/script/overlaps.h"
#include "engine/text/shown_texts.h"
#include "engine/widgets/operating.h"

namespace Corvendale::Engine {
namespace {

// Between two looks at the texts, which walk the whole scene.
constexpr double kExpectPollSeconds = 0.05;
// By Axis.
constexpr std::array<std::string_view, kAxisCount> kAxisNames = {"left-x", "left-y", "right-x", "right-y", "trigger"};

// Flushes after each line, so that a program reading through a pipe gets the answer at once and
// not when a buffer fills.
void Print(std::FILE* stream, std::string line) {
  line += '\n';
  std::fwrite(line.data(), 1, line.size(), stream);
  std::fflush(stream);
}

// The line as a failure reports it. What `type` presses may be a password, so its text stays out.
std::string_view Reported(std::string_view line) {
  return line.substr(0, line.find_first_of(" \t")) == "type" ? std::string_view("type ***") : line;
}

// True if one shown text contains `part`, letter case included; a phrase split over two texts is
// not found.
bool IsTextShown(std::string_view part) {
  return std::ranges::any_of(ShownTexts(), [&](const std::string& text) { return text.find(part) != text.npos; });
}

}  // namespace

// The words of a line, taken one by one. Whatever is missing, malformed or left over throws.
class ScriptRunner::Arguments {
 public:
  // Keeps only a view, so the string behind `line` must outlive this object.
  explicit Arguments(std::string_view line) : rest(Trim(line)) {}

  // Gives an empty word once nothing is left and does not throw, so callers must check for it.
  std::string_view Word() {
    const std::string_view word = rest.substr(0, rest.find_first_of(" \t"));
    rest = Trim(rest.substr(word.size()));
    return word;
  }

  // Takes everything left, a "#" included, since a text may contain one.
  std::string Rest() {
    if (rest.empty()) throw std::runtime_error("a text is missing");
    return std::string(std::exchange(rest, {}));
  }

  std::string RestIfAny() { return std::string(std::exchange(rest, {})); }

  float Number() {
    const std::string_view word = Word();
    if (word.empty()) throw std::runtime_error("a number is missing");
    float number = 0;
    const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), number);
    // The whole word must be used up, so "1.5x" fails; from_chars also accepts "inf" and "nan",
    // hence the check for a finite number.
    if (error != std::errc() || end != word.data() + word.size() || !std::isfinite(number)) {
      throw std::runtime_error(fmt::format("\"{}\" is not a number", word));
    }
    return number;
  }

  // Always a line's last argument.
  float Seconds() {
    const float seconds = Number();
    if (seconds < 0) throw std::runtime_error("a time cannot be negative");
    // Checked before the caller starts its wait or gesture, so a line with words left over fails
    // without spending that time.
    End();
    return seconds;
  }

  // Braces evaluate their elements from left to right, which is what makes the three words x, y
  // and z in that order.
  Vec3 Point() { return {Number(), Number(), Number()}; }

  std::optional<Vec3> PointOrOff() {
    // Compares all that is left, so "off" must be the last thing on the line.
    if (rest != "off") return Point();
    rest = {};
    return std::nullopt;
  }

  Axis AxisName() {
    const auto* found = std::ranges::find(kAxisNames, Word());
    if (found == kAxisNames.end()) {
      throw std::runtime_error(fmt::format("the axes are {}", fmt::join(kAxisNames, ", ")));
    }
    // The position in the table is the value of the axis: "right-x", at index 2, becomes Axis 2.
    // The names must therefore stay in the order of the enum.
    return static_cast<Axis>(found - kAxisNames.begin());
  }

  // A "#" here begins a comment.
  void End() const {
    if (!rest.empty() && !rest.starts_with('#')) throw std::runtime_error(fmt::format("unexpected \"{}\"", rest));
  }

 private:
  std::string_view rest;
};

ScriptRunner::ScriptRunner(LineSource& lines, Simulator& user, FrameRenderer& renderer)
    : lines(lines),
      user(user),
      renderer(renderer),
      frames(renderer.OnFrame.Subscribe([this](const FrameCost& cost) { stats.Add(cost); })) {
  tasks.Start(Run());
}

Task<> ScriptRunner::Run() {
  int number = 0;
  std::string line;
  try {
    while (!lines.HasEnded()) {
      // A whole frame lies between two commands, so each sees what the one before it did.
      co_await WaitFor(Phase::EndOfFrame);
      // Blank lines and comments are skipped within the same frame, but still counted, so the
      // number reported matches the script's own. If no whole line has arrived yet, the outer loop
      // tries again a frame later.
      while (const std::optional<std::string> next = lines.Next()) {
        ++number;
        line = Trim(*next);
        if (line.empty() || line.starts_with('#')) continue;
        co_await Execute(line);
        break;
      }
    }
  } catch (...) {
    failed = true;
    std::string report =
        fmt::format("Script line {} ({}) failed: {}", number, Reported(line), Describe(std::current_exception()));
    for (const std::string& text : ShownTexts()) report += "\n  shown: " + text;
    Print(stderr, std::move(report));
  }
}

// Takes the line by value: the coroutine then owns the text that `arguments` and `command` view,
// across every suspension.
Task<> ScriptRunner::Execute(std::string line) {
  Arguments arguments(line);
  const std::string_view command = arguments.Word();
  if (command == "wait") {
    co_await WaitSeconds(arguments.Seconds());
  } else if (command == "pinch") {
    co_await user.Pinch(arguments.Seconds());
  } else if (command == "drag") {
    // Read into a variable first, because the order in which a call's arguments are evaluated is
    // not fixed, and the time must come after the point.
    const Vec3 to = arguments.Point();
    co_await user.Drag(to, arguments.Seconds());
  } else if (command == "click") {
    co_await Click(user, arguments.Rest());
  } else if (command == "type") {
    co_await Type(user, arguments.Rest());
  } else if (command == "expect" || command == "expect-no") {
    co_await Expect(arguments.Rest(), command == "expect");
  } else if (command == "screenshot") {
    co_await Screenshot(arguments.Rest());
  } else if (!ExecuteAtOnce(command, arguments)) {
    throw std::runtime_error("there is no such command");
  }
  // Commands done at once have already acted by now: "press now" presses, then fails on "now".
  arguments.End();
}

// False only if the command is unknown, in which case no argument has been read.
bool ScriptRunner::ExecuteAtOnce(std::string_view command, Arguments& arguments) {
  if (command == "head") {
    const Vec3 position = arguments.Point();
    const float yawDeg = arguments.Number();
    user.PlaceHead(position, yawDeg, arguments.Number());
  } else if (command == "point") {
    if (const auto point = arguments.PointOrOff()) {
      user.PointAt(*point);
    } else {
      user.HideHand(Handedness::Right);
    }
  } else if (command == "press" || command == "release") {
    user.SetPinching(command == "press");
  } else if (command == "gaze") {
    user.GazeAt(arguments.Point());
  } else if (command == "touch") {
    user.Touch(arguments.PointOrOff());
  } else if (command == "palm") {
    user.ShowPalm(arguments.PointOrOff(), Handedness::Left);
  } else if (command == "axis") {
    const Axis axis = arguments.AxisName();
    user.SetAxis(axis, arguments.Number());
  } else if (command == "texts") {
    for (std::string& text : ShownTexts()) Print(stdout, std::move(text));
  } else if (command == "overlaps") {
    for (std::string& overlap : FindOverlaps(renderer.ViewPixels())) Print(stdout, std::move(overlap));
  } else if (command == "clipped") {
    for (std::string& clipped : FindClipped(renderer.ViewPixels(), arguments.RestIfAny())) {
      Print(stdout, std::move(clipped));
    }
  } else if (command == "places") {
    for (std::string& place : FindPlaces(renderer.ViewPixels(), arguments.RestIfAny())) Print(stdout, std::move(place));
  } else if (command == "stats") {
    Print(stdout, stats.TakeReport());
    renderer.DrawEveryFrame();
  } else if (command == "echo") {
    Print(stdout, arguments.Rest());
  } else {
    return false;
  }
  return true;
}

// Looks before it waits, so a condition already met costs no time. "expect-no" passes at the first
// look that does not find the text, even if it would appear later.
Task<> ScriptRunner::Expect(std::string text, bool shown) {
  const double deadline = Time::Now() + kPatienceSeconds;
  while (IsTextShown(text) != shown) {
    if (Time::Now() >= deadline) throw std::runtime_error(shown ? "no such text is shown" : "the text is still shown");
    co_await WaitSeconds(kExpectPollSeconds);
  }
}

Task<> ScriptRunner::Screenshot(std::string file) {
  // Must come before the wait, so that the request is in place when the frame is rendered and the
  // picture can be taken afterwards.
  renderer.RequestCapture();
  co_await WaitFor(Phase::Render);
  const std::optional<Bitmap> picture = renderer.TakeCapture();
  if (!picture) throw std::runtime_error("the frame could not be drawn");
  std::ofstream stream(file, std::ios::binary);
  // Flushing inside the condition brings out errors in the final write too; a file that could not
  // be opened fails here as well.
  if (!(stream << EncodePng(*picture) << std::flush)) throw std::runtime_error("the file cannot be written");
}

}  // namespace Corvendale::Engine
