/*
 * Checks the service container, the global Services access to it and the Listeners bag built on
 * top. ServiceBuilder keeps one instance per registered type and disposes in reverse order.
 * Services takes its container from a provider at first use and keeps that outcome until Reset.
 * Listeners holds subscriptions to events, telemetry and entities, and ends them together.
 */
#include "tests/services/support/services_test.h"

#include <stdexcept>

#include "core/records/entities.h"
#include "core/records/telemetry_values.h"
#include "services/events/button_events.h"
#include "tests/support/log_capture.h"

namespace Corvendale {

// Outside the unnamed namespace, as their names appear in messages.
struct IPump {
  virtual ~IPump() = default;
};

// Writes its disposal and its destruction into a diary.
template <char Name>
struct Pump : IPump {
  // Keeps a reference, so the diary must be declared before the container that owns the pump, as
  // the destructor still writes to it.
  explicit Pump(std::string& diary) : diary(diary) {}
  ~Pump() override { diary += {'~', Name}; }
  void Dispose() {
    // Written before the exception, so a failing disposal leaves its trace too.
    diary += Name;
    if (Name == 'b') throw std::runtime_error("stuck");
  }
  std::string& diary;
};

namespace {

using testing::ElementsAre;
using testing::StrEq;
using testing::ThrowsMessage;

// Compares the whole message, not a part of it.
auto FailsWith(const char* message) { return ThrowsMessage<std::exception>(StrEq(message)); }

TEST(ServiceBuilder, FindsAServiceOnlyUnderItsRegisteredType) {
  std::string diary;
  ServiceBuilder services;
  EXPECT_THAT([&] { services.Get<IPump>(); }, FailsWith("Could not find service with class Corvendale::IPump"));

  const auto pump = std::make_shared<Pump<'a'>>(diary);
  services.Add<IPump>(pump);
  EXPECT_THAT([&] { services.Add<IPump>(std::make_shared<Pump<'c'>>(diary)); },
              FailsWith("Instance for type Corvendale::IPump already exists!"));
  EXPECT_EQ(&services.Get<IPump>(), pump.get());
  // The lookup goes by the type given to Add, not by the class of the object.
  EXPECT_EQ(services.TryGet<Pump<'a'>>(), nullptr);
}

TEST(ServiceBuilder, DisposesBackwardsPastAFailureAndFreesOnlyAtItsEnd) {
  const Testing::LogCapture log;
  std::string diary;
  auto services = ServiceBuilder::Build([&](ServiceBuilder& builder) {
    // IPump has no Dispose, yet "a" must appear in the diary, so the container has to use the
    // Dispose of the class passed in.
    builder.Add<IPump>(std::make_shared<Pump<'a'>>(diary));
    // An int has nothing to dispose, and the null pointer after it must be passed over.
    builder.Add(std::make_shared<int>());
    builder.Add(std::shared_ptr<Pump<'x'>>());
    builder.Add(std::make_shared<Pump<'b'>>(diary));
    builder.Add(std::make_shared<Pump<'c'>>(diary));
  });
  services->Dispose();
  EXPECT_EQ(diary, "cba");
  EXPECT_EQ(log.Count("stuck"), 1);
  // Disposing does not release: services stay reachable until the container itself goes, again
  // from the last to the first.
  EXPECT_NE(services->TryGet<IPump>(), nullptr);
  services.reset();
  EXPECT_EQ(diary, "cba~c~b~a");
}

TEST(Services, AUseBeforeTheProviderFailsForGood) {
  // The provider is shared by the whole program, so this test clears it both before and after.
  Services::Reset();
  const auto use = [] { Services::TryGet<IPump>(); };
  EXPECT_THAT(use, FailsWith("Services provider not set! Create services first."));
  Services::SetProvider([] { return std::make_shared<ServiceBuilder>(); });
  // The failed first use is remembered, so a provider set later does not help until Reset.
  EXPECT_THAT(use, FailsWith("Services provider not set! Create services first."));
  Services::Reset();
}

using FacadeTest = Testing::ServicesTest;

TEST_F(FacadeTest, KeepsItsFirstContainer) {
  Services::Send(ButtonToggleEvent(ButtonTarget::HelpBtn, true));
  // The container is already in use, so this provider has no effect.
  Services::SetProvider([] { return std::make_shared<ServiceBuilder>(); });
  EXPECT_EQ(Services::TryGet<EventBusService>(), services->TryGet<EventBusService>());
  EXPECT_TRUE(Services::CurrentEventValue<ButtonToggleEvent>().IsToggled);
  EXPECT_TRUE(events.Last<ButtonToggleEvent>(ButtonTarget::HelpBtn).IsToggled);
  EXPECT_EQ(events.Count<ButtonToggleEvent>(ButtonTarget::SkyMapBtn), 0);
}

TEST_F(FacadeTest, ABagEndsAllItsSubscriptionsAndIsUsableAgain) {
  Listeners listeners;
  int calls = 0;
  const auto sendBoth = [&] {
    Services::Send(ButtonClickEvent(ButtonTarget::HelpBtn));
    telemetry.Send<AltitudeAgl>(42);
  };
  listeners.OnEvent<ButtonClickEvent>([&] { ++calls; });
  listeners.OnTelemetry<AltitudeAgl>([&] { ++calls; });
  sendBoth();
  listeners.Dispose();
  sendBoth();
  // Both calls come from the first round. The second round still stores its values, as the check
  // of 42 shows, but no listener is left.
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(Services::CurrentTelemetryValue<AltitudeAgl>().Value, 42);
  EXPECT_FALSE(Services::CurrentTelemetryValue<IsFlying>().HasValue());

  listeners.OnEvent<ButtonClickEvent>(ButtonClickEvent::When(ButtonTarget::HelpBtn), [&] { ++calls; });
  sendBoth();
  // Clicks are not replayed, so subscribing adds no call, and the disposed altitude listener does
  // not return.
  EXPECT_EQ(calls, 3);
}

TEST_F(FacadeTest, AReplayedCallbackMaySubscribeThroughItsOwnBag) {
  const SensorEntity sensor({0, 1}, 1, "Mast", "", "");
  telemetry.SendEntity(sensor);
  Listeners listeners;
  std::vector<std::string> seen;
  listeners.OnEntityGone<SensorEntity>([&] { seen.emplace_back("gone"); });
  // The sensor was sent before, so this callback runs while OnEntityAppear is still at work on the
  // bag. The inner call then adds to that same bag, which must allow it.
  listeners.OnEntityAppear<SensorEntity>([&](const SensorEntity& found) {
    listeners.OnTelemetryOf<SensorRecognition>(
        found, [&](const SensorRecognition& recognition) { seen.push_back(recognition.RecognizedAs); });
  });

  telemetry.SendRecord(SensorRecognition{.EntityId = sensor.Id, .RecognizedAs = "boat"});
  telemetry.SendRecord(SensorRecognition{.EntityId = {0, 2}, .RecognizedAs = "another sensor's"});
  // Also ends the subscription made inside the callback, so "too late" is not heard.
  listeners.Dispose();
  telemetry.SendRecord(SensorRecognition{.EntityId = sensor.Id, .RecognizedAs = "too late"});
  EXPECT_THAT(seen, ElementsAre("boat"));
}

}  // namespace
}  // namespace Corvendale
