/*
 * Formats entity values where entity.pb.h provides their generated message type.
 */
#include "services/events/entity_events.h"

#include "proto/entity.pb.h"

namespace Corvendale {

std::string EntityControlEvent::ValuesText() const { return ToString(Values); }

}  // namespace Corvendale
