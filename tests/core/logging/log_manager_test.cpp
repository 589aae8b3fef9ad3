/*
 * Drives the global log manager through real files in the default log folder and reads them back.
 * A test starts the manager, logs under a clock that stands still unless advanced, and then calls
 * Written, which disposes of the manager before it reads. Lines reach the files some time after
 * the call that logs them, so a test that moves the clock between lines first waits until the file
 * shows the earlier one. Other tests connect the manager with the engine log, in either direction.
 */
#include "core/logging/log_manager.h"

#include <filesystem>
#include <regex>
#include <stdexcept>
#include <thread>

#include <gmock/gmock.h>

#include "core/async/clock.h"
#include "core/logging/engine_log.h"
#include "core/logging/rolling_log_file.h"
#include "core/settings/user_data.h"
#include "core/tools/strings.h"
#include "tests/support/allocations.h"
#include "tests/support/files.h"
#include "tests/support/log_capture.h"
#include "tests/support/waiting.h"

namespace Corvendale {
namespace {

using namespace std::chrono;
using testing::ElementsAre;
using testing::EndsWith;
using testing::HasSubstr;
using testing::Not;

constexpr std::size_t kFull = RollingLogFile::kRollSizeBytes;

class LogManagerTest : public testing::Test {
 public:
  LogManagerTest() {
    // POSIX counts the offset westwards, so "EET-2" is two hours ahead of UTC and local midnight
    // falls at 22:00 Z. The C library takes up the new value at tzset.
    setenv("TZ", "EET-2", 1);
    tzset();
  }

  // SetUp may change the setting it is given; here it changes only the parameter's copy.
  static void Start(LogSetting setting = {}) { LogManager::SetUp(setting); }
  static std::filesystem::path File(std::string_view name) { return LogManager::DefaultLogFolder() / name; }
  static std::string Written(std::string_view name = "2024-03-05_000.log") {
    // Closing the log first puts the remaining lines into the file. Tests call this several times,
    // so disposing again must do no harm.
    LogManager::Dispose();
    return Testing::ReadFile(File(name));
  }

