#pragma once

#include <utility>

#include "core/async/signal.h"
#include "services/services.h"

namespace Corvendale {

// An owner's subscriptions, which end together: at Dispose, after which the bag is empty and usable again, or when
// the bag goes away. Main thread only. A callback takes the record as `const T&`, or takes nothing, and may be called
// with the current state before the subscribing call returns.
//
//   listeners.OnEvent<ButtonClickEvent>(ButtonClickEvent::When(ButtonTarget::ZoomInBtn), [this] { ZoomIn(); });
//   listeners.OnTelemetry<AltitudeAgl>([this](const AltitudeAgl& height) { Show(height.Value); });
//   listeners += missions.OnMission(...);
class Listeners {
 public:
  template <class T, class Callback>
  void OnEvent(Callback callback) {
    *this += Services::EventBus<T>().OnEvent(std::move(callback));
  }

  template <class T, class Filter, class Callback>
  void OnEvent(Filter filter, Callback callback) {
    *this += Services::EventBus<T>().OnEvent(std::move(filter), std::move(callback));
  }

  template <class T, class Callback>
  void OnTelemetry(Callback callback) {
    *this += Services::Get<ITelemetryListener>().OnTelemetry<T>(std::move(callback));
  }

  template <class T, class Callback>
  void OnEntityAppear(Callback callback) {
    *this += Services::Get<ITelemetryListener2>().OnEntityAppear<T>(std::move(callback));
  }

  template <class T, class Callback>
  void OnEntityGone(Callback callback) {
    *this += Services::Get<ITelemetryListener2>().OnEntityGone<T>(std::move(callback));
  }

  template <class T, class Entity, class Callback>
  void OnTelemetryOf(const Entity& ofEntity, Callback callback) {
    *this += Services::Get<ITelemetryListener2>().OnTelemetryOf<T>(ofEntity, std::move(callback));
  }

  // Keeps a subscription to any other signal.
  void operator+=(Subscription subscription) { subscriptions += std::move(subscription); }

  void Dispose() { subscriptions.Clear(); }

 private:
  Subscriptions subscriptions;
};

}  // namespace Corvendale
