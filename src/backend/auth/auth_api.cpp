/*
 * Logs in over gRPC with a password, a refresh token or an approved PIN, and opens the sessions
 * that PINs belong to. Each method fills in a request and sends it with the anonymous key, as
 * there is no user token before a login. Login and OpenPinSession then check the reply and
 * translate failures. These tasks all run under running.Guard, through which Dispose reaches them.
 */
#include "backend/auth/auth_api.h"

#include "core/records/wire_conversions.h"
#include "core/settings/deployment.h"
#include "proto/backend/auth_api.pb.h"

namespace Corvendale::Backend {

namespace {

// Zero or a negative duration ends at once.
Task<> Wait(int durationMs) {
  if (durationMs > 0) co_await Delay(std::chrono::milliseconds(durationMs));
}

Task<AuthToken> Login(RpcCall call) {
  Wire::AuthRes reply;
  try {
    auto answer = OnlyReply<Wire::AuthRes>(std::move(call));
    reply = co_await answer;
  } catch (const RpcError& failure) {
    // A refusal gets its own type because a caller may expect it, as while a PIN waits for
    // approval. UnauthorizedAccess is itself a runtime_error, so it has to be caught before the
    // general one.
    if (failure.Code() == StatusCode::Unauthenticated) throw UnauthorizedAccess();
    throw std::runtime_error(fmt::format("Auth error: {}, status: {}", failure.what(), failure.Code()));
  }
  const std::optional<ExpiryTime> expiry = ToExpiryTime(reply.expires_at());
  // Reading an absent protobuf field yields a default value, not an error, so presence is checked
  // apart from whether the expiry could be converted.
  if (!reply.has_user_id() || !reply.has_expires_at() || !expiry) {
    throw std::runtime_error("Invalid reply for user auth");
  }
  co_return AuthToken{ToGuid(reply.user_id()), reply.access_token(), reply.refresh_token(), *expiry};
}

}  // namespace

Task<> AuthClient::TestTask(int durationMs) const { return running.Guard(Wait(durationMs)); }

AuthApi2::AuthApi2(std::string_view scheme, std::string_view authHost, int authPort)
    : anonymousKey(Deployment::Current().anonymousKey),
      channel(fmt::format("{}://{}:{}", scheme, authHost, authPort)) {}

Task<AuthToken> AuthApi2::UsernameLogin(const std::string& username, const std::string& password) const {
  Wire::UserAuthReq request;
  request.set_username(username);
  request.set_password(password);
  return running.Guard(Login(Call("UserAuth", request)));
}

Task<AuthToken> AuthApi2::RefreshTokenLogin(const std::string& refreshToken) const {
  Wire::RefreshTokenAuthReq request;
  request.set_refresh_token(refreshToken);
  return running.Guard(Login(Call("RefreshTokenAuth", request)));
}

// The session's ExpiresAt is not consulted; the backend decides. After UnauthorizedAccess the same
// session can be tried again.
Task<AuthToken> AuthApi2::PinLogin(const PinSession& session) const {
  Wire::PinLoginAuthReq request;
  request.set_pin(session.Pin);
  *request.mutable_session_id() = ToId(session.SessionId);
  return running.Guard(Login(Call("PinLoginAuth", request)));
}

Task<PinSession> AuthApi2::CreatePinSession() const {
  return running.Guard(OpenPinSession(Call("PinLoginSessionCreate", Wire::PinLoginSessionCreateReq())));
}

void AuthApi2::Dispose() {
  // Interrupted first, so that waiting tasks end as cancelled and not with an error from the
  // closing channel.
  running.Interrupt();
  channel.Dispose();
}

RpcCall AuthApi2::Call(std::string_view method, const google::protobuf::Message& request) const {
  return channel.Call(fmt::format("/corvendale.rpc.auth.anyone/{}", method), anonymousKey, request);
}

// The backend's expiry is of no use here, as the two clocks may differ by more than a PIN lives.
Task<PinSession> AuthApi2::OpenPinSession(RpcCall call) {
  Wire::PinLoginSessionCreateRes reply;
  try {
    auto answer = OnlyReply<Wire::PinLoginSessionCreateRes>(std::move(call));
    reply = co_await answer;
  } catch (const RpcError& failure) {
    throw std::runtime_error(fmt::format("Request error: {}, status: {}", failure.what(), failure.Code()));
  }
  if (!reply.has_session_id() || !reply.has_expires_at()) {
    throw std::runtime_error("Invalid reply for pin session create");
  }
  // The minute runs from the arrival of the reply.
  co_return PinSession{reply.pin(), ToGuid(reply.session_id()), ExpiryAfter(kPinLifetime)};
}

}  // namespace Corvendale::Backend
