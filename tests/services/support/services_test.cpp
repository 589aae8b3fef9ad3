/*
 * Builds the services around a test, points the static facade at them, and takes them down after
 * the scene.
 */
#include "tests/services/support/services_test.h"

namespace Corvendale::Testing {

ServicesTest::ServicesTest(TelemetryListeners listeners)
    : services(
          ServiceBuilder::Build([](ServiceBuilder& builder) { builder.Add(std::make_shared<EventBusService>()); })),
      events(services->Get<EventBusService>()) {
  if (listeners == TelemetryListeners::Feed) {
    // Shares an empty owner, so releasing this pointer never deletes the member `telemetry`.
    const std::shared_ptr<TelemetryFeed> unowned(std::shared_ptr<void>(), &telemetry);
    services->Add<ITelemetryListener>(unowned);
    services->Add<ITelemetryListener2>(unowned);
  }
  Services::Reset();
  // The provider captures `this`, so the destructor must reset it.
  Services::SetProvider([this] { return services; });
}

ServicesTest::~ServicesTest() { Services::Reset(); }

void ServicesTest::TearDown() {
  SceneTest::TearDown();
  services->Dispose();
}

}  // namespace Corvendale::Testing
