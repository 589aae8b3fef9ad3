/*
 * Puts the whole application under a steady load for tests: a swarm of drones, a sky of aircraft,
 * or the playing demo. Drone reports go straight into the telemetry service and aircraft reports
 * out as events, both from a callback that runs with the application's frames. Positions are
 * computed from scene time and the index alone, so no state is carried from one report to the
 * next. Reports are spread over the frames, so that no single frame bears them all.
 */
#include "tests/app/support/busy_skies.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "core/settings/user_data.h"
#include "engine/input/simulator.h"
#include "engine/render/camera.h"
#include "engine/scene/frame.h"
#include "hud/indicator/drone_indicator.h"
#include "mapkit/demo_area.h"
#include "services/events/alarm_events.h"
#include "services/events/demo_events.h"
#include "telemetry/telemetry_service.h"

namespace Corvendale::Testing {
namespace {

using namespace Engine;

constexpr Location kTakeOff{MapKit::DemoArea::kLatitude, MapKit::DemoArea::kLongitude};
constexpr int kFramesPerSecond = WholeApplication::kFramesPerSecond;
constexpr int kFramesPerDroneReport = 7;  // just over 10 Hz
constexpr double kGroundSpeed = 50;       // metres a second

// Needs a running application, as it looks up the telemetry service at each call.
void Send(const DataEnvelope& envelope) { Services::Get<Telemetry::TelemetryService>().OnData.Send(envelope); }

}  // namespace

Swarm::Swarm(std::size_t count, int warmUpFrames, Flight flight) : flight(flight) {
  for (std::size_t i = 0; i < count; ++i) {
    // Ids count from 1, so index 0 is drone 1. The vehicle is announced once, while its telemetry
    // envelope is kept and updated in place for every later report.
    EnvelopeBuilder drone({1, i + 1});
    Send(drone.Vehicle());
    reports.push_back(drone.FullTelemetry());
  }
  RunFrames(warmUpFrames);
}

void Swarm::RunFrames(int count) {
  application.RunFrames(count, [this](std::size_t frame) {
    // Frame 0 serves drones 0, 7, 14 and so on, frame 1 drones 1, 8, 15, so each has its turn
    // every seventh frame.
    for (std::size_t i = frame % kFramesPerDroneReport; i < reports.size(); i += kFramesPerDroneReport) Report(i);
  });
}

std::size_t Swarm::ShownIndicators() {
  return std::ranges::count_if(
      application.Scene().Root().AllInChildren<Hud::DroneIndicator>(),
      [](const auto* indicator) { return indicator->Owner().Find("Brackets")->IsActiveInHierarchy(); });
}

double Swarm::Phase(std::size_t index) const {
  // Neighbours stand one radian apart, about 57 degrees. Circling adds a tenth of a radian a
  // second, which on the 40 m circle is 4 m/s.
  return static_cast<double>(index) + (flight == Flight::Circling ? Time::Now() / 10 : 0);
}

Location Swarm::PlaceOf(std::size_t index) const {
  // They wait at the take-off point until the origin has settled there.
  if (Time::Now() <= 2) return kTakeOff;
  const double phase = Phase(index);
  // The circle's centre is 120 m from the take-off point, so phase 0 lies 160 m out and half a
  // turn later 80 m.
  return LocationCartesian(40 * std::sin(phase), 120 + 40 * std::cos(phase), kTakeOff.ToMercator()).ToLocation();
}

void Swarm::Report(std::size_t index) {
  const double phase = Phase(index);
  const Location place = PlaceOf(index);
  Wire::VehicleTelemetry& telemetry = *reports[index].mutable_vehicle_telemetry();
  // Those that hover tell of their speed only at the take-off point, which settles the origin there, and stand still
  // once they have come to their places.
  if (flight == Flight::Hovering && Time::Now() > 2) {
    telemetry.set_velocity_x(0);
    telemetry.set_velocity_y(0);
    telemetry.set_velocity_z(0);
    telemetry.set_speed(0);
  }
  telemetry.set_timestamp(Clock::UnixMilliseconds());
  telemetry.set_latitude(place.Latitude);
  telemetry.set_longitude(place.Longitude);
  telemetry.set_home_latitude(kTakeOff.Latitude);
  telemetry.set_home_longitude(kTakeOff.Longitude);
  // Swings between 20 and 40 m, three times for each round of the circle.
  telemetry.set_altitude_agl(30 + 10 * std::sin(3 * phase));
  // The phase is never negative, so this stays from 0 up to 360: drone 7 at time 0 has 7 radians,
  // about 401 degrees, and reports about 41.
  telemetry.set_heading_deg(std::fmod(glm::degrees(phase), 360));
  Send(reports[index]);
}

AirTraffic::AirTraffic(std::size_t count, int warmUpFrames) : count(count) {
  Send(drone.Vehicle());
  report = drone.FullTelemetry();
  Wire::VehicleTelemetry& telemetry = *report.mutable_vehicle_telemetry();
  telemetry.set_latitude(kTakeOff.Latitude);
  telemetry.set_longitude(kTakeOff.Longitude);
  telemetry.set_home_latitude(kTakeOff.Latitude);
  telemetry.set_home_longitude(kTakeOff.Longitude);
  RunFrames(warmUpFrames);
}

void AirTraffic::RunFrames(int frames) {
  application.RunFrames(frames, [this](std::size_t frame) {
    if (frame % kFramesPerDroneReport == 0) {
      report.mutable_vehicle_telemetry()->set_timestamp(Clock::UnixMilliseconds());
      Send(report);
    }
    // Aircraft whose index has the same remainder as the frame report in it, which gives each one
    // report a second.
    for (std::size_t i = frame % kFramesPerSecond; i < count; i += kFramesPerSecond) Report(i);
  });
}

const Traffic::SafeSkyUAVManager& AirTraffic::Manager() {
  // The scene must already hold a manager, as front() on an empty result is undefined.
  return *application.Scene().Root().AllInChildren<Traffic::SafeSkyUAVManager>().front();
}

void AirTraffic::Report(std::size_t index) {
  const double radius = 1000 + 20.0 * static_cast<double>(index);
  // Dividing the speed by the radius gives every aircraft the same 50 m/s: at 1000 m that is 0.05
  // radians a second, at 5000 m, which is index 200, 0.01.
  const double bearing = static_cast<double>(index) + kGroundSpeed * Time::Now() / radius;  // clockwise from north
  const Location at =
      LocationCartesian(radius * std::sin(bearing), radius * std::cos(bearing), kTakeOff.ToMercator()).ToLocation();
  const double bearingDeg = std::fmod(glm::degrees(bearing), 360);
  // Rounds to the nearest of eight 45 degree sectors, numbered from 1. A bearing of 90 gives 3,
  // and 350 rounds to 8, which the remainder wraps to 0 and so to 1, the same as north.
  const auto direction = static_cast<AdsbRelativeDirection>(1 + static_cast<int>(std::lround(bearingDeg / 45)) % 8);
  Services::Send(SafeSkyTrafficEvent(Clock::UnixMilliseconds(), fmt::format("aircraft-{}", index),
                                     static_cast<float>(std::fmod(bearingDeg + 90, 360)),
                                     150 + 30 * static_cast<int>(index % 10), at.Latitude, at.Longitude, "AIRBORNE",
                                     static_cast<int>(kGroundSpeed), AdsbWarningLevel::Level0, direction));
}

PlayingDemo::PlayingDemo(bool drawn) {
  application.RunFrames(2 * kFramesPerSecond);
  Services::Send(DemoModeControlEvent(DemoModeState::DemoOnPlay));
  application.User().PlaceHead({0, 1.7F, 0}, 0, 18);
  if (drawn) {
    application.Renderer().DrawEveryFrame();
  } else {
    application.Renderer().PrepareEveryFrame();
  }
}

bool PlayingDemo::ShowsBeltMapAndVideo() {
  const Mat4 viewProjection = Camera::Main().ViewProjection();
  return std::ranges::all_of(std::array{"Modes area", "Small map surface", "Video display"}, [&](const char* name) {
    bool shown = false;
    application.Scene().Root().ForEachDescendant([&](Object& object) {
      if (object.Name() != name || !object.IsActiveInHierarchy()) return;
      // Only the object's own position is tested, against the sides of the view. A positive w
      // means that it lies in front of the camera; what might cover it is not considered.
      const Vec4 clip = viewProjection * Vec4(object.Position(), 1);
      // Several objects may share the name, and one in view is enough.
      shown = shown || (clip.w > 0 && std::abs(clip.x) <= clip.w && std::abs(clip.y) <= clip.w);
    });
    return shown;
  });
}

bool PlayingDemo::ChooseTheDemo() {
  UserDataFile::Update([](UserData& data) {
    data.IsEulaAccepted = true;
    data.AutoSelectActivity = "Demo";
  });
  // The result exists so that a member declared before the application can be initialised with it:
  // members are built in the order of declaration, so the settings are written before the
  // application starts.
  return true;
}

}  // namespace Corvendale::Testing
