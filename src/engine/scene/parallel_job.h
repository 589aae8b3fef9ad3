#pragma once

#include <cstddef>
#include <type_traits>
#include <utility>

namespace Corvendale::Engine {

// Runs `body(begin, end)` over the indices 0 to `count` - 1 in batches of `batch`, on the job workers and on the
// calling thread at once, and returns when every batch has run. The batches may run in any order and at the same
// time, so each must touch only what is its own and read only what nothing changes meanwhile. An exception thrown by
// a batch ends the program, and a batch must not start a job of more than one batch itself, which would wait for ever
// on the one it belongs to. Once the workers have started, it allocates nothing; a count within one batch runs on the
// calling thread alone.
template <class Body>
void ParallelFor(std::size_t count, std::size_t batch, Body&& body);

// How many threads the jobs run on besides the caller.
std::size_t JobWorkerCount();

namespace Detail {

using BatchFunction = void (*)(void* context, std::size_t begin, std::size_t end);
void RunParallel(std::size_t count, std::size_t batch, BatchFunction run, void* context);

}  // namespace Detail

template <class Body>
void ParallelFor(std::size_t count, std::size_t batch, Body&& body) {
  if (count == 0) return;
  if (batch == 0 || count <= batch) return body(std::size_t{0}, count);
  using Plain = std::remove_reference_t<Body>;
  Detail::RunParallel(
      count, batch,
      [](void* context, std::size_t begin, std::size_t end) { (*static_cast<Plain*>(context))(begin, end); },
      const_cast<void*>(static_cast<const void*>(&body)));
}

}  // namespace Corvendale::Engine
