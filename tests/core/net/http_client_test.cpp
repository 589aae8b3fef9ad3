/*
 * Drives an HttpClient against a WebServer that the tests script with Handle, Serve or Reply
 * before they ask for one of its URLs. Send gives the whole response whatever its status, while
 * Fetch gives the body alone and throws HttpError for a failing status. Either one returns work
 * that Await runs to its end, or that a Running holds while the test does something else. The last
 * test needs no server and checks how secrets are masked in a text.
 */
#include "core/net/http_client.h"

#include <gmock/gmock.h>

#include "core/net/url.h"
#include "tests/support/tasks.h"
#include "tests/support/web/web_server.h"

namespace Corvendale {
namespace {

using Testing::Await;

class HttpClientTest : public testing::Test {
 public:
  std::string Fetch(HttpRequest request) const { return Await(http.Fetch(std::move(request))); }

  // Declared before the client, so the client is destroyed first, while the server is still there.
  Testing::WebServer server;
  HttpClient http;
};

TEST_F(HttpClientTest, SendsHeadersAndBodyAndGivesAnyStatus) {
  server.Handle("/echo", [](const Testing::WebRequest& request) {
    // The client sends "X-Key" and the handler looks up "x-key", so the lookup must not depend on
    // the case that was sent.
    return Testing::WebReply{403, request.method + request.headers.at("x-key") + request.body};
  });
  // The explicit length 3 keeps the zero byte and the "b"; without it the string would end after
  // "a".
  const HttpRequest request{HttpMethod::Post, server.Url("/echo"), {{"X-Key", "k"}}, std::string("a\0b", 3)};

  const HttpResponse response = Await(http.Send(request));

  EXPECT_EQ(response.status, 403);
  EXPECT_EQ(response.body, "POSTk" + request.body);
  EXPECT_THROW(Fetch(request), HttpError);
  // A line break inside a value would start a second header line on the wire, so the request must
  // fail.
  EXPECT_THROW(Await(http.Send({.url = server.Url(), .headers = {{"X-Key", "k\r\nX-Evil: 1"}}})), HttpError);
}

TEST_F(HttpClientTest, BoundsSizeAndTime) {
  server.Serve("/big", std::string(100'000, 'x'));
  server.Reply("/stall", {.stall = true});

  // The bound is inclusive: 100,000 bytes pass under a limit of 100,000 and fail under 99,999.
  EXPECT_EQ(Fetch({.url = server.Url("/big"), .maxResponseBytes = 100'000}).size(), 100'000U);
  EXPECT_THROW(Fetch({.url = server.Url("/big"), .maxResponseBytes = 99'999}), HttpError);
  EXPECT_THROW(Fetch({.url = server.Url("/stall"), .timeout = 50ms}), HttpError);
}

TEST_F(HttpClientTest, CancellingFreesTheConnectionForOthers) {
  constexpr std::size_t kConnectionsPerHost = 8;
  server.Reply("/stall", {.stall = true});
  server.Serve("/quick", "done");
  std::list<Testing::Running<HttpResponse>> stalled;
  for (std::size_t i = 0; i < kConnectionsPerHost; ++i) stalled.emplace_back(http.Send({.url = server.Url("/stall")}));
  // Waits until the server has seen all eight requests, so that every connection is taken before
  // the ninth is asked for.
  ASSERT_TRUE(Testing::PumpUntil([&] { return server.Requests().size() == kConnectionsPerHost; }));
  Testing::Running waiting(http.Fetch({.url = server.Url("/quick")}));

  // Destroying the Running objects cancels their requests. The stalled replies never end, so the
  // waiting fetch can finish only on a connection freed here.
  stalled.clear();

  EXPECT_EQ(waiting.Result(), "done");
}

TEST_F(HttpClientTest, ReadsFilesOnlyWhereAskedAndRedirectsNoKey) {
  const Testing::TemporaryFolder folder;
  Testing::WriteFile(folder / "data", "local");
  const std::string fileUrl = "file://" + (folder / "data").string();
  server.Reply("/to-file", {.status = 302, .headers = {{"Location", fileUrl}}});
  server.Reply("/moved", {.status = 302, .headers = {{"Location", "/here"}}});
  server.Serve("/here", "remote");

  EXPECT_EQ(Fetch({.url = fileUrl, .allowFile = true}), "local");
  EXPECT_THROW(Fetch({.url = fileUrl}), HttpError);
  // The permission covers the URL asked for, not a file that a web server redirects to.
  EXPECT_THROW(Fetch({.url = server.Url("/to-file"), .allowFile = true}), HttpError);
  EXPECT_EQ(Fetch({.url = server.Url("/moved")}), "remote");
  // With a header of its own the request is not redirected: the caller gets the 302 itself, and
  // the key goes nowhere else.
  EXPECT_EQ(Await(http.Send({.url = server.Url("/moved"), .headers = {{"X-Key", "k"}}})).status, 302);
}

TEST_F(HttpClientTest, VerifiesTheCertificateAndItsName) {
  Testing::CertificateAuthority authority;
  Testing::WebServer right(authority.Issue());
  Testing::WebServer misnamed(authority.Issue("DNS:elsewhere.test"));
  right.Serve("/", "secure");
  misnamed.Serve("/", "secure");

  // The same server is refused before its authority is trusted and accepted after, so the order of
  // these lines matters. Trust does not help the other server, whose certificate names a different
  // host.
  EXPECT_THROW(Fetch({.url = right.Url("/")}), HttpError);
  authority.Trust();
  EXPECT_EQ(Fetch({.url = right.Url("/")}), "secure");
  EXPECT_THROW(Fetch({.url = misnamed.Url("/")}), HttpError);
}

TEST(UrlTest, MasksSecrets) {
  // An "@" in a path is no login, a password may itself hold an "@", and a parameter without "="
  // is masked whole, as "k2" is.
  const std::pair<const char*, const char*> cases[] = {
      {"no address? a=b", "no address? a=b"},
      {"https://tiles.test/1/2/3@2x.png", "https://tiles.test/1/2/3@2x.png"},
      {"https://a.test/x?key=k1&k2#k3", "https://a.test/x?key=***&***#***"},
      {"from rtsp://me:p@ss@cam:8554/live to \"http://b.test?t=1\" end",
       "from rtsp://***@cam:8554/live to \"http://b.test?t=***\" end"},
  };
  for (const auto& [text, masked] : cases) EXPECT_EQ(MaskUrlSecrets(text), masked);
}

}  // namespace
}  // namespace Corvendale
