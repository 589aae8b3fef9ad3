#pragma once

#include <functional>
#include <memory>

#include "services/event_bus.h"
#include "services/service_builder.h"
#include "services/telemetry_listeners.h"

namespace Corvendale {

// How any component reaches the services that Main built. Get and TryGet work on any thread; events and telemetry
// belong to the main thread.
class Services {
 public:
  using Provider = std::function<std::shared_ptr<ServiceBuilder>()>;

  // The provider is asked once, at the facade's first use. Its answer stays, and so does its failure: after a use
  // without a provider, every use throws.
  static void SetProvider(Provider provider);
  // Forgets the provider and lets go of the container. Call it when the scene and its threads are gone.
  static void Reset();

  template <class T>
  static decltype(auto) Get() {
    return Container().Get<T>();
  }

  template <class T>
  static auto TryGet() {
    return Container().TryGet<T>();
  }

  template <class T>
  static Corvendale::EventBus<T> EventBus() {
    return Events().GetBus<T>();
  }

  template <class T>
  static void Send(const T& event) {
    EventBus<T>().Send(event);
  }

  // The last event sent; its HasValue is false if there was none.
  template <class T>
  static const T& CurrentEventValue() {
    return EventBus<T>().LatestValue();
  }

  template <class T>
  static const T& CurrentTelemetryValue() {
    return Get<ITelemetryListener>().CurrentTelemetryValue<T>();
  }

 private:
  static const ServiceBuilder& Container();
  static EventBusService& Events();
};

}  // namespace Corvendale
