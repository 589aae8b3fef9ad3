#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tools/town/canvas.h"
#include "tools/town/town.h"

namespace Corvendale::Town {

// Writes the town's names on its street map.
class Lettering {
 public:
  Lettering(const Model& town, const std::filesystem::path& fontFile);

  // The names that suit this zoom level.
  void Paint(Canvas& canvas, int zoom) const;

  // A line of text as distances to its outline.
  struct Line {
    int width = 0;
    std::vector<std::uint8_t> distances;
  };

 private:
  std::vector<Label> labels;
  std::map<std::string, Line> lines;
};

}  // namespace Corvendale::Town
