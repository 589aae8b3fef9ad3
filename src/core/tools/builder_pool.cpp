#include "core/tools/builder_pool.h"

namespace Corvendale {
namespace {

thread_local std::string kept;  // empty, and never more than kMostKeptCapacity of room

}  // namespace

void StringBuilderLoaner::Loan(std::string& builder) {
  std::string taken;
  taken.swap(kept);
  builder.swap(taken);
}

void StringBuilderLoaner::Return(std::string& builder) {
  builder.clear();
  if (builder.capacity() > kMostKeptCapacity) {
    std::string smaller;
    smaller.reserve(kMostKeptCapacity);
    builder.swap(smaller);
  }
  kept.swap(builder);
  builder.clear();
}

}  // namespace Corvendale
