#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <typeindex>
#include <typeinfo>
#include <unordered_map>
#include <utility>
#include <vector>

namespace Corvendale {

// A service that declares `static constexpr bool kCopyOnly = true` is handed out only as a copy.
template <class T>
concept CopyOnly = T::kCopyOnly;

// The container of the long-lived services, each under exactly one type. It is filled on one thread during Build and
// only read afterwards, so lookups need no lock.
class ServiceBuilder {
 public:
  // If `builder` throws, the failure is logged, the services added so far are disposed, and it is thrown again.
  static std::shared_ptr<ServiceBuilder> Build(const std::function<void(ServiceBuilder&)>& builder);

  ServiceBuilder() = default;
  // Frees the services, the last added first.
  ~ServiceBuilder();
  ServiceBuilder(const ServiceBuilder&) = delete;
  ServiceBuilder& operator=(const ServiceBuilder&) = delete;

  // Registers the service under T, by default its own type; throws if that is taken. A null one reads as missing.
  template <class T = void, class Service>
  void Add(std::shared_ptr<Service> service) {
    using Key = std::conditional_t<std::is_void_v<T>, Service, T>;
    std::function<void()> dispose;
    if constexpr (requires { service->Dispose(); }) {
      if (service) dispose = [instance = service.get()] { instance->Dispose(); };
    }
    Insert(typeid(Key), std::shared_ptr<Key>(std::move(service)), std::move(dispose));
  }

  // Throws if there is none.
  template <class T>
  std::conditional_t<CopyOnly<T>, T, T&> Get() const {
    return *static_cast<T*>(Require(typeid(T)));
  }

  // A pointer, or an optional copy; empty if there is none.
  template <class T>
  auto TryGet() const {
    T* service = static_cast<T*>(Find(typeid(T)));
    if constexpr (CopyOnly<T>) {
      return service != nullptr ? std::optional<T>(*service) : std::nullopt;
    } else {
      return service;
    }
  }

  // Calls Dispose on the services that have one, the last added first; a failure is logged and the rest go on. The
  // services stop their work and join their threads, but stay valid and registered.
  void Dispose();

 private:
  struct Entry {
    std::shared_ptr<void> service;
    std::function<void()> dispose;
  };

  void Insert(const std::type_info& type, std::shared_ptr<void> service, std::function<void()> dispose);
  void* Find(const std::type_info& type) const;
  void* Require(const std::type_info& type) const;

  std::vector<Entry> entries;  // in the order of adding
  std::unordered_map<std::type_index, void*> byType;
};

}  // namespace Corvendale
