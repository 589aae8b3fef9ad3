#pragma once

#include <memory>

#include "services/listeners.h"
#include "tests/engine/support/scene_test.h"
#include "tests/services/support/event_recorder.h"
#include "tests/services/support/telemetry_feed.h"

namespace Corvendale::Testing {

// What a component needs around it: a stepped scene and the facade with an event bus and telemetry. As in every
// test, DataFolder() is empty. Add further services before the components that use them:
// `services->Add(std::make_shared<Service>())`.
class ServicesTest : public SceneTest {
 public:
  // With Own, the test adds its own ITelemetryListener and ITelemetryListener2, and `telemetry` reaches nobody.
  enum class TelemetryListeners { Feed, Own };

  explicit ServicesTest(TelemetryListeners listeners = TelemetryListeners::Feed);
  ~ServicesTest() override;

  TelemetryFeed telemetry;
  const std::shared_ptr<ServiceBuilder> services;
  EventRecorder events;

 protected:
  // Ends as the program does: first the scene, then the services. An override must call it.
  void TearDown() override;
};

}  // namespace Corvendale::Testing
