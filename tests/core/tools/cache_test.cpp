/*
 * Checks a cache that holds its values by key and keeps an index of timestamps beside them. Each
 * change must touch both, so the tests compare Count with IndexCount and query by age after
 * updates, evictions and clearing. Callbacks may change the cache during an eviction, but walks
 * over it must stop with a logic_error after a change. A cache with a bound also tracks the order
 * in which keys were last heard of, which is independent of their timestamps.
 */
#include "core/tools/cache.h"

#include <array>
#include <functional>
#include <string>
#include <string_view>

#include <fmt/format.h>
#include <gtest/gtest.h>

namespace Corvendale {
namespace {

class CacheTest : public testing::Test {
 protected:
  using Letters = Cache<char, std::string>;

  // Added out of order, with C before B at the same timestamp, so that the sorted results below
  // cannot come from the order of insertion.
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
  // "Older" is strict: at 20 only A with 10 counts, at 21 B and C count as well.
  EXPECT_EQ(cache.CountOlderThan(20), 1U);
  EXPECT_EQ(cache.CountOlderThan(21), 3U);
  // True means that the key was there already. D moves from 30 to 3, and its old place in the
  // index must go, or IndexCount would be 5 below.
  EXPECT_TRUE(cache.UpdateOrAdd(3, 'D', "x"));
  EXPECT_EQ(cache.CountOlderThan(4), 1U);
  EXPECT_EQ(cache.TryGet('D'), "x");
  // Update alone never adds a key.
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
  // The limit of 2 takes D with 30 first, then C. B has the same timestamp as C, and of equals the
  // greater key goes first.
  EXPECT_EQ(cache.EvictOlderThan(31, report, 2), 2);
  EXPECT_EQ(evicted, "dc");
  EXPECT_EQ(cache.EvictOlderThan(20), 1);
  EXPECT_EQ(Values(), "b");
}

TEST_F(CacheTest, SurvivesCallbacksThatChangeIt) {
  // When D is evicted, the callback moves C to 99 and thus out of range. The eviction must notice
  // this and go on with B and A, which makes three.
  EXPECT_EQ(cache.EvictOlderThan(31, [&](const auto&) { cache.Update(99, 'C', "kept"); }), 3);
  EXPECT_EQ(Values(), "kept");
  EXPECT_THROW(cache.EachEntry([&](const auto&) { cache.Clear(); }), std::logic_error);
}

TEST_F(CacheTest, EnumeratorsWalkByKeyAndByTimestamp) {
  std::string byKey;
  for (const Letters::Entry& entry : cache.CacheEnumerator()) byKey += fmt::format("{}{} ", entry.key, entry.timestamp);
  EXPECT_EQ(byKey, "A10 B20 C20 D30 ");
  std::string byTime;
  for (const auto& [timestamp, key] : cache.IndexEnumerator()) byTime += fmt::format("{}{} ", key, timestamp);
  EXPECT_EQ(byTime, "A10 B20 C20 D30 ");
  // The new timestamp 5 moves D to the front of the index.
  EXPECT_TRUE(cache.UpdateOrAdd(5, 'D', "d"));
  byTime.clear();
  for (const auto& [timestamp, key] : cache.IndexEnumerator()) byTime += key;
  EXPECT_EQ(byTime, "DABC");
}

// A map iterator over a changed map may point at freed memory: the walk must stop before it is used.
TEST_F(CacheTest, EnumeratorsRefuseToWalkOnAfterAChange) {
  // Even "update", which adds and removes no key, ends the walk by key as well as the one by
  // timestamp.
  const auto changes = std::to_array<std::pair<const char*, std::function<void(Letters&)>>>({
      {"add", [](Letters& letters) { letters.UpdateOrAdd(1, 'E', "e"); }},
      {"update", [](Letters& letters) { letters.Update(1, 'B', "x"); }},
      {"evict", [](Letters& letters) { letters.EvictOlderThan(11); }},
      {"clear", [](Letters& letters) { letters.Clear(); }},
  });
  for (const auto& [name, change] : changes) {
    SCOPED_TRACE(name);
    Letters letters;
    for (const char key : std::string_view("ABCD")) letters.UpdateOrAdd(10, key, "v");
    const auto byKey = letters.CacheEnumerator();
    auto key = byKey.begin();
    const auto byTime = letters.IndexEnumerator();
    auto time = byTime.begin();
    change(letters);
    EXPECT_THROW(++key, std::logic_error);
    EXPECT_THROW(++time, std::logic_error);
    EXPECT_THROW(static_cast<void>(*key), std::logic_error);
  }
  // Finding is no change.
  const auto walk = cache.CacheEnumerator();
  auto step = walk.begin();
  EXPECT_TRUE(cache.Contains('A'));
  EXPECT_EQ((*++step).key, 'B');
}

TEST(BoundedCacheTest, PushesOutTheKeyHeardOfLongestAgoWhateverItsTimestamp) {
  std::string pushedOut;
  Cache<char, int> cache(3, [&](const Cache<char, int>::Entry& entry) { pushedOut += entry.key; });
  cache.UpdateOrAdd(30, 'A', 1);
  cache.UpdateOrAdd(10, 'B', 2);
  cache.UpdateOrAdd(20, 'C', 3);
  // Moves A to the end of the queue, which is now B, C, A. So D pushes out B and E pushes out C,
  // although their timestamps are later than those of D and E.
  EXPECT_TRUE(cache.UpdateOrAdd(40, 'A', 4));  // heard of again
  EXPECT_TRUE(cache.Contains('B'));            // finding is not hearing
  EXPECT_FALSE(cache.UpdateOrAdd(5, 'D', 5));
  EXPECT_FALSE(cache.UpdateOrAdd(6, 'E', 6));

  EXPECT_EQ(pushedOut, "BC");
  EXPECT_EQ(cache.Count(), 3U);
  EXPECT_EQ(cache.IndexCount(), 3U);
  EXPECT_EQ(cache.CountOlderThan(40), 2U);  // D and E; B and C left the index with the map
  // B comes back as a new key, and A goes although it has the latest timestamp, since D and E were
  // heard of after it.
  EXPECT_FALSE(cache.UpdateOrAdd(1, 'B', 7));
  EXPECT_EQ(pushedOut, "BCA");

  // What leaves by eviction no longer counts towards the bound.
  EXPECT_EQ(cache.EvictOlderThan(6), 2);
  // The eviction took B and D and left E, so F and G fill the two free places. H then finds the
  // cache full and pushes out E.
  EXPECT_FALSE(cache.UpdateOrAdd(50, 'F', 8));
  EXPECT_FALSE(cache.UpdateOrAdd(60, 'G', 9));
  EXPECT_EQ(pushedOut, "BCA");
  EXPECT_FALSE(cache.UpdateOrAdd(70, 'H', 10));
  EXPECT_EQ(pushedOut, "BCAE");
  EXPECT_EQ(cache.IndexCount(), 3U);
}

}  // namespace
}  // namespace Corvendale
