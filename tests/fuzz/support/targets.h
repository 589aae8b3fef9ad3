#pragma once

#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace Corvendale::Testing {

// One parser of outside bytes, with all that its results flow into.
struct FuzzTarget {
  // Takes one input. It may throw only where the program catches, and then swallows that itself.
  using Consumer = std::function<void(std::string_view input)>;

  std::string_view name;
  // Builds what lasts from one input to the next.
  Consumer (*start)();
  // Well-formed inputs to start from.
  std::vector<std::string> (*seeds)();
};

std::span<const FuzzTarget> FuzzTargets();

}  // namespace Corvendale::Testing
