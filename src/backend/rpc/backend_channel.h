#pragma once

#include <list>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

#include "backend/rpc/schemas.h"
#include "core/async/clock.h"
#include "core/async/task.h"
#include "core/records/enum.h"

// gRPC for tasks on the main thread. A task's cancellation cancels its call.

namespace Corvendale::Backend {

inline constexpr int kBackendPort = 443;
// How long a call may take from its sending to its end, unless it is given another limit. A backend that takes the
// call and never answers fails it with DeadlineExceeded, so that nobody waits for it for ever.
inline constexpr Duration kCallDeadline = 20s;
// The largest reply that a call takes: far above what any of the backend's records needs, far below what would make
// a hostile one costly. A larger reply fails the call with ResourceExhausted.
inline constexpr int kMaxReplyBytes = 1024 * 1024;

// "https://host:port", or empty if there is no host.
std::string BackendAddress(std::string_view host, int port = kBackendPort);
// The authorization value of a logged-in user's calls.
std::string Bearer(std::string_view accessToken);

ORVANE_ENUM(StatusCode, OK, Cancelled, Unknown, InvalidArgument, DeadlineExceeded, NotFound, AlreadyExists,
            PermissionDenied, ResourceExhausted, FailedPrecondition, Aborted, OutOfRange, Unimplemented, Internal,
            Unavailable, DataLoss, Unauthenticated);

// A call that ended with another status than OK.
class RpcError : public std::runtime_error {
 public:
  RpcError(StatusCode code, std::string_view detail);
  StatusCode Code() const { return code; }

 private:
  StatusCode code;
};

// One call with one request and any number of replies. It is sent at the first Read and cancelled when it goes away.
class RpcCall {
 public:
  RpcCall(RpcCall&&) noexcept = default;
  ~RpcCall();

  // Fills in the next reply; false at the end of the call. Throws RpcError, after the replies that came before it.
  Task<bool> Read(google::protobuf::Message& reply);

 private:
  friend class BackendChannel;
  class Driver;
  struct State;

  RpcCall(std::shared_ptr<Driver> driver, std::shared_ptr<State> state);

  std::shared_ptr<Driver> driver;
  std::shared_ptr<State> state;
};

// A connection to the backend over TLS, with the certificate and its name verified. The first call connects.
class BackendChannel {
 public:
  // Throws unless the address is an https one. With an empty address the channel is offline: every call fails at once.
  explicit BackendChannel(std::string_view address);
  ~BackendChannel() { Dispose(); }
  BackendChannel(const BackendChannel&) = delete;
  BackendChannel& operator=(const BackendChannel&) = delete;

  bool IsOffline() const { return !driver; }

  // `path` is "/package.service/Method". The request is copied at once. The deadline counts from the first Read.
  RpcCall Call(std::string path, std::string authorization, const google::protobuf::Message& request,
               Duration deadline = kCallDeadline) const;

  // Running and later calls fail as cancelled.
  void Dispose();

 private:
  std::shared_ptr<RpcCall::Driver> driver;
};

// The one reply of a unary call.
template <class Reply>
Task<Reply> OnlyReply(RpcCall call) {
  Reply reply;
  Reply surplus;
  const bool answered = co_await call.Read(reply);
  if (!answered) throw RpcError(StatusCode::Internal, "The call ended without a reply");
  const bool answeredTwice = co_await call.Read(surplus);
  if (answeredTwice) throw RpcError(StatusCode::Internal, "The call gave more than one reply");
  co_return reply;
}

// The replies of one or more streaming calls, made one after the other. It must outlive the tasks of Next.
//
//   auto states = entities.EntityValuesWatch(token, query);
//   while (const auto values = co_await states.Next()) Show(*values);
template <class Reply>
class RpcSequence {
 public:
  explicit RpcSequence(std::list<RpcCall> calls) : calls(std::move(calls)) {}

  // Nothing at the end. Throws RpcError, which is the end too.
  Task<std::optional<Reply>> Next() {
    try {
      for (Reply reply; !calls.empty(); calls.pop_front()) {
        const bool answered = co_await calls.front().Read(reply);
        if (answered) co_return std::move(reply);
      }
    } catch (const RpcError&) {
      calls.clear();
      throw;
    }
    co_return std::nullopt;
  }

 private:
  std::list<RpcCall> calls;
};

}  // namespace Corvendale::Backend
