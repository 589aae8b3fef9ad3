/*
 * Checks how user settings survive on disk, and how a deployment reads its variables. The fixture
 * writes a text to the default path and loads it from there, while LogCapture records what is
 * reported. Load does not throw for bad content: it reports it and gives the defaults, and the
 * next Save moves the damaged file aside before it writes. The tests separate what counts as
 * merely left out from what counts as damaged.
 */
#include <gmock/gmock.h>

#include "core/settings/data_folder.h"
#include "core/settings/deployment.h"
#include "core/settings/user_data.h"
#include "tests/support/files.h"
#include "tests/support/log_capture.h"

namespace Corvendale {
namespace {

namespace fs = std::filesystem;
using testing::HasSubstr;

class UserDataFileTest : public testing::Test {
 public:
  // Replaces the file at the default path, the one that Load reads without an argument.
  UserData LoadText(std::string_view text) const {
    Testing::WriteFile(path, text);
    return UserDataFile::Load();
  }

  const fs::path path = UserDataFile::DefaultUserDataFilePath();
  Testing::LogCapture log;
};

TEST_F(UserDataFileTest, WritesEveryMemberPrivatelyAndReadsItBack) {
  UserData saved;
  // The largest 64-bit id would be rounded if it passed through a double.
  saved.DemoSettings = {{{.IdLo = ~0ULL, .BatteryLevel = 0.1F, .MissionPoints = {{{59.9, 10.7, 120}}}}}};
  saved.KestrafeedSetting = {.MqttServerPassword = "pässword"};
  saved.VideoDisplaySizeSettings = {{{2, 3}}};
  // JSON has no number for infinity, yet the value must come back equal.
  saved.BeltGuiPanelRadius = std::numeric_limits<float>::infinity();
  saved.MapNorthUpOn = false;

  UserDataFile::Save(saved);

  EXPECT_EQ(UserDataFile::Load(), saved);
  // Only the owner may read the file, since it holds a password.
  EXPECT_EQ(fs::status(path).permissions(), fs::perms::owner_read | fs::perms::owner_write);
  const std::string text = Testing::ReadFile(path);
  EXPECT_THAT(text, testing::StartsWith("{\n  \"IsEulaAccepted\": false,\n  \"DemoSetting\": null,\n"));
  EXPECT_THAT(text, HasSubstr("\"BeltGuiVerticalOffsetFromCenterMeters\": -0.05,"));
  EXPECT_THAT(text, HasSubstr("\"LogSetting\": {\n    \"MinimumLogLevel\": \"Information\","));
  // JSON allows only texts as keys, so the integer 2 is written as "2".
  EXPECT_THAT(text, HasSubstr("\"VideoDisplaySizeSettings\": {\n    \"2\": 3\n  },"));
}

TEST_F(UserDataFileTest, WhatTheFileLeavesOutKeepsItsDefault) {
  EXPECT_EQ(UserDataFile::Load(), UserData());
  // A null counts as left out for these members, whereas the test of damaged files has one,
  // EnableParrot, for which null is refused.
  for (const char* text :
       {"", " \n", "null", R"({"Unknown": 1, "LogSetting": null, "ParrotRtspConnectionString": null})"}) {
    EXPECT_EQ(LoadText(text), UserData()) << text;
  }
  // A level may be given by name in any case, or by number, where 3 is Warning.
  EXPECT_EQ(LoadText(R"({"LogSetting": {"MinimumLogLevel": "debug"}})").LogSetting, LogSetting{LogLevel::Debug});
  EXPECT_EQ(LoadText(R"({"LogSetting": {"MinimumLogLevel": 3}})").LogSetting, LogSetting{LogLevel::Warning});
  // An object that is present but empty still fills its members with their own defaults.
  EXPECT_EQ(LoadText(R"({"KestrafeedSetting": {}})").KestrafeedSetting.value().MqttServerPort, 8883);
  // The null entry is dropped and the empty object becomes an entry with defaults, which leaves
  // one of two.
  EXPECT_EQ(LoadText(R"({"DemoSettings": [null, {}]})").DemoSettings.value().size(), 1U);
  EXPECT_EQ(log.Text(), "");
}

// As a hand edit may leave them.
TEST_F(UserDataFileTest, WholeNumbersWithAFractionOrAnExponentAreIntegers) {
  // 1.8446744073709550e19 is read as 18446744073709549568, the largest double below 2^64, so it
  // still fits an unsigned 64-bit id. The -0.0 counts as 0 and not as negative.
  const UserData edited = LoadText(
      R"({"IsEulaAccepted": true, "JitterbufferLatencyMs": 150.0, "LogSetting": {"MinimumLogLevel": 3.0},)"
      R"( "VideoDisplaySizeSettings": {"2": 1e1}, "DemoSetting": {"IdLo": 1.8446744073709550e19, "IdHi": -0.0}})");
  EXPECT_TRUE(edited.IsEulaAccepted);
  EXPECT_EQ(edited.JitterbufferLatencyMs, 150);
  EXPECT_EQ(edited.LogSetting.MinimumLogLevel, LogLevel::Warning);
  EXPECT_EQ(edited.VideoDisplaySizeSettings, (std::map<int, int>{{2, 10}}));
  EXPECT_EQ(edited.DemoSetting.value().IdLo, 18446744073709549568ULL);
  EXPECT_EQ(edited.DemoSetting.value().IdHi, 0U);
  EXPECT_EQ(log.Text(), "");
}

TEST_F(UserDataFileTest, DamagedFileIsReportedUnquotedAndKeptAside) {
  // Several cases lie just past a limit: 2147483648.0 is one more than an int holds, and
  // 1.8446744073709552e19 is read as 2^64 itself. The last nests 100,000 arrays, which would
  // exhaust the stack of a reader that recurses without a bound.
  const std::string damaged[] = {
      R"({"KestrafeedSetting": {"MqttServerPassword": "hunter2)",
      R"({"IsEulaAccepted": true, "EnableParrot": null})",
      R"({"JitterbufferLatencyMs": "hunter2"})",
      R"({"JitterbufferLatencyMs": 4294967296})",
      R"({"JitterbufferLatencyMs": 150.5})",
      R"({"JitterbufferLatencyMs": 2147483648.0})",
      R"({"DemoSetting": {"IdLo": 1.8446744073709552e19}})",
      R"({"DemoSetting": {"IdLo": -1.0}})",
      std::string(100'000, '['),
  };
  std::vector<std::string> kept;
  for (const std::string& text : damaged) {
    log.Clear();
    // One bad member discards the whole file: the second text has a valid IsEulaAccepted, and it
    // too falls back to its default.
    EXPECT_EQ(LoadText(text), UserData());
    UserDataFile::Save({});
    // The second Save finds an intact file. It must neither set that aside as another copy nor
    // touch the one already kept.
    UserDataFile::Save({});

    EXPECT_EQ(log.Count("Could not load user data from: " + path.string()), 1);
    // The text of the file may hold a password, so the report must not quote it.
    EXPECT_FALSE(log.Contains("hunter2"));
    // Every one is kept, none over another.
    kept.push_back(text);
    for (std::size_t copy = 0; copy < kept.size(); ++copy) {
      // The first copy is named ".bad", the next ".bad.2", then ".bad.3". All earlier copies are
      // read again after each round.
      const std::string name = path.string() + (copy == 0 ? ".bad" : fmt::format(".bad.{}", copy + 1));
      EXPECT_EQ(Testing::ReadFile(name), kept[copy]) << name;
    }
  }
}

TEST_F(UserDataFileTest, UnwritablePlacesAreReported) {
  // Puts a regular file where a folder would be needed, so that nothing can be created below it.
  Testing::WriteFile(path, "");
  UserDataFile::Save(path / "below-a-file", {});
  EXPECT_TRUE(log.Contains("Could not save user data to: "));
  // Save only logs its failure, but a data folder that cannot be used stops the caller.
  EXPECT_THROW(UseDataFolder(path / "below-a-file"), std::system_error);
}

TEST(DeploymentTest, UnsetAndEmptyVariablesKeepTheirDefaults) {
  std::map<std::string, const char*> variables{{"ORVANE_BACKEND_HOST", "backend.test"}, {"ORVANE_RTSP_USER", ""}};
  // For a name that is not in the map, operator[] adds a null pointer, which stands for an unset
  // variable.
  const Deployment deployment = Deployment::Read([&](const char* name) { return variables[name]; });

  EXPECT_EQ(deployment.pingHost, "backend.test");
  EXPECT_EQ(deployment.rtspUser, Deployment().rtspUser);
  EXPECT_EQ(deployment.trafficUrl, "");
}

}  // namespace
}  // namespace Corvendale
