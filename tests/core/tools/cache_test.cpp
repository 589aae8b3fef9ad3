#include "core/tools/cache.h"

#include <string>

#include <gtest/gtest.h>

namespace Corvendale {
namespace {

class CacheTest : public testing::Test {
 protected:
  using Letters = Cache<char, std::string>;

  CacheTest() {
    cache.UpdateOrAdd(30, 'D', "d");
    cache.UpdateOrAdd(10, 'A', "a");
    cache.UpdateOrAdd(20, 'C', "c");
    cache.UpdateOrAdd(20, 'B', "b");
  }

  std::string Values() const {
    std::string values;
    cache.EachValue([&](const std::string& value) { values += value; });
    return values;
  }

  Letters cache;
};

TEST_F(CacheTest, KeepsOneValueAndOneTimestampForEachKey) {
  EXPECT_EQ(cache.CountOlderThan(20), 1U);
  EXPECT_EQ(cache.CountOlderThan(21), 3U);
  EXPECT_TRUE(cache.UpdateOrAdd(3, 'D', "x"));
  EXPECT_EQ(cache.CountOlderThan(4), 1U);
  EXPECT_EQ(cache.TryGet('D'), "x");
  EXPECT_FALSE(cache.Update(9, 'E', "e"));
  EXPECT_EQ(cache.TryGet('E'), std::nullopt);
  EXPECT_EQ(Values(), "abcx");
  EXPECT_EQ(cache.IndexCount(), 4U);

  cache.Clear();
  EXPECT_EQ(cache.CountOlderThan(99), 0U);
  EXPECT_FALSE(cache.UpdateOrAdd(1, 'A', "a"));
}

TEST_F(CacheTest, EvictsTheNewestOfTheOlderEntriesFirst) {
  std::string evicted;
  const auto report = [&](const Letters::Entry& entry) { evicted += entry.value; };
  EXPECT_EQ(cache.EvictOlderThan(10, report), 0);
  EXPECT_EQ(cache.EvictOlderThan(31, report, 2), 2);
  EXPECT_EQ(evicted, "dc");
  EXPECT_EQ(cache.EvictOlderThan(20), 1);
  EXPECT_EQ(Values(), "b");
}

TEST_F(CacheTest, SurvivesCallbacksThatChangeIt) {
  EXPECT_EQ(cache.EvictOlderThan(31, [&](const auto&) { cache.Update(99, 'C', "kept"); }), 3);
  EXPECT_EQ(Values(), "kept");
  EXPECT_THROW(cache.EachEntry([&](const auto&) { cache.Clear(); }), std::logic_error);
}

}  // namespace
}  // namespace Corvendale
