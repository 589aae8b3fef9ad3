/*
 * Turns the command line into Options by way of one callback per option, each run inside
 * `parser.parse` and writing into the same local `options`. The helpers refuse a bad value by
 * throwing CLI::ValidationError, which ends in the same handler as the parser's own errors. So the
 * caller gets either complete options or an exit status, with the message already printed.
 */
#include "engine/host/options.h"

#include <charconv>
#include <iostream>
#include <map>

#include <CLI/CLI.hpp>
#include <fmt/format.h>

#include "core/tools/strings.h"

namespace Corvendale::Engine {
namespace {

constexpr int kSmallestSide = 16;
constexpr int kLargestSide = 8192;

const std::map<std::string, DisplayKind> kDisplayKinds = {{"auto", DisplayKind::Auto},
                                                          {"xr", DisplayKind::Xr},
                                                          {"window", DisplayKind::Window},
                                                          {"offscreen", DisplayKind::Offscreen}};

// The whole text must be a number: "640px" stops at the p and fails, and so does an empty side.
// `side` may be written even when the answer is false, with 9000 for example, so it counts only
// after true.
bool ParseSide(std::string_view text, int& side) {
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), side);
  return error == std::errc() && end == text.data() + text.size() && side >= kSmallestSide && side <= kLargestSide;
}

void ParseSize(const std::string& text, DisplayOptions& display) {
  const std::vector<std::string_view> sides = Split(text, 'x');
  if (sides.size() == 2 && ParseSide(sides[0], display.width) && ParseSide(sides[1], display.height)) return;
  throw CLI::ValidationError("--size", fmt::format("expected WxH, each from {} to {}", kSmallestSide, kLargestSide));
}

void ParseKind(const std::string& text, DisplayOptions& display) {
  if (!kDisplayKinds.contains(text)) throw CLI::ValidationError("--display", "expected auto, xr, window or offscreen");
  display.kind = kDisplayKinds.at(text);
}

}  // namespace

std::variant<Options, ExitStatus> ParseOptions(int argc, const char* const* argv, const std::string& program,
                                               std::string_view version) {
  Options options;
  CLI::App parser("", program);
  const auto add = [&](const char* name, const char* value, const std::string& help,
                       const std::function<void(const std::string&)>& take) {
    parser.add_option_function<std::string>(name, take, help)->type_name(value);
  };
  add("--display", "KIND", "auto, xr, window or offscreen; auto takes a headset if there is one, else a window",
      [&](const std::string& text) { ParseKind(text, options.display); });
  // The size is read before parsing, so the help shows the defaults.
  add("--size", "WxH",
      fmt::format("Pixels of the view, {}x{} by default", options.display.width, options.display.height),
      [&](const std::string& text) { ParseSize(text, options.display); });
  add("--data-dir", "DIR", "Folder for settings and logs, by default under XDG_DATA_HOME",
      [&](const std::string& text) { options.dataFolder = text; });
  add("--script", "FILE|-", "Move the simulated head and hands by these commands, then quit",
      [&](const std::string& text) { options.script = text; });
  parser.set_version_flag("--version", fmt::format("{} {}", program, version));

  // Success, which requests for help and version throw, derives from ParseError, so it must be
  // caught first; else `--help` would end as BadOptions.
  try {
    parser.parse(argc, argv);
  } catch (const CLI::Success& request) {
    parser.exit(request);
    return ExitStatus::Success;
  } catch (const CLI::ParseError& error) {
    std::cerr << fmt::format("{}: {} (see --help)\n", program, error.what());
    return ExitStatus::BadOptions;
  }
  return options;
}

}  // namespace Corvendale::Engine
