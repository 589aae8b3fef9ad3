#pragma once

#include <vector>

#include <glm/mat3x3.hpp>

#include "demo/demo_flight.h"
#include "tools/demo_clip/scenery.h"

namespace Corvendale::Town {

// The drone's camera. It finds the nearest surface at four samples of each pixel, and then colours each surface in a
// pixel once. One thread uses one camera.
class FilmCamera {
 public:
  static constexpr int kWidth = 640;
  static constexpr int kHeight = 360;

  explicit FilmCamera(const Scenery& scenery) : scenery(scenery) {}

  // From the top row down.
  std::vector<Pixel> Shoot(const Demo::FlightPose& pose);

 private:
  static constexpr int kColumns = 2 * kWidth;
  static constexpr int kRows = 2 * kHeight;
  static constexpr int kSky = -2;

  struct Sample {
    float nearness = 0;  // one over the depth
    int surface = kSky;
  };

  void Aim(const Demo::FlightPose& pose);
  glm::vec3 ToView(glm::vec3 position) const { return (position - eye) * axes; }
  bool Sees(const Patch& patch) const;
  void Draw(const Triangle& triangle);
  void Fill(glm::vec3 a, glm::vec3 b, glm::vec3 c, int surface);
  Pixel ColourAt(int column, int row) const;
  Pixel Resolve(int x, int y) const;

  const Scenery& scenery;
  glm::vec3 eye{};
  glm::mat3 axes{1};  // right, down and forward
  std::vector<Sample> samples;
};

}  // namespace Corvendale::Town
