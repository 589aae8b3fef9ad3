#include "core/geo/location.h"

#include <bit>
#include <cmath>
#include <limits>
#include <stdexcept>

#include "core/tools/numbers.h"

namespace Corvendale {
namespace {

constexpr double kPoleLatitude = 90;
constexpr double kRadiansPerDegree = DegToRad(1);

double RoundHalfAway(double value, int digits) {
  constexpr double kNoFractionFrom = 1e16;
  const double factor = std::pow(10.0, digits);
  return std::abs(value) < kNoFractionFrom ? std::round(value * factor) / factor : value;
}

// The two halves of the bits, folded.
std::uint32_t HashOf(double value) {
  constexpr std::uint64_t kNaNBits = 0x7FF0000000000000;
  constexpr unsigned kHalf = 32;
  const auto bits = value == 0 ? 0 : std::isnan(value) ? kNaNBits : std::bit_cast<std::uint64_t>(value);
  return static_cast<std::uint32_t>(bits) ^ static_cast<std::uint32_t>(bits >> kHalf);
}

// Wraps around, as the hash does.
constexpr std::uint32_t kHashFactor = 397;

std::uint32_t HashOf(double first, double second) { return (HashOf(first) * kHashFactor) ^ HashOf(second); }

}  // namespace

std::int32_t LocationMercator::Hash() const { return static_cast<std::int32_t>(HashOf(Easting, Northing)); }

std::int32_t LocationCartesian::Hash() const {
  return static_cast<std::int32_t>((HashOf(Easting, Northing) * kHashFactor) ^
                                   static_cast<std::uint32_t>(Origin.Hash()));
}

std::int32_t Location::Hash() const { return static_cast<std::int32_t>(HashOf(Latitude, Longitude)); }

bool LocationMercator::operator==(const LocationMercator& other) const {
  return EqEps(Easting, other.Easting) && EqEps(Northing, other.Northing);
}

double LocationCartesian::Magnitude() const { return std::hypot(Easting, Northing); }

LocationCartesian LocationCartesian::RoundToDigits(int digits) const {
  if (digits < 0 || digits > std::numeric_limits<double>::digits10) {
    throw std::out_of_range(fmt::format("Cannot round to {} digits", digits));
  }
  return {RoundHalfAway(Easting, digits), RoundHalfAway(Northing, digits), Origin};
}

Location LocationCartesian::ToLocation() const {
  const auto toDegrees = [](double metres) { return metres / kOriginShiftMetres * kHalfTurnDegrees; };
  const double x = Origin.Easting + Easting / Origin.Scale;
  const double y = Origin.Northing + Northing / Origin.Scale;
  return {RadToDeg(2 * std::atan(std::exp(DegToRad(toDegrees(y)))) - std::numbers::pi / 2), toDegrees(x)};
}

bool LocationCartesian::operator==(const LocationCartesian& other) const {
  return EqEps(Easting, other.Easting) && EqEps(Northing, other.Northing) && Origin == other.Origin;
}

double Location::ValueDistance(const Location& other) const {
  return std::hypot(Latitude - other.Latitude, Longitude - other.Longitude);
}

LocationMercator Location::ToMercator() const {
  const double stretchedLatitude = std::log(std::tan(DegToRad(Latitude + kPoleLatitude) / 2)) / kRadiansPerDegree;
  return {Longitude * kMetresPerEquatorDegree, stretchedLatitude * kMetresPerEquatorDegree,
          std::cos(DegToRad(Latitude))};
}

LocationCartesian Location::ToLocationCartesian(const LocationMercator& origin) const {
  const LocationMercator point = ToMercator();
  return {(point.Easting - origin.Easting) * origin.Scale, (point.Northing - origin.Northing) * origin.Scale, origin};
}

bool Location::operator==(const Location& other) const {
  return EqEps(Latitude, other.Latitude) && EqEps(Longitude, other.Longitude);
}

}  // namespace Corvendale
