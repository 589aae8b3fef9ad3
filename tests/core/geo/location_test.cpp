/*
 * Pins down the conversions between degrees, the Mercator plane and metres around an origin, and
 * the rules for comparing, hashing and rounding such positions. Most positions start as a
 * Location, are projected by ToMercator, and use that result as the origin of a LocationCartesian.
 * Expected values are fixed figures, so a change of formula shows up even where a round trip would
 * still agree.
 */
#include "core/geo/location.h"

#include <cmath>
#include <functional>
#include <limits>

#include <gtest/gtest.h>

#include "core/tools/numbers.h"

namespace Corvendale {
namespace {

TEST(Location, ProjectsOntoTheMercatorPlane) {
  EXPECT_DOUBLE_EQ(Location(0, 180).ToMercator().Easting, 20037508.342789244);
  const LocationMercator point = Location(60, -25).ToMercator();
  EXPECT_NEAR(point.Easting, -2782987.2698, 1e-3);
  EXPECT_NEAR(point.Northing, 8399737.8898, 1e-3);
  // The scale is the cosine of the latitude, and cos 60° is 0.5.
  EXPECT_DOUBLE_EQ(point.Scale, 0.5);
}

TEST(Location, ConvertsToGroundMetresAndBack) {
  const LocationMercator origin = Location(60, 25).ToMercator();
  EXPECT_EQ(Location(60, 25).ToLocationCartesian(origin).Magnitude(), 0);

  const Location nearby(59.999, 25.002);
  const LocationCartesian position = nearby.ToLocationCartesian(origin);
  // 0.002° of longitude is 222.64 m on the Mercator plane; times the scale of 0.5 that is 111.32 m
  // on the ground.
  EXPECT_NEAR(position.Easting, 111.32, 0.01);
  EXPECT_NEAR(position.Northing, -111.32, 0.01);
  EXPECT_EQ(position.ToLocation(), nearby);
  EXPECT_TRUE(position.ToLocation().HasValue());
}

TEST(Location, ComparesCoordinatesAloneWithinATolerance) {
  EXPECT_EQ(Location(), Location(0, 5e-10));
  // The tolerance excludes its own limit: 5e-10 counts as equal, 1e-9 does not.
  EXPECT_NE(Location(), Location(0, 1e-9));
  EXPECT_NE(Location(NAN, 0), Location(NAN, 0));
  EXPECT_EQ(LocationMercator(1, 2, 0.5), LocationMercator(1, 2, 1));
  EXPECT_NE(LocationCartesian(1, 2, {3, 4, 1}), LocationCartesian(1, 2, {3, 5, 1}));
  // The extra parentheses keep the preprocessor from splitting the macro's argument at the commas
  // in the braces.
  EXPECT_FALSE((MutableLocation{1, 2, false}.ToLocation().HasValue()));
}

// The figures are those of the same rule worked out by hand: the bits' halves folded, times 397, exclusive or.
TEST(Location, HashesTheExactCoordinatesWithZerosAndNaNsAlike) {
  const LocationMercator origin(1000.1, -2000.3, 0.5);
  EXPECT_EQ(Location(0.1, -0.2).Hash(), -1175452508);
  EXPECT_EQ(origin.Hash(), 2003595149);
  EXPECT_EQ(LocationMercator(1000.1, -2000.3, 1).Hash(), origin.Hash()) << "the scale takes no part";
  EXPECT_EQ(LocationCartesian(12.34, -7.89, origin).Hash(), -1809531360);

  EXPECT_EQ(Location(-0.0, 0).Hash(), Location().Hash());
  EXPECT_EQ(Location().Hash(), 0);
  EXPECT_EQ(Location(std::numeric_limits<double>::quiet_NaN(), 1).Hash(), Location(-std::nan("7"), 1).Hash());
  EXPECT_NE(Location(1, 2).Hash(), Location(2, 1).Hash());
  // Equality within a tolerance cannot agree with a hash of exact bits, so a hashed lookup finds a
  // position only by the very same coordinates.
  EXPECT_NE(Location(0, 5e-10).Hash(), Location().Hash()) << "equal, yet hashed apart";
  // The hash is widened as an unsigned 32-bit number, so a negative one does not fill the upper
  // half of size_t with ones.
  EXPECT_EQ(std::hash<Location>()(Location(0.1, -0.2)), static_cast<std::uint32_t>(-1175452508));
}

TEST(Location, BecomesAWaypointSetting) {
  MutableLocationAlt setting = LocationAlt{Location(47.5, 8.25), 120, AltitudeMode::AboveGroundLevel};
  EXPECT_EQ(setting.Location.ToLocation(), Location(47.5, 8.25));
  EXPECT_TRUE(setting.Location.HasValue);
  EXPECT_EQ(setting.Altitude, 120);
  EXPECT_EQ(setting.AltitudeMode, AltitudeMode::AboveGroundLevel);
  setting = LocationAlt{};
  EXPECT_FALSE(setting.Location.HasValue);
}

TEST(Location, RoundsHalvesAwayFromZero) {
  const LocationCartesian position(2.5, -2.5, {3, 4, 1});
  // Rounding halves to even would give 2 and -2 here.
  EXPECT_EQ(ToString(position.RoundToDigits(0)),
            "LocationCartesian(East = 3, North = -3, Origin = LocationMercator(Easting = 3, Northing = 4, Scale = 1))");
  EXPECT_THROW(position.RoundToDigits(16), std::out_of_range);
}

TEST(Angles, ShiftByOneTurnAtMost) {
  EXPECT_EQ(Deg360ToDeg(180), 180);
  EXPECT_EQ(Deg360ToDeg(270), -90);
  // One turn is added and no more: -400 + 360 = -40, which is still below zero. Callers must pass
  // angles within a turn of the range.
  EXPECT_EQ(DegToDeg360(-400), -40);
  EXPECT_EQ(RadToDeg360(-std::numbers::pi / 2), 270);
}

}  // namespace
}  // namespace Corvendale
