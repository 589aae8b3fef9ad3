#include "core/geo/location.h"

#include <gtest/gtest.h>

#include "core/tools/numbers.h"

namespace Corvendale {
namespace {

TEST(Location, ProjectsOntoTheMercatorPlane) {
  EXPECT_DOUBLE_EQ(Location(0, 180).ToMercator().Easting, 20037508.342789244);
  const LocationMercator point = Location(60, -25).ToMercator();
  EXPECT_NEAR(point.Easting, -2782987.2698, 1e-3);
  EXPECT_NEAR(point.Northing, 8399737.8898, 1e-3);
  EXPECT_DOUBLE_EQ(point.Scale, 0.5);
}

TEST(Location, ConvertsToGroundMetresAndBack) {
  const LocationMercator origin = Location(60, 25).ToMercator();
  EXPECT_EQ(Location(60, 25).ToLocationCartesian(origin).Magnitude(), 0);

  const Location nearby(59.999, 25.002);
  const LocationCartesian position = nearby.ToLocationCartesian(origin);
  EXPECT_NEAR(position.Easting, 111.32, 0.01);
  EXPECT_NEAR(position.Northing, -111.32, 0.01);
  EXPECT_EQ(position.ToLocation(), nearby);
  EXPECT_TRUE(position.ToLocation().HasValue());
}

TEST(Location, ComparesCoordinatesAloneWithinATolerance) {
  EXPECT_EQ(Location(), Location(0, 5e-10));
  EXPECT_NE(Location(), Location(0, 1e-9));
  EXPECT_NE(Location(NAN, 0), Location(NAN, 0));
  EXPECT_EQ(LocationMercator(1, 2, 0.5), LocationMercator(1, 2, 1));
  EXPECT_NE(LocationCartesian(1, 2, {3, 4, 1}), LocationCartesian(1, 2, {3, 5, 1}));
  EXPECT_FALSE((MutableLocation{1, 2, false}.ToLocation().HasValue()));
}

TEST(Location, RoundsHalvesAwayFromZero) {
  const LocationCartesian position(2.5, -2.5, {3, 4, 1});
  EXPECT_EQ(ToString(position.RoundToDigits(0)),
            "LocationCartesian(East = 3, North = -3, Origin = LocationMercator(Easting = 3, Northing = 4, Scale = 1))");
  EXPECT_THROW(position.RoundToDigits(16), std::out_of_range);
}

TEST(Angles, ShiftByOneTurnAtMost) {
  EXPECT_EQ(Deg360ToDeg(180), 180);
  EXPECT_EQ(Deg360ToDeg(270), -90);
  EXPECT_EQ(DegToDeg360(-400), -40);
  EXPECT_EQ(RadToDeg360(-std::numbers::pi / 2), 270);
}

}  // namespace
}  // namespace Corvendale
