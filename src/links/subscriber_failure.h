#pragma once

#include <exception>

#include "core/logging/logger.h"

namespace Corvendale::Links {

// For Signal::SendGuarded, so that a failing subscriber stops neither the others nor the link's own loop.
inline auto LogFailureTo(const Logger& log) {
  return [&log](const std::exception_ptr& failure) { log.Error(failure, "Link callback failed!"); };
}

}  // namespace Corvendale::Links
