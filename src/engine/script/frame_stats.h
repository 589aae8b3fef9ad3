#pragma once

#include <string>
#include <vector>

#include "engine/display/frame_renderer.h"

namespace Corvendale::Engine {

// Sums up the cost of a run of frames.
class FrameStats {
 public:
  FrameStats();

  void Add(const FrameCost& cost);
  // One line of JSON on the frames since the last.
  std::string TakeReport();

 private:
  std::vector<float> cpuMilliseconds;
  std::size_t mostDrawCalls = 0;
  std::size_t mostTriangles = 0;
};

}  // namespace Corvendale::Engine
