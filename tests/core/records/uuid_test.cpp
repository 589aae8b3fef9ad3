#include "core/records/uuid.h"

#include <algorithm>
#include <unordered_set>

#include <gtest/gtest.h>

namespace Corvendale {
namespace {

// Ids that all hash to 0 under (hi * K) ^ lo, as a sender who knows such a hash would choose them.
std::vector<Uuid> CollidingUnderAPlainProduct(std::size_t count) {
  constexpr std::uint64_t kGoldenRatio = 0x9E3779B97F4A7C15;
  std::vector<Uuid> ids;
  for (std::uint64_t hi = 1; hi <= count; ++hi) ids.push_back({hi, hi * kGoldenRatio});
  return ids;
}

TEST(Uuid, IdsChosenToCollideSpreadOverTheBuckets) {
  constexpr std::size_t kIds = 20'000;
  std::unordered_set<std::size_t> hashes;
  std::unordered_set<Uuid> table;
  for (const Uuid& id : CollidingUnderAPlainProduct(kIds)) {
    hashes.insert(std::hash<Uuid>()(id));
    table.insert(id);
  }
  EXPECT_EQ(hashes.size(), kIds);
  std::size_t fullest = 0;
  for (std::size_t bucket = 0; bucket < table.bucket_count(); ++bucket) {
    fullest = std::max(fullest, table.bucket_size(bucket));
  }
  EXPECT_LE(fullest, 12U);

  // Ids that differ in one half only spread as well.
  hashes.clear();
  for (std::uint64_t lo = 0; lo < kIds; ++lo) hashes.insert(std::hash<Uuid>()({7, lo << 32}) % 1024);
  EXPECT_EQ(hashes.size(), 1024U);
}

}  // namespace
}  // namespace Corvendale
