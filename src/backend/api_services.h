#pragma once

#include <string_view>

#include "backend/rpc/backend_channel.h"

// The clients of the backend's services. Each has a channel of its own and takes the user's access token with every
// call. Their tasks and sequences throw RpcError.

namespace Corvendale::Backend {

// What the clients share. Offline, with no backend host set, there is nobody to call: ask IsOffline first.
class ApiService {
 public:
  explicit ApiService(std::string_view grpcAddress) : channel(grpcAddress) {}

  bool IsOffline() const { return channel.IsOffline(); }
  void Dispose() { channel.Dispose(); }

 protected:
  BackendChannel channel;
};

// Shares the states of drones and markers with other users.
class EntityApiService : public ApiService {
 public:
  // The stored states arrive within the first limit. A live watch ends after the second, as a backend that has gone
  // silent cannot be told from one with nothing to share; the watcher then watches anew.
  static constexpr Duration kStoredStatesDeadline = 60s;
  static constexpr Duration kLiveWatchDeadline = 10min;

  using ApiService::ApiService;

  Task<> EntityValuesSend(std::string_view token, const Wire::EntityValues& values) const;
  // The stored states that match, then the live ones until the backend ends the watch or its time is up. Nothing is
  // retried.
  RpcSequence<Wire::EntityValues> EntityValuesWatch(std::string_view token, const Wire::EntityQuery& query) const;
};

// Reports that the application is in use.
class LogApiService : public ApiService {
 public:
  using ApiService::ApiService;

  Task<> HeartbeatSend(std::string_view token, const Wire::UsageHeartbeat& heartbeat) const;
};

// Reads the training exercises.
class TrainingApiService : public ApiService {
 public:
  static constexpr Duration kListDeadline = 60s;

  using ApiService::ApiService;

  RpcSequence<Wire::TrainingScenario> ListScenario(std::string_view token,
                                                   const Wire::TrainingScenarioQuery& query) const;
};

}  // namespace Corvendale::Backend
