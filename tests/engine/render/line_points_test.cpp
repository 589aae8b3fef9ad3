/*
 * Checks how a LinePoints list reports its changes through Version() and History(). The first test
 * runs tables of edits, each on a newly built list, and compares contents and version afterwards.
 * The second mixes edits at both ends and reads the counts, then tries edits that set them back to
 * zero. The last follows a version through a copy and a move.
 */
#include "engine/render/line_points.h"

#include <deque>
#include <functional>
#include <set>

#include <gmock/gmock.h>

namespace Corvendale::Engine {
namespace {

using testing::ElementsAre;
using testing::ElementsAreArray;

// The four points differ, so a wrong order or a wrong survivor shows up in the comparisons.
constexpr Vec3 kA{1, 0, 0};
constexpr Vec3 kB{0, 2, 0};
constexpr Vec3 kC{0, 0, 3};
constexpr Vec3 kD{4, 4, 4};

// Whoever draws the points builds them anew only for a new version: a change that kept the version would never be
// seen, and a read that gave a new one would cost a rebuild every frame.
TEST(LinePointsTest, EveryChangeGivesANewVersionAndNothingElseDoes) {
  struct Case {
    std::string name;
    std::function<void(LinePoints&)> change;
    std::vector<Vec3> after;
  };
  // The lambdas below hold this list, other and queue by reference, so all three must stay alive
  // until the loop has run the cases.
  const std::vector<Vec3> same{kA, kB, kC};
  const LinePoints other{kD};
  const std::deque<Vec3> queue{kC, kB};
  // These must keep the version although they go through calls that can change the list.
  // Assignment therefore has to notice equal contents, and an equal right-hand side built
  // separately must not hand over its own version.
  const std::vector<Case> unchanged{
      {"read where it may be changed",
       [](LinePoints& points) {
         // The parameter is not const, so even begin() and end() on a changeable list must not
         // count as a change.
         EXPECT_EQ(points[0], kA);
         EXPECT_EQ(points.at(1), kB);
         EXPECT_EQ(points.back(), kC);
         EXPECT_EQ(std::vector<Vec3>(points.begin(), points.end()).size(), 3U);
       },
       same},
      {"given the same points", [&](LinePoints& points) { points = same; }, same},
      {"given the same list",
       [](LinePoints& points) {
         points = {kA, kB, kC};
       },
       same},
      {"given an equal copy",
       [](LinePoints& points) {
         points = LinePoints{kA, kB, kC};
       },
       same},
      {"given itself", [](LinePoints& points) { points = std::as_const(points); }, same},
      {"a point set as it was", [](LinePoints& points) { points.Set(1, kB); }, same},
      {"resized to its size", [](LinePoints& points) { points.resize(3); }, same},
      {"room made", [](LinePoints& points) { points.reserve(100); }, same},
      {"nothing erased", [](LinePoints& points) { points.erase(points.begin() + 1, points.begin() + 1); }, same},
  };
  const std::vector<Case> changed{
      {"given other points",
       [](LinePoints& points) {
         points = std::vector<Vec3>{kA, kB, kD};
       },
       {kA, kB, kD}},
      {"given a list", [](LinePoints& points) { points = {kD}; }, {kD}},
      {"given a copy", [&](LinePoints& points) { points = other; }, {kD}},
      {"moved into",
       [](LinePoints& points) {
         points = LinePoints{kD, kA};
       },
       {kD, kA}},
      {"assigned from a queue", [&](LinePoints& points) { points.assign(queue.begin(), queue.end()); }, {kC, kB}},
      {"assigned a list", [](LinePoints& points) { points.assign({kB}); }, {kB}},
      {"a point set", [](LinePoints& points) { points.Set(1, kD); }, {kA, kD, kC}},
      {"a point added", [](LinePoints& points) { points.push_back(kD); }, {kA, kB, kC, kD}},
      {"a point made at the end", [](LinePoints& points) { points.emplace_back(4, 4, 4); }, {kA, kB, kC, kD}},
      {"a point put between", [](LinePoints& points) { points.insert(points.begin() + 1, kD); }, {kA, kD, kB, kC}},
      {"the last dropped", [](LinePoints& points) { points.pop_back(); }, {kA, kB}},
      {"the first dropped", [](LinePoints& points) { points.erase(points.begin()); }, {kB, kC}},
      {"two dropped", [](LinePoints& points) { points.erase(points.begin(), points.begin() + 2); }, {kC}},
      {"made longer", [](LinePoints& points) { points.resize(4, kD); }, {kA, kB, kC, kD}},
      {"made shorter", [](LinePoints& points) { points.resize(1); }, {kA}},
      {"cleared", [](LinePoints& points) { points.clear(); }, {}},
  };
  // Shared by both tables: lists built separately from the same three points must still get
  // different versions, across all the cases and not just within one.
  std::set<std::uint64_t> versions;
  for (const auto& [cases, changes] : {std::pair{&unchanged, false}, std::pair{&changed, true}}) {
    for (const Case& test : *cases) {
      LinePoints points{kA, kB, kC};
      const std::uint64_t before = points.Version();
      EXPECT_TRUE(versions.insert(before).second) << test.name;
      test.change(points);
      EXPECT_THAT(points, ElementsAreArray(test.after)) << test.name;
      // In an unchanged case the second insert finds this version already in the set and returns
      // false, so one flag serves both checks.
      EXPECT_EQ(points.Version() != before, changes) << test.name;
      // Never one that other points had.
      EXPECT_EQ(versions.insert(points.Version()).second, changes) << test.name;
    }
  }
}

// Dropping from the start and adding at the end are counted since the last other change, which starts the count again.
TEST(LinePointsTest, TheHistoryCountsWhatWasDroppedAtTheStartAndAddedAtTheEnd) {
  LinePoints points{kA, kB, kC};
  const LinePoints::Lineage start = points.History();
  points.push_back(kD);
  points.erase(points.begin());
  points.emplace_back(1, 1, 1);
  points.erase(points.begin(), points.begin() + 2);
  // A, B, C gain D, lose A, gain (1, 1, 1), then lose B and C: three dropped, two added, and 3 - 3
  // + 2 = 2 points left. The since value stays that of the start, as none of these steps restarts
  // the count.
  EXPECT_EQ(points.History(), (LinePoints::Lineage{start.since, 3, 2}));
  EXPECT_THAT(points, ElementsAre(kD, Vec3(1, 1, 1)));

  // Each runs on a list of two points, so erasing at begin() + 1 takes the last one. Dropping at
  // the end restarts the count although adding there does not, and clear() restarts it too instead
  // of counting as drops from the start.
  const std::vector<std::pair<std::string, std::function<void(LinePoints&)>>> restarts{
      {"a point set", [](LinePoints& line) { line.Set(0, kA); }},
      {"a point put between", [](LinePoints& line) { line.insert(line.begin() + 1, kA); }},
      {"one dropped after the first", [](LinePoints& line) { line.erase(line.begin() + 1); }},
      {"the last dropped", [](LinePoints& line) { line.pop_back(); }},
      {"given other points",
       [](LinePoints& line) {
         line = {kA, kB};
       }},
      {"cleared", [](LinePoints& line) { line.clear(); }},
  };
  for (const auto& [name, change] : restarts) {
    LinePoints line = points;
    change(line);
    EXPECT_EQ(line.History(), (LinePoints::Lineage{line.Version(), 0, 0})) << name;
  }
}

TEST(LinePointsTest, ACopySharesTheVersionUntilEitherChanges) {
  LinePoints points{kA, kB};
  LinePoints copy = points;
  EXPECT_EQ(copy.Version(), points.Version());
  // Changes the copy alone: points keeps its two entries, as the move below shows.
  copy.push_back(kC);
  EXPECT_NE(copy.Version(), points.Version());

  // What is moved out takes its version along, and leaves an empty list with a new one.
  const std::uint64_t before = points.Version();
  const LinePoints moved = std::move(points);
  EXPECT_EQ(moved.Version(), before);
  EXPECT_THAT(moved, ElementsAre(kA, kB));
  EXPECT_TRUE(points.empty() && points.Version() != before);  // NOLINT(bugprone-use-after-move): left so on purpose
}

}  // namespace
}  // namespace Corvendale::Engine