  SteppedClock clock{sys_days(2024y / 3 / 5) + 7h + 8min + 9s + 12ms};
  const Logger log{"Main"};
};

TEST_F(LogManagerTest, WritesLinesFromTheMinimumLevelUntilItIsDisposed) {
  Start();
  log.Debug("Hidden");
  // The argument looks like a placeholder but must come out as it is, not be formatted a second
  // time.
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
  // Must leave no trace: the file is expected to end with the exception logged before the close.
  log.Error("Too late");

  EXPECT_THAT(Written(), testing::StartsWith("[2024-03-05 07:08:09.012 Z] [I] [Main] Started {0}\n"
                                             "[2024-03-05 07:08:09.012 Z] [E] [Main] Failed\n"));
  EXPECT_THAT(Written(),
              EndsWith(": outer\n ---> std::logic_error: inner\n   --- End of inner exception stack trace ---\n"));
}

TEST_F(LogManagerTest, RollsPastFullFilesAndLosesNoLineOfAnyThread) {
  Testing::WriteFile(File("2024-03-05_000.log"), std::string(kFull, 'x'));
  // Ten bytes short of full, so this file still takes lines, while its full neighbours 000 and 002
  // are passed over. The logging then goes on in 003 and 004.
  Testing::WriteFile(File("2024-03-05_001.log"), std::string(kFull - 10, 'x'));
  Testing::WriteFile(File("2024-03-05_002.log"), std::string(kFull, 'x'));
  Start();
  // Each line its own, as repeats would be counted rather than written.
  const auto burst = [&] {
    for (int i = 0; i < 1500; ++i) log.Write(LogLevel::Information, fmt::format("{:1000}", i));
  };
  {
    const std::jthread other(burst);
    burst();
  }

  const std::string all = Written("2024-03-05_001.log") + Written("2024-03-05_003.log") + Written("2024-03-05_004.log");
  // The filler holds no line feed, so this counts logged lines alone: 2 threads times 1500.
  EXPECT_EQ(std::ranges::count(all, '\n'), 3000);
  EXPECT_EQ(Written("2024-03-05_000.log").size(), kFull);
  EXPECT_EQ(Written("2024-03-05_002.log").size(), kFull);
  // A file is left only once it is full, so 003 may end up to 70,000 bytes above the roll size but
  // never below it.
  EXPECT_NEAR(Written("2024-03-05_003.log").size(), kFull + 35'000, 35'000);
}

TEST_F(LogManagerTest, StartsNumberZeroAtLocalMidnight) {
  Testing::WriteFile(File("2024-03-05_000.log"), std::string(kFull, 'x'));
  Start();
  log.Info("Evening");
  // The first line must be in its file before the clock moves, or it could be filed under the next
  // day.
  ASSERT_TRUE(Testing::PumpUntil([] { return !Testing::ReadFile(File("2024-03-05_001.log")).empty(); }));
  clock.Advance(15h);
  log.Info("Night");

  // 07:08 Z plus 15 hours is 22:08 Z, already 00:08 of the 6th in local time. The file name
  // follows the local date, while the stamp in the line stays in UTC.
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

  // An exception goes out by itself, without the message logged beside it.
  EXPECT_THAT(sent, ElementsAre("Information [Main] One", "Warning [Main] Two", "Error [Main] Three",
                                "Critical std::runtime_error: Four"));
}

TEST_F(LogManagerTest, ReceivingFromTheEngineLogWinsOverSending) {
  const Testing::LogCapture captured;
  LogSetting setting{.SendToEngineLogging = true, .ReceiveFromEngineLogging = true};
  LogManager::SetUp(setting);
  EngineLog::Write({EngineLogType::Assert, "Broken", "at Frame"});

  // The conflict is settled in the caller's own setting, which is why this test calls SetUp
  // directly and not through Start.
  EXPECT_FALSE(setting.SendToEngineLogging);
  EXPECT_THAT(captured.Text(), HasSubstr("[E] [Engine] Both SendToEngineLogging and ReceiveFromEngineLogging"));
  EXPECT_THAT(Written(), EndsWith("[E] [EngineLog] Broken\nStack trace:\nat Frame\n"));
}

// Only the frames of the program's own file, which addr2line turns into functions and lines.
TEST_F(LogManagerTest, TakesTheStackTraceOfErrorsAndExceptionsFromTheEngineLogOnceTheProgramAsks) {
  LogSetting setting{.ReceiveFromEngineLogging = true};
  LogManager::SetUp(setting);
  EngineLog::Error("Before");
  EngineLog::SetStackTraces(true);
  EngineLog::Error("Broken");
  EngineLog::Warning("Odd");
  EngineLog::Info("Plain");
  EngineLog::Exception(std::make_exception_ptr(std::runtime_error("Thrown")));
  // The switch is global and would otherwise stay on for later tests.
  EngineLog::SetStackTraces(false);

  const std::string text = Written();
  const std::string program = std::filesystem::read_symlink("/proc/self/exe").filename();
  // Requires an unbroken run of frames that name this program, up to the "[" that opens the next
  // line. One frame from elsewhere would break the match.
  const std::regex traced(
      fmt::format(R"(\[E\] \[EngineLog\] Broken\nStack trace:\n(at [^\n]*{}\+0x[0-9a-f]+\)?\n)+\[)", program));
  EXPECT_TRUE(std::regex_search(text, traced)) << text;
  EXPECT_THAT(text, HasSubstr("[C] [EngineLog] std::runtime_error: Thrown\nStack trace:\nat "));
  // The "[" right after the line feed shows that the next entry follows at once, with no stack
  // trace between.
  EXPECT_THAT(text, HasSubstr("[E] [EngineLog] Before\n["));
  EXPECT_THAT(text, HasSubstr("[W] [EngineLog] Odd\n["));
  EXPECT_THAT(text, HasSubstr("[I] [EngineLog] Plain\n["));
  EXPECT_THAT(text, Not(HasSubstr("libc.so")));
}

TEST_F(LogManagerTest, CountsARepeatedLineAfterItsFirstFewInEachTenSeconds) {
  Start();
  for (int i = 0; i < 20; ++i) {
    log.Warning("Bad datagram {}", i);
    // Logged at 0, 8 and 16, three times in all, which stays below the limit and shows that each
    // kind of line is counted separately.
    if (i % 8 == 0) log.Info("Other");
  }
  // Same format at another level: it is written although the warnings have used up their five.
  log.Error("Bad datagram {}", 20);
  clock.Advance(10s);
  // Waits for the count of the closed window, so that it stands before the next warning. Of 20
  // warnings 0 to 4 were written, which leaves 15, and the count repeats the text of the last one
  // written.
  ASSERT_TRUE(Testing::PumpUntil(
      [] { return Testing::ReadFile(File("2024-03-05_000.log")).find("more") != std::string::npos; }));
  log.Warning("Bad datagram {}", 21);
  // The count of a window that is still open at the close is lost.
  for (int i = 0; i < 7; ++i) log.Warning("Next {}", i);

  std::vector<std::string> written;
  const std::string text = Written();
  for (const std::string_view line : Split(text, '\n')) {
    // Cuts the stamp by length, not by content, since the line logged after the ten seconds
    // carries a later time.
    if (!line.empty()) written.emplace_back(line.substr(std::string_view("[2024-03-05 07:08:09.012 Z] ").size()));
  }
  EXPECT_THAT(written,
              ElementsAre("[W] [Main] Bad datagram 0", "[I] [Main] Other", "[W] [Main] Bad datagram 1",
                          "[W] [Main] Bad datagram 2", "[W] [Main] Bad datagram 3", "[W] [Main] Bad datagram 4",
                          "[I] [Main] Other", "[I] [Main] Other", "[E] [Main] Bad datagram 20",
                          "[W] [Main] Bad datagram 4 … and 15 more in the last 10 s", "[W] [Main] Bad datagram 21",
                          "[W] [Main] Next 0", "[W] [Main] Next 1", "[W] [Main] Next 2", "[W] [Main] Next 3",
                          "[W] [Main] Next 4"));
}

// A report that comes back now and then, after its window has closed, opens its window again in the one that closed.
// Each waits until the one before is in the file, as it is when they are seconds apart.
TEST_F(LogManagerTest, ALineThatComesBackNowAndThenAllocatesNothing) {
  Start();
  std::uint64_t allocated = 0;
  for (int round = 0; round < 8; ++round) {
    const std::uint64_t before = Testing::AllocationCount();
    log.Info("Frames shown in the last 20 s: {}, of which late: {}", round, 0);
    // The first three rounds may allocate while buffers and tables grow. The difference is taken
    // before the test formats its own string, which would be counted too.
    if (round >= 3) allocated += Testing::AllocationCount() - before;
    const std::string line = fmt::format("Frames shown in the last 20 s: {},", round);
    ASSERT_TRUE(Testing::PumpUntil(
        [&] { return Testing::ReadFile(File("2024-03-05_000.log")).find(line) != std::string::npos; }));
    // Longer than the ten-second window, so each round finds the last one closed.
    clock.Advance(20s);
  }
  EXPECT_EQ(allocated, 0U);
}

// A format that only passes a text on, as for a library's own messages, says nothing of what kind of line it is.
TEST_F(LogManagerTest, LinesPassedOnWholeRepeatOnlyWhenTheirTextsDo) {
  Start();
  for (int i = 0; i < 8; ++i) log.Info("{}", fmt::format("Library message {}", i));
  for (int i = 0; i < 8; ++i) log.Info("{} {}", "Same", "text");

  const std::string written = Written();
  const auto count = [&](std::string_view text) {
    int found = 0;
    for (auto at = written.find(text); at != std::string::npos; at = written.find(text, at + 1)) ++found;
    return found;
  };
  EXPECT_EQ(count("Library message"), 8);
  // Five are written and three only counted. That count is lost at the close; written out, it
  // would repeat the text and make six.
  EXPECT_EQ(count("Same text"), 5);
}

TEST_F(LogManagerTest, EscapesControlCharactersOfWhatItIsGiven) {
  Start();
  // Unescaped, the line feed would let the rest of this argument pass for a log entry of its own.
  log.Info("Aircraft {}", "461F32\n[2024-03-05 07:08:09.012 Z] [E] [ServiceBuilder] Forged\r\t\x1B[2J\u009B.");
  try {
    try {
      throw std::logic_error("inner\nforged");
    } catch (...) {
      std::throw_with_nested(std::runtime_error("outer\x07"));
    }
  } catch (...) {
    log.Warning(std::current_exception(), "Failed at {}", "\x7F");
  }
  // The line feed in the format is the program's own and stays; the one inside the argument is
  // escaped.
  log.Info("Its own line feed:\n{} {}", std::string("and\none"), 'a');
  // In UTF-8 the degree and pound signs start with the same byte, C2, as the control character
  // U+009B above. Escaping must therefore look at whole characters, not at single bytes.
  log.Write(LogLevel::Information, "Given\nwhole, at 225° and 1 £");

  const std::string written = Written();
  EXPECT_THAT(written, HasSubstr("[I] [Main] Aircraft 461F32\\n[2024-03-05 07:08:09.012 Z] [E] [ServiceBuilder] "
                                 "Forged\\r\\t\\x1B[2J\\u009B.\n"
                                 "[2024-03-05 07:08:09.012 Z] [W] [Main] Failed at \\x7F\n"));
  EXPECT_THAT(written, EndsWith(": outer\\x07\n ---> std::logic_error: inner\\nforged\n"
                                "   --- End of inner exception stack trace ---\n"
                                "[2024-03-05 07:08:09.012 Z] [I] [Main] Its own line feed:\nand\\none a\n"
                                "[2024-03-05 07:08:09.012 Z] [I] [Main] Given\\nwhole, at 225° and 1 £\n"));
}

TEST_F(LogManagerTest, KeepsTheFolderWithinItsBoundByDeletingTheOldestFiles) {
  // 30 days of two files each, oldest first, and today's, half full.
  std::vector<std::string> old;
  for (int day = 1; day <= 30; ++day) {
    // As text "_1000" sorts before "_999", so the oldest file has to be found by number.
    for (const int number : {999, 1000}) old.push_back(fmt::format("2024-02-{:02}_{:03}.log", day, number));
  }
  for (const std::string& name : old) {
    Testing::WriteFile(File(name), "");
    // Sets the size without writing the content, which keeps sixty large files cheap.
    std::filesystem::resize_file(File(name), kFull / 2);
  }
  Testing::WriteFile(File("2024-03-05_000.log"), std::string(kFull / 2, 'x'));
  Testing::WriteFile(File("notes.txt"), "kept");
  Start();
  log.Info("Started");
  LogManager::Dispose();

  const auto exists = [&](const std::string& name) { return std::filesystem::exists(File(name)); };
  const auto kept = static_cast<std::size_t>(std::ranges::count_if(old, exists));
  // Room is left for today's file to fill.
  EXPECT_EQ(kept * kFull / 2, RollingLogFile::kFolderBytes - kFull);
  // The list runs from oldest to newest, so the survivors must be exactly its tail.
  EXPECT_TRUE(std::all_of(old.end() - static_cast<std::ptrdiff_t>(kept), old.end(), exists));
  EXPECT_TRUE(exists("notes.txt"));
  EXPECT_THAT(Written(), EndsWith("Started\n"));
}

}  // namespace
}  // namespace Corvendale
