#pragma once

#include "backend/auth/auth_api.h"
#include "backend/auth/crypto.h"
#include "core/settings/deployment.h"
#include "tests/backend/support/loopback_backend.h"
#include "tests/support/tasks.h"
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

  // Leaves a token in a data folder, as an earlier login would have.
  void LogIn(const std::filesystem::path& folder) const {
    backend.Authority().Trust();
    const Backend::AuthApi2 api("https", LoopbackBackend::kHost, backend.Port());
    const Backend::AuthToken token = Await(api.UsernameLogin(LoopbackBackend::kUsername, LoopbackBackend::kPassword));
    WriteFile(folder / tokenFile.filename(), Backend::CreateCrypto(folder)->Encrypt(ToStoredForm(token)));
  }

  void TearDown() override {
    for (const auto& entry : std::filesystem::recursive_directory_iterator(data.Path())) {
      const std::string bytes = entry.is_regular_file() ? ReadFile(entry) : "";
      const std::array<std::string_view, 5> secrets{LoopbackBackend::kPassword, LoopbackBackend::kPin,
                                                    LoopbackBackend::kAccessToken, LoopbackBackend::kRefreshToken,
                                                    anonymousKey};
      for (const std::string_view secret : secrets) {
        EXPECT_EQ(bytes.find(secret), std::string::npos) << secret << " in " << entry.path();
      }
    }
  }

  const std::string anonymousKey = Deployment().anonymousKey;
  LoopbackBackend backend{Backend::kBackendPort};
  TemporaryFolder data;
  const std::filesystem::path tokenFile = data / "userdata-2.bin";
};

}  // namespace Corvendale::Testing
