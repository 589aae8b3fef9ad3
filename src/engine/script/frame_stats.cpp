/*
 * Gathers each frame's CPU time and the highest draw and triangle counts, until TakeReport turns
 * them into one line and starts afresh.
 */
#include "engine/script/frame_stats.h"

#include <fstream>

#include <fmt/format.h>
#include <unistd.h>

namespace Corvendale::Engine {
namespace {

constexpr std::size_t kFramesWithoutAllocation = 72 * 600;

double ResidentMegabytes() {
  double totalPages = 0;
  double residentPages = 0;
  // The second field counts resident pages. If the file cannot be read, the result is 0.
  std::ifstream("/proc/self/statm") >> totalPages >> residentPages;
  return residentPages * sysconf(_SC_PAGESIZE) / (1024 * 1024);
}

// Takes the nearest rank, rounded up: of 10 values, 50 gives the fifth and 99 the tenth. `percent`
// must be at least 1, or the index wraps.
float Percentile(const std::vector<float>& sorted, std::size_t percent) {
  return sorted.empty() ? 0 : sorted[(sorted.size() * percent + 99) / 100 - 1];
}

}  // namespace

FrameStats::FrameStats() { cpuMilliseconds.reserve(kFramesWithoutAllocation); }

void FrameStats::Add(const FrameCost& cost) {
  cpuMilliseconds.push_back(std::chrono::duration<float, std::milli>(cost.cpuTime).count());
  mostDrawCalls = std::max(mostDrawCalls, cost.drawCalls);
  mostTriangles = std::max(mostTriangles, cost.triangles);
}

std::string FrameStats::TakeReport() {
  std::ranges::sort(cpuMilliseconds);
  std::string report = fmt::format(
      R"({{"frames": {}, "cpu_ms_p50": {:.3f}, "cpu_ms_p99": {:.3f}, "draw_calls": {}, "triangles": {}, "rss_mb": {:.1f}}})",
      cpuMilliseconds.size(), Percentile(cpuMilliseconds, 50), Percentile(cpuMilliseconds, 99),
      std::exchange(mostDrawCalls, 0), std::exchange(mostTriangles, 0), ResidentMegabytes());
  // Keeps the capacity, so later runs reuse the memory.
  cpuMilliseconds.clear();
  return report;
}

}  // namespace Corvendale::Engine
