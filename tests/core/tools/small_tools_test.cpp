/*
 * Covers small independent helpers: hashing to identifiers, interval statistics, moving list
 * elements, splitting and trimming, and a non-owning callable reference.
 */
#include <gtest/gtest.h>

#include "core/tools/collections.h"
#include "core/tools/function_ref.h"
#include "core/tools/md5_tool.h"
#include "core/tools/stat_info.h"
#include "core/tools/strings.h"

namespace Corvendale {
namespace {

TEST(Md5Tool, DerivesStableIdentifiers) {
  EXPECT_EQ(Md5Tool::UuidFrom("abc"), (Uuid{0x727FE1287D3F96D6, 0xB04FD23C98500190}));
  EXPECT_EQ(Md5Tool::From(""), 0x7E42F8EC980980E9U);
}

// Only the first 256 UTF-16 units count. After 255 letters "ä" still fits, but an emoji takes two
// units and is cut to half a pair, which hashes like U+FFFD. With 254 letters the whole pair fits,
// and two emoji differ again.
TEST(Md5Tool, CutsTheTextByUtf16CodeUnits) {
  const std::string head(255, 'a');
  EXPECT_EQ(Md5Tool::From(head + "ä and more"), Md5Tool::From(head + "ä"));
  EXPECT_NE(Md5Tool::From(head + "ä"), Md5Tool::From(head + "ö"));
  EXPECT_EQ(Md5Tool::From(head + "\U0001F681"), Md5Tool::From(head + "\uFFFD"));
  EXPECT_NE(Md5Tool::From(head.substr(1) + "\U0001F681"), Md5Tool::From(head.substr(1) + "\U0001F682"));
}

TEST(StatInfo, SummarisesTheIntervals) {
  const UtcTime start = Clock::UtcNow();
  StatInfo stats;
  const auto summary = [&] {
    std::string text;
    stats.ToString(start + 1005ms, text);
    return text;
  };
  stats.Update(start);
  EXPECT_EQ(summary(), "1 events in 1.005s");
  stats.Update(start + 10ms);
  stats.Update(start + 30ms);
  EXPECT_EQ(summary(), "3 events in 1.005s, avg. every 15.0000ms, max 20.0000ms, min 10.0000ms");
  stats.Reset();
  EXPECT_EQ(summary(), "No events");

  // The gap of 100 ms fails the predicate, and the 5 ms interval before it no longer counts,
  // leaving 2 ms as average, maximum and minimum. The elapsed time is 1005 - 5 = 1000 ms.
  for (const auto offset : {0ms, 5ms, 105ms, 107ms}) {
    stats.Update(start + offset, [](StatInfo::Ticks interval) { return interval <= 10ms; });
  }
  EXPECT_EQ(summary(), "2 events in 1.000s, avg. every 2.0000ms, max 2.0000ms, min 2.0000ms");
}

TEST(StatInfo, TheAverageOfManyUnevenIntervalsIsExact) {
  UtcTime now = Clock::UtcNow();
  StatInfo stats;
  stats.Update(now);
  // 5000 intervals of 5 and 5000 of 95 average exactly 50; an average rounded at each step could
  // drift away from it.
  for (int i = 0; i < 10000; ++i) stats.Update(now += i % 2 == 0 ? 5us : 95us);
  EXPECT_EQ(stats.AvgTime(), 50us);
}

TEST(Collections, MovesAnElementWithinTheList) {
  // The second index is the place in the finished list: taking "a" out of "abcd" leaves "bcd", and
  // putting it at 2 gives "bcad". An index outside the list changes nothing.
  const std::tuple<int, int, std::string> cases[] = {{0, 2, "bcad"}, {3, 1, "adbc"},  {2, 2, "abcd"},
                                                     {1, 4, "abcd"}, {-1, 2, "abcd"}, {2, -1, "abcd"}};
  for (const auto& [from, to, expected] : cases) {
    std::string list = "abcd";
    MoveElement(list, from, to);
    EXPECT_EQ(list, expected) << from << " to " << to;
  }
}

TEST(Strings, SplitsAndTrims) {
  // Three separators always make four parts, so the trailing comma yields an empty last one.
  EXPECT_EQ(Split("a,,b,", ','), (std::vector<std::string_view>{"a", "", "b", ""}));
  EXPECT_EQ(Trim("\t a b\r\n"), "a b");
  EXPECT_EQ(Trim("  "), "");
}

// It calls the callable it was given, as it now stands, and never copies it.
TEST(FunctionRef, CallsWhatItRefersToWithoutCopyingIt) {
  struct Counter {
    int* copies;
    int step;
    Counter(int* copies, int step) : copies(copies), step(step) {}
    // The count lives outside the object, so a copy made anywhere would show in it.
    Counter(const Counter& other) : copies(other.copies), step(other.step) { ++*copies; }
    int operator()(int value) const { return value + step; }
  };
  int copies = 0;
  Counter counter(&copies, 1);
  const FunctionRef<int(int)> add(counter);
  EXPECT_EQ(add(2), 3);
  counter.step = 10;
  EXPECT_EQ(add(2), 12);
  EXPECT_EQ(copies, 0);
  EXPECT_TRUE(add);
  EXPECT_FALSE(FunctionRef<int(int)>(nullptr));
  EXPECT_FALSE(FunctionRef<int(int)>());
}

}  // namespace
}  // namespace Corvendale
