#pragma once

#include <functional>

#include "core/geo/location.h"
#include "engine/math/vector.h"
#include "tests/system/support/program.h"
#include "tests/telemetry/support/envelope_builder.h"

namespace Corvendale::Testing {

// Starts straight into the Flight activity. The launch's own settings hold over those that this adds.
Launch InFlight(Launch launch = {});

// Where a calibration takes place. The drone's nose points away from the user.
struct Site {
  float trueNorthDeg = 0;  // from the scene's z axis towards x
  Location location{60.17, 24.94};
  Engine::Vec3 drone{0, 0, 5};
  Engine::Vec3 head{0, 1.7F, 0};

  // Of the point this far east, north and above the drone's place: where it lies in the scene, and on earth.
  Engine::Vec3 ScenePoint(float east, float north, float up = 0) const;
  Location LocationAt(double east, double north) const;
};

// The compass heading of a drone that stands on the site with its nose away from the user.
float ParkedHeadingDeg(const Site& site);
// Reports a drone that stands on the site, with the compass heading that gives the site's true north.
void ReportParked(EnvelopeBuilder& drone, const Site& site);

// Reports the parked drone and calibrates on it as a user does, in some seven seconds. The head ends level and facing
// the drone. The origin follows the drone's location until it is reported armed, flying and moving.
[[nodiscard]] testing::AssertionResult Calibrate(Program& orvane, EnvelopeBuilder& drone, const Site& site = {});
// The same with a drone of any link, which `park` makes report itself parked on the site.
[[nodiscard]] testing::AssertionResult Calibrate(Program& orvane, const std::function<void()>& park,
                                                 const Site& site = {});

}  // namespace Corvendale::Testing
