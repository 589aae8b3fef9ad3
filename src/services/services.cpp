#include "services/services.h"

#include <atomic>
#include <exception>
#include <mutex>
#include <stdexcept>
#include <utility>

namespace Corvendale {

namespace {

// The container behind the facade, or the reason why there is none.
struct Binding {
  Services::Provider provider;
  std::shared_ptr<ServiceBuilder> container;
  std::exception_ptr failure;
};

std::mutex mutex;
Binding binding;                           // guarded by mutex
std::atomic<const ServiceBuilder*> bound;  // binding.container, for readers without the lock
EventBusService* events = nullptr;         // main thread; spares every send a lookup

const ServiceBuilder& Bind() {
  const std::scoped_lock lock(mutex);
  if (!binding.container && !binding.failure) {
    try {
      if (binding.provider) binding.container = binding.provider();
      if (!binding.container) throw std::logic_error("Services provider not set! Create services first.");
      bound = binding.container.get();
    } catch (...) {
      binding.failure = std::current_exception();
    }
  }
  if (binding.failure) std::rethrow_exception(binding.failure);
  return *binding.container;
}

}  // namespace

void Services::SetProvider(Provider provider) {
  const std::scoped_lock lock(mutex);
  binding.provider = std::move(provider);
}

void Services::Reset() {
  Binding released;  // outlives the lock: the services' destructors run without it
  const std::scoped_lock lock(mutex);
  bound = nullptr;
  events = nullptr;
  std::swap(released, binding);
}

const ServiceBuilder& Services::Container() {
  const ServiceBuilder* container = bound;
  return container != nullptr ? *container : Bind();
}

EventBusService& Services::Events() {
  if (events == nullptr) events = &Get<EventBusService>();
  return *events;
}

}  // namespace Corvendale
