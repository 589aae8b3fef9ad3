#include "core/tools/type_name.h"

#include <cstdlib>
#include <memory>

#include <cxxabi.h>

namespace Corvendale {

std::string FullTypeName(const std::type_info& type) {
  const std::unique_ptr<char, decltype(&std::free)> name(abi::__cxa_demangle(type.name(), nullptr, nullptr, nullptr),
                                                         &std::free);
  return name ? name.get() : type.name();
}

}  // namespace Corvendale
