#include "backend/auth/auth_api.h"
#include "core/records/json.h"

namespace Corvendale::Backend {

namespace {

ORVANE_ENUM(HttpStatus, MovedPermanently = 301, Found = 302, BadRequest = 400, Unauthorized = 401, Forbidden = 403,
            NotFound = 404, MethodNotAllowed = 405, RequestTimeout = 408, Conflict = 409, Gone = 410,
            TooManyRequests = 429, InternalServerError = 500, NotImplemented = 501, BadGateway = 502,
            ServiceUnavailable = 503, GatewayTimeout = 504);

using Text = std::optional<std::string>;

struct LoginReplyJson {
  Text error;
  Text account_id;
  Text expires_at;
  Text access_token;
  Text refresh_token;

  ORVANE_RECORD(LoginReplyJson, error, account_id, expires_at, access_token, refresh_token);
};

struct PinReplyJson {
  Text error;
  Text pin;
  Text session_id;
  Text expires_at;

  ORVANE_RECORD(PinReplyJson, error, pin, session_id, expires_at);
};

template <class Reply>
Reply ParseReply(const HttpResponse& response) {
  Reply reply;
  if (!response.body.empty()) FromJson(ParseJson(response.body), reply);
  return reply;
}

// The message names what is missing and never quotes the reply, which may hold a token or a PIN.
template <class Reply>
void RequireSuccess(const HttpResponse& response, const Reply& reply, std::string_view kind) {
  if (!response.IsSuccess()) {
    throw std::runtime_error(fmt::format("{} error: {}, status: {}", kind, reply.error.value_or(""),
                                         static_cast<HttpStatus>(response.status)));
  }
  std::vector<std::string_view> missing;
  ForEachField(reply, [&](std::string_view key, const Text& value) {
    if (!value && &value != &reply.error) missing.push_back(key);
  });
  if (!missing.empty()) throw std::runtime_error(fmt::format("Invalid reply: missing {}", fmt::join(missing, ", ")));
}

// A field of a reply that RequireSuccess has passed.
const std::string& Present(const Text& field) {
  if (!field) throw std::logic_error("A reply field went missing after its check");
  return *field;
}

ExpiryTime RequireExpiry(const std::string& text) {
  const std::optional<ExpiryTime> expiry = ParseExpiryTime(text);
  if (!expiry) throw std::runtime_error("Invalid reply: unreadable expires_at");
  return *expiry;
}

template <class T>
Task<T> Then(Task<HttpResponse> exchange, T (*read)(const HttpResponse&)) {
  const HttpResponse response = co_await exchange;
  co_return read(response);
}

}  // namespace

AuthApi::AuthApi(std::string_view scheme, std::string_view authHost, int authPort)
    : baseAddress(fmt::format("{}://{}:{}", scheme, authHost, authPort)) {}

Task<AuthToken> AuthApi::UsernameLogin(const std::string& username, const std::string& password) const {
  return AuthLogin(CompactJson({{"username", username}, {"password", password}}));
}

Task<AuthToken> AuthApi::RefreshTokenLogin(const std::string& refreshToken) const {
  return AuthLogin(CompactJson({{"refresh_token", refreshToken}}));
}

Task<AuthToken> AuthApi::PinLogin(const PinSession& session) const {
  return AuthLogin(CompactJson({{"pin", session.Pin}, {"session_id", ToString(session.SessionId)}}));
}

Task<PinSession> AuthApi::CreatePinSession() const {
  return running.Guard(Then(client.Send({.url = baseAddress + "/api/pin-session"}), ReadPinReply));
}

Task<AuthToken> AuthApi::AuthLogin(std::string content) const {
  HttpRequest request{
      HttpMethod::Post, baseAddress + "/api/auth", {{"Content-Type", "application/json"}}, std::move(content)};
  return running.Guard(Then(client.Send(std::move(request)), ReadLoginReply));
}

AuthToken AuthApi::ReadLoginReply(const HttpResponse& response) {
  const auto reply = ParseReply<LoginReplyJson>(response);
  if (response.status == static_cast<int>(HttpStatus::Unauthorized)) throw UnauthorizedAccess();
  RequireSuccess(response, reply, "Auth");
  const std::string& accountId = Present(reply.account_id);
  const std::optional<Guid> account = Guid::Parse(accountId);
  if (!account) throw std::runtime_error("Auth error, invalid account id: " + accountId);
  return {*account, Present(reply.access_token), Present(reply.refresh_token),
          RequireExpiry(Present(reply.expires_at))};
}

PinSession AuthApi::ReadPinReply(const HttpResponse& response) {
  const auto reply = ParseReply<PinReplyJson>(response);
  RequireSuccess(response, reply, "Request");
  const ExpiryTime serverExpiry = RequireExpiry(Present(reply.expires_at));
  const ExpiryTime expiry =
      response.date ? serverExpiry - (*response.date - ExpiryAfter(0s)) : ExpiryAfter(kPinLifetime);
  return {Present(reply.pin), Guid::Parse(Present(reply.session_id)).value_or(Guid()), expiry};
}

}  // namespace Corvendale::Backend
