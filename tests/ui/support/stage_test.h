#pragma once

#include "tests/engine/support/user_test.h"
#include "tests/services/support/services_test.h"
#include "ui/scene/stage.h"

namespace Corvendale::Testing {

// The stage with the interface on it, and a user who stands at the origin and looks along z. Nothing has started
// until the first frame, so a test can add its own module's content first.
class StageTest : public ServicesTest {
 public:
  static constexpr Engine::Vec3 kHead{0, 1.7F, 0};

  StageTest();

  // As a finished calibration does, for a drone whose compass reads 0.
  void Calibrate(const Engine::Vec3& dronePosition, float trueNorthDeg);

  TestUser user{*this};
  const Ui::Stage stage;
};

}  // namespace Corvendale::Testing
