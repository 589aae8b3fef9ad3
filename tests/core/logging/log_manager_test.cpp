#include "core/logging/log_manager.h"

#include <thread>

#include <gmock/gmock.h>

#include "core/async/clock.h"
#include "core/logging/rolling_log_file.h"
#include "core/settings/user_data.h"
#include "tests/support/files.h"
#include "tests/support/log_capture.h"
#include "tests/support/waiting.h"

namespace Corvendale {
namespace {

using namespace std::chrono;
using testing::ElementsAre;
using testing::EndsWith;
using testing::HasSubstr;

constexpr std::size_t kFull = RollingLogFile::kRollSizeBytes;

class LogManagerTest : public testing::Test {
 public:
  LogManagerTest() {
    setenv("TZ", "EET-2", 1);
    tzset();
  }

  static void Start(LogSetting setting = {}) { LogManager::SetUp(setting); }
  static std::filesystem::path File(std::string_view name) { return LogManager::DefaultLogFolder() / name; }
  static std::string Written(std::string_view name = "2024-03-05_000.log") {
    LogManager::Dispose();
    return Testing::ReadFile(File(name));
  }

  SteppedClock clock{sys_days(2024y / 3 / 5) + 7h + 8min + 9s + 12ms};
  const Logger log{"Main"};
};

TEST_F(LogManagerTest, WritesLinesFromTheMinimumLevelUntilItIsDisposed) {
  Start();
  log.Debug("Hidden");
  log.Info("Started {}", "{0}");
  try {
    try {
      throw std::logic_error("inner");
    } catch (...) {
      std::throw_with_nested(std::runtime_error("outer"));
    }
  } catch (...) {
    log.Error(std::current_exception(), "Failed");
  }
  LogManager::Dispose();
  log.Error("Too late");

  EXPECT_THAT(Written(), testing::StartsWith("[2024-03-05 07:08:09.012 Z] [I] [Main] Started {0}\n"
                                             "[2024-03-05 07:08:09.012 Z] [E] [Main] Failed\n"));
  EXPECT_THAT(Written(),
              EndsWith(": outer\n ---> std::logic_error: inner\n   --- End of inner exception stack trace ---\n"));
}

TEST_F(LogManagerTest, RollsPastFullFilesAndLosesNoLineOfAnyThread) {
  Testing::WriteFile(File("2024-03-05_000.log"), std::string(kFull, 'x'));
  Testing::WriteFile(File("2024-03-05_001.log"), std::string(kFull - 10, 'x'));
  Testing::WriteFile(File("2024-03-05_002.log"), std::string(kFull, 'x'));
  Start();
  const auto burst = [&] {
    for (int i = 0; i < 1500; ++i) log.Info("{:1000}", i);
  };
  {
    const std::jthread other(burst);
    burst();
  }

  const std::string all = Written("2024-03-05_001.log") + Written("2024-03-05_003.log") + Written("2024-03-05_004.log");
  EXPECT_EQ(std::ranges::count(all, '\n'), 3000);
  EXPECT_EQ(Written("2024-03-05_000.log").size(), kFull);
  EXPECT_EQ(Written("2024-03-05_002.log").size(), kFull);
  EXPECT_NEAR(Written("2024-03-05_003.log").size(), kFull + 35'000, 35'000);
}

TEST_F(LogManagerTest, StartsNumberZeroAtLocalMidnight) {
  Testing::WriteFile(File("2024-03-05_000.log"), std::string(kFull, 'x'));
  Start();
  log.Info("Evening");
  ASSERT_TRUE(Testing::PumpUntil([] { return !Testing::ReadFile(File("2024-03-05_001.log")).empty(); }));
  clock.Advance(15h);
  log.Info("Night");

  EXPECT_EQ(Written("2024-03-06_000.log"), "[2024-03-05 22:08:09.012 Z] [I] [Main] Night\n");
}

TEST_F(LogManagerTest, SendsToTheEngineLog) {
  std::vector<std::string> sent;
  const LogTap<EngineLogMessage> tap([&](const EngineLogMessage& message) {
    sent.push_back(fmt::format("{} {}", LevelOf(message.type), message.text));
  });
  Start({.SendToEngineLogging = true});
  log.Info("One");
  log.Critical("Two");
  log.Error("Three");
  log.Error(std::make_exception_ptr(std::runtime_error("Four")), "Not sent");

  EXPECT_THAT(sent, ElementsAre("Information [Main] One", "Warning [Main] Two", "Error [Main] Three",
                                "Critical std::runtime_error: Four"));
}

TEST_F(LogManagerTest, ReceivingFromTheEngineLogWinsOverSending) {
  const Testing::LogCapture captured;
  LogSetting setting{.SendToEngineLogging = true, .ReceiveFromEngineLogging = true};
  LogManager::SetUp(setting);
  EngineLog::Write({EngineLogType::Assert, "Broken", "at Frame"});

  EXPECT_FALSE(setting.SendToEngineLogging);
  EXPECT_THAT(captured.Text(), HasSubstr("[E] [Engine] Both SendToEngineLogging and ReceiveFromEngineLogging"));
  EXPECT_THAT(Written(), EndsWith("[E] [EngineLog] Broken\nStack trace:\nat Frame\n"));
}

}  // namespace
}  // namespace Corvendale
