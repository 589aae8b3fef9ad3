/*
 * Checks the pool that lends each thread a string for building text, so that its memory is used
 * again. Loan and Return must come in pairs, which WithBuilder does by itself, even when the block
 * throws. What the pool keeps cannot be seen directly, so KeptCapacity borrows the builder and
 * measures it.
 */
#include "core/tools/builder_pool.h"

#include <stdexcept>
#include <string>
#include <thread>

#include <gtest/gtest.h>

namespace Corvendale {
namespace {

// What the thread keeps: its next loan.
std::size_t KeptCapacity() {
  // Giving the builder back unchanged lets a test measure repeatedly without disturbing what it
  // measures.
  std::string builder;
  StringBuilderLoaner::Loan(builder);
  EXPECT_TRUE(builder.empty());
  const std::size_t capacity = builder.capacity();
  StringBuilderLoaner::Return(builder);
  return capacity;
}

// Each case on a thread of its own, which starts with nothing kept.
template <class Case>
void OnNewThread(Case&& run) {
  // The temporary thread is joined at once, so the case may refer to the caller's locals.
  std::jthread(std::forward<Case>(run)).join();
}

TEST(StringBuilderLoaner, KeepsOneEmptyBuilderOfAtMost1024CharactersForEachThread) {
  OnNewThread([] {
    const std::size_t fresh = KeptCapacity();
    EXPECT_LT(fresh, 100U);

    std::string builder;
    StringBuilderLoaner::Loan(builder);
    builder.assign(5000, 'x');
    StringBuilderLoaner::Return(builder);
    EXPECT_EQ(KeptCapacity(), StringBuilderLoaner::kMostKeptCapacity);

    StringBuilderLoaner::Loan(builder);
    builder.clear();
    // The loan arrives with the kept capacity of the round before. Without shrinking it first,
    // reserving 600 would change nothing.
    builder.shrink_to_fit();
    builder.reserve(600);
    StringBuilderLoaner::Return(builder);
    EXPECT_EQ(KeptCapacity(), 600U);
    // The inner thread must find the capacity of a fresh builder, not the 600 kept by this one.
    OnNewThread([&] { EXPECT_EQ(KeptCapacity(), fresh) << "another thread's builder"; });
  });
}

TEST(StringBuilderLoaner, LendsABuilderToABlockAndTakesItBackEvenWhenTheBlockFails) {
  OnNewThread([] {
    // The inner builder, with 300, is returned first and the outer one, with 700, after it. The
    // pool keeps one, and the 700 below shows that it is the later.
    const std::string text = StringBuilderLoaner::WithBuilder([](std::string& outer) {
      outer.reserve(700);
      outer += "outer ";
      // The outer builder is on loan, so the inner block gets another.
      outer += StringBuilderLoaner::WithBuilder([](std::string& inner) {
        EXPECT_TRUE(inner.empty());
        inner.reserve(300);
        inner += "inner";
      });
    });
    EXPECT_EQ(text, "outer inner");
    EXPECT_EQ(KeptCapacity(), 700U) << "the outer builder came back last";

    EXPECT_THROW(StringBuilderLoaner::WithBuilder([](std::string& builder) {
                   builder.assign(3000, 'y');
                   throw std::runtime_error("half written");
                 }),
                 std::runtime_error);
    // The failed block's builder was returned too, cut down from 3000 characters.
    EXPECT_EQ(KeptCapacity(), StringBuilderLoaner::kMostKeptCapacity);
  });
}

}  // namespace
}  // namespace Corvendale
