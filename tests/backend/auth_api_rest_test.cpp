/*
 * Tests the JSON login client against a local HTTPS server, with the local clock set to midnight
 * of 2 January 2030. Scripted replies drive a pin login from session to token, and then the
 * failures, whose messages are compared in full.
 */
#include <gmock/gmock.h>

#include "backend/auth/auth_api.h"
#include "tests/support/tasks.h"
#include "tests/support/web/web_server.h"

namespace Corvendale::Backend {
namespace {

using namespace std::chrono;
using Testing::Await;

class AuthApiRestTest : public testing::Test {
 public:
  // The server's certificate comes from this authority, so it must be trusted before the first
  // request.
  AuthApiRestTest() { authority.Trust(); }

  SteppedClock clock{sys_days(2030y / 1 / 2)};
  Testing::CertificateAuthority authority;
  Testing::WebServer server{authority.Issue()};
  AuthApi api{"https", "127.0.0.1", server.Port()};
};

TEST_F(AuthApiRestTest, LogsInWithAPinWhoseExpiryIsMovedOntoTheLocalClock) {
  const std::string id = "01234567-89ab-cdef-fedc-ba9876543210";
  const std::string pinReply = R"({"pin": "77", "session_id": ")" + id + R"(", "expires_at": "2030-01-02T00:05:00Z"})";
  server.Serve("/api/pin-session", pinReply);
  EXPECT_TRUE(Await(api.CreatePinSession()).ExpiresAt == ExpiryAfter(1min));
  server.Reply("/api/pin-session", {.body = pinReply, .headers = {{"Date", "Wed, 02 Jan 2030 00:00:10 GMT"}}});
  server.Serve("/api/auth",
               R"({"account_id": ")" + id +
                   R"(", "access_token": "a", "refresh_token": "r", "expires_at": "2030-01-03T00:00:00Z"})");

  const PinSession session = Await(api.CreatePinSession());
  const AuthToken token = Await(api.PinLogin(session));

  // By the server's Date of 00:00:10 the pin has 290 s left until 00:05:00. They are counted from
  // the local clock, so a difference between the clocks does not shorten or lengthen its life.
  EXPECT_TRUE(session.ExpiresAt == ExpiryAfter(290s));
  EXPECT_EQ(server.Requests().back().body, R"({"pin":"77","session_id":")" + id + "\"}");
  EXPECT_TRUE(token == (AuthToken{*Guid::Parse(id), "a", "r", ExpiryAfter(24h)}));
}

TEST_F(AuthApiRestTest, FailuresNeverQuoteTheReply) {
  const std::pair<Testing::WebReply, const char*> cases[] = {
      {{200, R"({"access_token": "secret", "refresh_token": "secret"})"},
       "Invalid reply: missing account_id, expires_at"},
      {{200, R"({"account_id": "x", "access_token": "", "refresh_token": "", "expires_at": ""})"},
       "Auth error, invalid account id: x"},
      {{503, R"({"error": "busy"})"}, "Auth error: busy, status: ServiceUnavailable"},
      {{200, "secret"}, "Invalid JSON at byte 1"},
  };
  for (const auto& [reply, message] : cases) {
    server.Reply("/api/auth", reply);
    EXPECT_THAT([&] { Await(api.RefreshTokenLogin("r")); },
                testing::ThrowsMessage<std::exception>(testing::StrEq(message)));
  }
  server.Reply("/api/auth", {401, "{}"});
  // A 401 has its own exception type, so a caller can tell refused credentials from other
  // failures.
  EXPECT_THROW(Await(api.UsernameLogin("me", "wrong")), UnauthorizedAccess);
}

}  // namespace
}  // namespace Corvendale::Backend
