#pragma once

#include <cstddef>
#include <vector>

#include "tests/app/support/whole_application.h"
#include "tests/telemetry/support/envelope_builder.h"
#include "traffic/aircraft/uav_manager.h"

namespace Corvendale::Testing {

// The whole application with drones that circle 80 to 160 m ahead of the user, or hover each at its own place on that
// circle, and report everything they can, each just over ten times a second. The user data must have the EULA
// accepted and the activity chosen.
class Swarm {
 public:
  enum class Flight { Circling, Hovering };

  // Runs `warmUpFrames` frames.
  Swarm(std::size_t count, int warmUpFrames, Flight flight = Flight::Circling);

  void RunFrames(int count);
  // Drones whose indicator shows its brackets.
  std::size_t ShownIndicators();
  // Where the drone reports that it stands now.
  Location PlaceOf(std::size_t index) const;
  WholeApplication& Application() { return application; }

 private:
  // Where on the circle it stands, in radians.
  double Phase(std::size_t index) const;
  void Report(std::size_t index);

  const Flight flight;
  WholeApplication application;
  std::vector<DataEnvelope> reports;
};

// The whole application with a drone hovering at the take-off point and aircraft that circle it 1 to 5 km out at
// 50 m/s, each reporting once a second, as the traffic service would.
class AirTraffic {
 public:
  // Runs `warmUpFrames` frames.
  AirTraffic(std::size_t count, int warmUpFrames);

  void RunFrames(int frames);
  const Traffic::SafeSkyUAVManager& Manager();
  WholeApplication& Application() { return application; }

 private:
  void Report(std::size_t index);

  const std::size_t count;
  WholeApplication application;
  EnvelopeBuilder drone;
  DataEnvelope report;
};

// The whole application with the demo playing, as a new user sees it: the licence accepted, the head lowered so that
// the belt, the map and the video are in view, and every frame drawn, or if not `drawn` prepared as if it were.
class PlayingDemo {
 public:
  explicit PlayingDemo(bool drawn = true);

  WholeApplication& Application() { return application; }
  // Whether the belt's play controls, the small map and the video screen are shown, each with its middle in the user's
  // view.
  bool ShowsBeltMapAndVideo();

 private:
  // Before the application starts, which reads it.
  static bool ChooseTheDemo();

  const bool demoChosen = ChooseTheDemo();
  WholeApplication application;
};

}  // namespace Corvendale::Testing
