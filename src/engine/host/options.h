#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "engine/display/display.h"

namespace Corvendale::Engine {

struct Options {
  DisplayOptions display;
  std::string dataFolder;             // empty for the default
  std::optional<std::string> script;  // a file, or "-" for standard input
};

enum class ExitStatus { Success, Failure, BadOptions };

// Gives an exit status instead once it has printed the help, the version or what is wrong.
std::variant<Options, ExitStatus> ParseOptions(int argc, const char* const* argv, const std::string& program,
                                               std::string_view version);

}  // namespace Corvendale::Engine
