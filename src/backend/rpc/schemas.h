#pragma once

#include "core/wire/schemas.h"

// The backend's messages by their bare names, such as Wire::EntityQuery. They are in "proto/backend/NAME.pb.h".

namespace corvendale::proto::data {
class UsageHeartbeat;
}
namespace corvendale::proto::training {
class TrainingScenario;
}

namespace corvendale::rpc {
namespace auth {}
namespace entity {
class EntityQuery;
}
namespace log {}
namespace training {
class TrainingScenarioQuery;
}
}  // namespace corvendale::rpc

namespace Corvendale::Wire {
using namespace corvendale::proto::training;
using namespace corvendale::rpc::auth;
using namespace corvendale::rpc::entity;
using namespace corvendale::rpc::log;
using namespace corvendale::rpc::training;
}  // namespace Corvendale::Wire
