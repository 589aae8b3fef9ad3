/*
 * Uploads a log file to a local HTTPS server that plays both parts: it hands out an upload address
 * and then receives the file there. The fixture points the deployment at this server and its
 * certificate authority, and each test decides which paths the server answers. The requests the
 * server recorded show what was sent and, after failures, what was not.
 */
#include "core/logging/log_uploader.h"

#include <gmock/gmock.h>

#include "core/settings/deployment.h"
#include "tests/support/log_capture.h"
#include "tests/support/tasks.h"
#include "tests/support/web/web_server.h"

namespace Corvendale {
namespace {

namespace fs = std::filesystem;

class LogUploaderTest : public testing::Test {
 public:
  LogUploaderTest() {
    Deployment::Override({.logUploadHost = server.Host(), .certificateFile = authority.File()});
    Testing::WriteFile(file, std::string(3000, 'x'));
  }

  void Offer(const std::string& url) { server.Serve("/logs/get-upload-url", R"({"uploadUrl": ")" + url + "\"}"); }
  LogUploadResult Upload() const { return Testing::Await(LogUploader::UploadLogFile(file, "key", "a b&c", "app")); }

  // Must stay above server, whose certificate it issues during construction.
  Testing::CertificateAuthority authority;
  Testing::WebServer server{authority.Issue()};
  const fs::path file = LogManager::DefaultLogFolder() / "today.log";
};

TEST_F(LogUploaderTest, PutsTheFileAtTheOfferedAddress) {
  Offer(server.Url("/bucket?signature=1"));
  server.Serve("/bucket", "");

  const LogUploadResult result = Upload();

  EXPECT_FALSE(result.HasError);
  // 3000 / 1024 is 2.93, cut down to 2.
  EXPECT_EQ(result.Msg, "Uploaded log file of size 2 kb");
  const auto requests = server.Requests();
  ASSERT_EQ(requests.size(), 2U);
  EXPECT_EQ(requests[0].target, "/logs/get-upload-url?userId=a%20b%26c&appId=app");
  EXPECT_EQ(requests[0].headers.at("authorization"), "key");
  EXPECT_EQ(requests[1].method, "PUT");
  EXPECT_EQ(requests[1].body, Testing::ReadFile(file));
  // The key is meant for the service that hands out addresses and must not travel to the offered
  // one.
  EXPECT_FALSE(requests[1].headers.contains("authorization"));
}

TEST_F(LogUploaderTest, ReportsEachFailure) {
  const Testing::LogCapture log;
  // Nothing is served yet, so the request for an address meets a 404.
  EXPECT_EQ(Upload().Msg, "Failed to get upload url");
  EXPECT_TRUE(log.Contains("Failed to get upload url: HTTP status 404"));

  Offer("file://" + file.string());
  EXPECT_THAT(Upload().Msg, testing::StartsWith("Upload log file failed: "));

  fs::resize_file(file, LogUploader::kMaxFileSizeBytes + 1);
  EXPECT_EQ(Upload().Msg, "Log exceeding max file size of 10Mb");

  fs::remove(file);
  EXPECT_EQ(Upload().Msg, "Log file path does not exist: " + file.string());
  EXPECT_TRUE(Upload().HasError);
  // Only the first two uploads reached the server, each asking for an address. The size and
  // existence of the file are checked before any request.
  EXPECT_EQ(server.Requests().size(), 2U);
}

TEST_F(LogUploaderTest, LatestLogIsTheFileWrittenLast) {
  // The names sort on either side of today.log, so choosing by name in either direction would pick
  // the wrong file.
  for (const char* older : {"a.log", "z.log"}) {
    Testing::WriteFile(file.parent_path() / older, "");
    fs::last_write_time(file.parent_path() / older, fs::last_write_time(file) - 1h);
  }
  EXPECT_EQ(LogUploader::LatestLog(), file);
  fs::remove_all(file.parent_path());
  EXPECT_EQ(LogUploader::LatestLog(), std::nullopt);
}

}  // namespace
}  // namespace Corvendale
