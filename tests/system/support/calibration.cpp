/*
 * Works out the geometry of a calibration and plays it to the program as script lines. A site
 * fixes the drone, the head and true north in the scene; from these follow the compass heading
 * that the drone reports and the head pose that faces it. The head is placed first, then the
 * parked drone reports itself, and then come the clicks that set its position and heading.
 */
#include "tests/system/support/calibration.h"

#include "core/records/json.h"
#include "tests/telemetry/support/envelope_sender.h"

namespace Corvendale::Testing {

namespace {

float NoseHeading(const Site& site) { return Engine::Heading(site.drone - site.head); }

}  // namespace

Launch InFlight(Launch launch) {
  nlohmann::json settings{{"IsEulaAccepted", true}, {"AutoSelectActivity", "Flight"}};
  if (!launch.settings.empty()) settings.update(nlohmann::json::parse(launch.settings));
  launch.settings = settings.dump();
  return launch;
}

Engine::Vec3 Site::ScenePoint(float east, float north, float up) const {
  // With true north at 0, x is east, y is up and z is north, hence the order of the arguments.
  return drone + Engine::Euler(0, trueNorthDeg, 0) * Engine::Vec3(east, up, north);
}

Location Site::LocationAt(double east, double north) const {
  return LocationCartesian(east, north, location.ToMercator()).ToLocation();
}

void ReportParked(EnvelopeBuilder& drone, const Site& site) {
  EnvelopeSender().Send(drone.Telemetry(
      "latitude: {} longitude: {} altitude_agl: 0 heading_deg: {} pitch_deg: 0 roll_deg: 0 is_armed: false is_flying: "
      "false",
      site.location.Latitude, site.location.Longitude, ParkedHeadingDeg(site)));
}

float ParkedHeadingDeg(const Site& site) { return Engine::DeltaAngle(site.trueNorthDeg, NoseHeading(site)); }

testing::AssertionResult Calibrate(Program& orvane, EnvelopeBuilder& drone, const Site& site) {
  return Calibrate(
      orvane, [&] { ReportParked(drone, site); }, site);
}

testing::AssertionResult Calibrate(Program& orvane, const std::function<void()>& park, const Site& site) {
  const std::string faceDrone =
      fmt::format("head {} {} {} {} 0\n", site.head.x, site.head.y, site.head.z, NoseHeading(site));
  if (auto started = orvane.Run(faceDrone + "wait 0.5"); !started) return started;
  park();
  // The head pose is sent again between the two checks, because the prompt has to show first and
  // be gone once the user stands there.
  return orvane.Run(
      fmt::format("click Set Drone Position\n"
                  "point {} {} {}\n"
                  "click Set Drone Heading\n"
                  "expect Stand behind the drone\n"
                  "{}"
                  "expect-no Stand behind the drone",
                  site.drone.x, site.drone.y, site.drone.z, faceDrone));
}

}  // namespace Corvendale::Testing
