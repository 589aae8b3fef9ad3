/*
 * Logs failures of property handlers, kept out of the header so that the EventProperty template
 * needs no logger.
 */
#include "services/event_property.h"

#include "core/logging/logger.h"

namespace Corvendale {

namespace {

const Logger kLog("EventProperty`1");

}  // namespace

void Detail::LogPropertyFailure(std::string_view eventName, const std::exception_ptr& failure) {
  kLog.Error("Caught exception while invoking {} event: {}", eventName, Describe(failure));
}

}  // namespace Corvendale
