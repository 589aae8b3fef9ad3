/*
 * Replaces the global new and delete so that each thread counts its own allocations.
 */
#include "benchmarks/support/allocations.h"

#include <cstdlib>
#include <new>

namespace {
thread_local std::uint64_t allocations = 0;
}  // namespace

std::uint64_t Corvendale::Testing::AllocationCount() { return allocations; }

void* operator new(std::size_t size) {
  ++allocations;
  // malloc may return null for zero bytes, which would look like a failure.
  if (void* memory = std::malloc(size == 0 ? 1 : size)) return memory;
  throw std::bad_alloc();
}

void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t /*size*/) noexcept { std::free(memory); }
