#include "core/tools/heap_trim.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/waiting.h"

namespace Corvendale {
namespace {

using namespace std::chrono_literals;

double ResidentAnonymousMegabytes() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.starts_with("RssAnon:")) return std::stod(line.substr(8)) / 1024;
  return 0;
}

// What a flood leaves behind: blocks of a kilobyte, of which one in sixteen stays, so that the free space between them
// is whole pages that the allocator keeps unless asked to give them back. The last stays too, or freeing the rest would
// shrink the heap by itself.
class FragmentedHeap {
 public:
  static constexpr std::size_t kBlocks = 48'000;
  static constexpr std::size_t kBlockBytes = 1000;

  FragmentedHeap() {
    blocks.reserve(kBlocks);
    for (std::size_t i = 0; i < kBlocks; ++i) {
      void* block = std::malloc(kBlockBytes);
      std::memset(block, 1, kBlockBytes);
      blocks.push_back(block);
    }
    for (std::size_t i = 0; i < kBlocks; ++i) {
      if (i % 16 != 0 && i + 1 != kBlocks) std::free(std::exchange(blocks[i], nullptr));
    }
  }
  ~FragmentedHeap() {
    for (void* block : blocks) std::free(block);
  }
  FragmentedHeap(const FragmentedHeap&) = delete;
  FragmentedHeap& operator=(const FragmentedHeap&) = delete;

 private:
  std::vector<void*> blocks;
};

TEST(HeapTrimmer, GivesTheFreePagesBetweenLiveBlocksBackWhileTheBlocksStay) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "the sanitizer's allocator keeps heaps of its own";
#endif
  // About 45 MB freed, of which some 35 MB are whole pages.
  constexpr double kLeastReleasedMegabytes = 20;
  const FragmentedHeap heap;
  const double fragmented = ResidentAnonymousMegabytes();
  const HeapTrimmer trimmer(10ms);
  EXPECT_TRUE(Testing::PumpUntil([&] { return ResidentAnonymousMegabytes() < fragmented - kLeastReleasedMegabytes; }))
      << fragmented << " MB resident before, " << ResidentAnonymousMegabytes() << " MB now";
}

}  // namespace
}  // namespace Corvendale
