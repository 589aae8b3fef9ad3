#pragma once

#include "backend/auth/auth_api.h"
#include "backend/auth/auth_service.h"
#include "backend/auth/crypto.h"
#include "core/settings/deployment.h"
#include "core/settings/user_data.h"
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

// A pilot who has set the program up and logged in.
class PilotTest : public BackendFixture {
 public:
  PilotTest() {
    WriteFile(data / "OrvaneSettings.dat", R"({"IsEulaAccepted": true, "BeltGuiPanelRadius": 0.7,
        "JitterbufferLatencyMs": 250, "ParrotRtspConnectionString": "rtsp://10.1.1.9:8554/cam",
        "LogSetting": {"MinimumLogLevel": "Trace", "LogEvents": true}})");
    LogIn(data.Path());
  }

  // The data folder as the pilot has left it.
  Launch Pilot() const {
    Launch launch = Online();
    launch.settings.clear();
    return launch;
  }

  // Whatever moment the kill came at, the pilot's entries and the login are whole.
  void ExpectWhole(const std::string& moment) const {
    SCOPED_TRACE(moment);
    const std::filesystem::path settings = data / "OrvaneSettings.dat";
    UserData saved;
    ASSERT_NO_THROW(saved = UserDataFile::Parse(ReadFile(settings))) << ReadFile(settings);
    EXPECT_TRUE(saved.IsEulaAccepted);
    EXPECT_EQ(saved.BeltGuiPanelRadius, 0.7F);
    EXPECT_EQ(saved.JitterbufferLatencyMs, 250);
    EXPECT_EQ(saved.ParrotRtspConnectionString, "rtsp://10.1.1.9:8554/cam");
    EXPECT_TRUE(saved.LogSetting.LogEvents);
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(settings) += ".bad"));
    std::optional<Backend::AuthToken> token;
    ASSERT_NO_THROW(token = Backend::FromStoredForm(Backend::CreateCrypto(data.Path())->Decrypt(ReadFile(tokenFile))));
    EXPECT_FALSE(token->RefreshToken.empty());
  }
};

}  // namespace Corvendale::Testing
