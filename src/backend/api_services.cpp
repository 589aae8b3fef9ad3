/*
 * Gives each backend service a typed client: a method names the remote call, adds the user's token
 * as bearer and passes the request to the channel. Sends become tasks that end with the backend's
 * reply, and queries become sequences of messages under a deadline.
 */
#include "backend/api_services.h"

#include "proto/backend/entity_api.pb.h"
#include "proto/backend/log_api.pb.h"
#include "proto/backend/training_api.pb.h"

namespace Corvendale::Backend {

namespace {

// The content of the reply is dropped, but awaiting it is what brings an RpcError to the caller.
// The call is taken by value, so the coroutine owns it while it waits.
template <class Reply>
Task<> Acknowledged(RpcCall call) {
  auto reply = OnlyReply<Reply>(std::move(call));
  co_await reply;
}

}  // namespace

Task<> EntityApiService::EntityValuesSend(std::string_view token, const Wire::EntityValues& values) const {
  return Acknowledged<Wire::EntitySendRes>(
      channel.Call("/corvendale.rpc.entity.user/EntityValuesSend", Bearer(token), values));
}

RpcSequence<Wire::EntityValues> EntityApiService::EntityValuesWatch(std::string_view token,
                                                                    const Wire::EntityQuery& query) const {
  // The order of the list is the order of reading, so the query has to go in before the watch.
  std::list<RpcCall> calls;
  calls.push_back(
      channel.Call("/corvendale.rpc.entity.user/EntityValuesQuery", Bearer(token), query, kStoredStatesDeadline));
  calls.push_back(
      channel.Call("/corvendale.rpc.entity.user/EntityValuesWatch", Bearer(token), query, kLiveWatchDeadline));
  return RpcSequence<Wire::EntityValues>(std::move(calls));
}

Task<> LogApiService::HeartbeatSend(std::string_view token, const Wire::UsageHeartbeat& heartbeat) const {
  return Acknowledged<Wire::HeartbeatSendRes>(
      channel.Call("/corvendale.rpc.log.user/HeartbeatSend", Bearer(token), heartbeat));
}

RpcSequence<Wire::TrainingScenario> TrainingApiService::ListScenario(std::string_view token,
                                                                     const Wire::TrainingScenarioQuery& query) const {
  std::list<RpcCall> calls;
  calls.push_back(channel.Call("/corvendale.rpc.training.user/ScenarioList", Bearer(token), query, kListDeadline));
  return RpcSequence<Wire::TrainingScenario>(std::move(calls));
}

}  // namespace Corvendale::Backend
