#pragma once

#include <chrono>
#include <thread>

namespace Corvendale {

// Hands the free pages inside the allocator's heaps back to the system; what is allocated stays where it is. Any
// thread. True if some memory went back.
bool ReleaseFreeHeapPages();

// Calls ReleaseFreeHeapPages every `period` on a thread of its own, which the destructor ends and joins.
//
// Under a datagram flood the receiving threads and the main thread allocate and free tens of thousands of messages a
// second. The live heap stays flat, but the allocator keeps the freed pages between live blocks as its own, and gives
// back only what lies at the very end of a heap; that free space, about as large as the live heap after a few minutes,
// stays resident and keeps growing slowly.
class HeapTrimmer {
 public:
  explicit HeapTrimmer(std::chrono::milliseconds period);

 private:
  std::jthread thread;
};

}  // namespace Corvendale
