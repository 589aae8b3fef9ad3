#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

#include "backend/auth/auth_token.h"
#include "backend/auth/interrupter.h"
#include "backend/rpc/backend_channel.h"
#include "core/net/http_client.h"

// The two clients that log in to the backend. They keep no state, retry nothing and log nothing. After Dispose their
// tasks throw OperationCancelled.

namespace Corvendale::Backend {

// A PIN that waits to be approved on another device.
struct PinSession {
  std::string Pin;
  Guid SessionId;
  ExpiryTime ExpiresAt;  // by the local clock

  bool operator==(const PinSession&) const = default;
};

// The backend refused the credentials or the refresh token, or nobody has approved the PIN yet.
class UnauthorizedAccess : public std::runtime_error {
 public:
  UnauthorizedAccess() : std::runtime_error("") {}
};

// What the two clients share.
class AuthClient {
 public:
  // Only waits.
  Task<> TestTask(int durationMs) const;

 protected:
  static constexpr Duration kPinLifetime = 1min;

  Interrupter running;
};

// Logs in over gRPC.
class AuthApi2 : public AuthClient {
 public:
  AuthApi2(std::string_view scheme, std::string_view authHost, int authPort);

  Task<AuthToken> UsernameLogin(const std::string& username, const std::string& password) const;
  Task<AuthToken> RefreshTokenLogin(const std::string& refreshToken) const;
  Task<AuthToken> PinLogin(const PinSession& session) const;
  Task<PinSession> CreatePinSession() const;
  void Dispose();

 private:
  RpcCall Call(std::string_view method, const google::protobuf::Message& request) const;
  static Task<PinSession> OpenPinSession(RpcCall call);

  const std::string anonymousKey;
  BackendChannel channel;
};

// Logs in over HTTP with JSON bodies: the alternative for a backend without gRPC.
class AuthApi : public AuthClient {
 public:
  AuthApi(std::string_view scheme, std::string_view authHost, int authPort);

  Task<AuthToken> UsernameLogin(const std::string& username, const std::string& password) const;
  Task<AuthToken> RefreshTokenLogin(const std::string& refreshToken) const;
  Task<AuthToken> PinLogin(const PinSession& session) const;
  Task<PinSession> CreatePinSession() const;
  void Dispose() { running.Interrupt(); }

  // Both throw for a refusal and for an answer that they cannot use.
  static AuthToken ReadLoginReply(const HttpResponse& response);
  static PinSession ReadPinReply(const HttpResponse& response);

 private:
  Task<AuthToken> AuthLogin(std::string content) const;

  const std::string baseAddress;
  HttpClient client;
};

}  // namespace Corvendale::Backend
