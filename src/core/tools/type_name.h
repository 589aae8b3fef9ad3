#pragma once

#include <string>
#include <typeinfo>

namespace Corvendale {

// The type's name with its namespaces, for error messages: "Corvendale::EventBusService".
std::string FullTypeName(const std::type_info& type);

}  // namespace Corvendale
