#pragma once

// Short names for the schemas' packages, and declarations for headers that only pass messages on. Costs nothing to
// include; the messages themselves are in "proto/NAME.pb.h".

namespace google::protobuf {
class Message;
}

namespace com::corvendale::messages {
class DataEnvelope;
namespace camera {}
namespace mission {}
namespace sensor {}
namespace telemetry {
class VehicleTelemetry;
}  // namespace telemetry
namespace webrtc {}
}  // namespace com::corvendale::messages

namespace corvendale::proto {
namespace data {}
namespace entity {
class EntityValues;
namespace dji {
enum DjiCameraMode_Enum : int;
enum DjiObstacleSensorPosition_Enum : int;
}  // namespace dji
}  // namespace entity
namespace enums {}
namespace id {
class Id;
}  // namespace id
// The wire's own types, named like ours in namespace Corvendale.
namespace motion {
class Location;  // NOLINT(bugprone-forward-declaration-namespace)
class Orientation;
class Velocity;  // NOLINT(bugprone-forward-declaration-namespace)
}  // namespace motion
}  // namespace corvendale::proto

namespace Corvendale {

using com::corvendale::messages::DataEnvelope;

// Every message by its bare name, apart from the records that share many of them: Wire::Camera, Wire::Location.
namespace Wire {
using namespace com::corvendale::messages::camera;
using namespace com::corvendale::messages::mission;
using namespace com::corvendale::messages::sensor;
using namespace com::corvendale::messages::telemetry;
using namespace com::corvendale::messages::webrtc;
using namespace corvendale::proto::data;
using namespace corvendale::proto::entity;
using namespace corvendale::proto::entity::dji;
using namespace corvendale::proto::enums;
using namespace corvendale::proto::id;
using namespace corvendale::proto::motion;
}  // namespace Wire

}  // namespace Corvendale
