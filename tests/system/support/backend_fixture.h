#pragma once

#include "tests/backend/support/loopback_backend.h"
#include "tests/system/support/program.h"

namespace Corvendale::Testing {

// A backend on the real port, and one data folder for all the starts of a test. No start may leave a secret in it.
class BackendFixture : public testing::Test {
 public:
  Launch Online() const {
    return {
        .environment = {{"ORVANE_BACKEND_HOST", LoopbackBackend::kHost}, {"SSL_CERT_FILE", backend.Authority().File()}},
        .settings = R"({"IsEulaAccepted": true, "LogSetting": {"MinimumLogLevel": "Trace", "LogEvents": true}})",
        .dataFolder = data.Path()};
  }

  void TearDown() override {
    for (const auto& entry : std::filesystem::recursive_directory_iterator(data.Path())) {
      const std::string bytes = entry.is_regular_file() ? ReadFile(entry) : "";
      for (const char* secret : {LoopbackBackend::kPassword, LoopbackBackend::kPin, LoopbackBackend::kAccessToken,
                                 LoopbackBackend::kRefreshToken}) {
        EXPECT_EQ(bytes.find(secret), std::string::npos) << secret << " in " << entry.path();
      }
    }
  }

  LoopbackBackend backend{Backend::kBackendPort};
  TemporaryFolder data;
  const std::filesystem::path tokenFile = data / "userdata-2.bin";
};

}  // namespace Corvendale::Testing
