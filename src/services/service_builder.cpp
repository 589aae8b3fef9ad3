/*
 * Keeps services in two structures that must agree: a vector that owns them in order of adding,
 * and a map from type to raw pointer for lookup. Shutdown has two stages: Dispose stops the
 * services while lookups still work, then the destructor frees them.
 */
#include "services/service_builder.h"

#include <ranges>
#include <stdexcept>

#include "core/logging/logger.h"
#include "core/tools/type_name.h"

namespace Corvendale {

namespace {

const Logger kLog("ServiceBuilder");

}  // namespace

std::shared_ptr<ServiceBuilder> ServiceBuilder::Build(const std::function<void(ServiceBuilder&)>& builder) {
  auto services = std::make_shared<ServiceBuilder>();
  try {
    builder(*services);
  } catch (...) {
    kLog.Error(std::current_exception(), "Service creation failed!");
    services->Dispose();
    throw;
  }
  return services;
}

// Popping one by one fixes the order, which std::vector's own destructor leaves unspecified.
// Dispose is not called from here.
ServiceBuilder::~ServiceBuilder() {
  while (!entries.empty()) entries.pop_back();
}

void ServiceBuilder::Dispose() {
  for (const Entry& entry : std::views::reverse(entries)) {
    try {
      if (entry.dispose) entry.dispose();
    } catch (...) {
      kLog.Error(std::current_exception(), "Service disposal failed!");
    }
  }
}

void ServiceBuilder::Insert(const std::type_info& type, std::shared_ptr<void> service, std::function<void()> dispose) {
  // The key is claimed before the entry is stored, so a duplicate throws with the first
  // registration untouched.
  if (!byType.try_emplace(type, service.get()).second) {
    throw std::logic_error(fmt::format("Instance for type {} already exists!", FullTypeName(type)));
  }
  entries.push_back({std::move(service), std::move(dispose)});
}

void* ServiceBuilder::Find(const std::type_info& type) const {
  const auto entry = byType.find(type);
  return entry != byType.end() ? entry->second : nullptr;
}

void* ServiceBuilder::Require(const std::type_info& type) const {
  if (void* service = Find(type)) return service;
  throw std::logic_error(fmt::format("Could not find service with class {}", FullTypeName(type)));
}

}  // namespace Corvendale
