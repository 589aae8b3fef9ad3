#include "core/logging/log_manager.h"

#include <array>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <thread>
#include <vector>

#include "core/async/clock.h"
#include "core/logging/engine_log.h"
#include "core/logging/log_tap.h"
#include "core/logging/log_text.h"
#include "core/logging/log_throttle.h"
#include "core/logging/rolling_log_file.h"
#include "core/settings/data_folder.h"
#include "core/settings/user_data.h"

namespace Corvendale {

namespace {

void AppendPrefix(fmt::memory_buffer& line, const LogEntry& entry) {
  const auto now = std::chrono::floor<std::chrono::milliseconds>(Clock::UtcNow());
  const auto midnight = std::chrono::floor<std::chrono::days>(now);
  const std::chrono::year_month_day date(midnight);
  const std::chrono::hh_mm_ss time(now - midnight);
  fmt::format_to(fmt::appender(line), "[{}-{:02}-{:02} {:02}:{:02}:{:02}.{:03} Z] [{}] [{}] ",
                 static_cast<int>(date.year()), static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                 time.hours().count(), time.minutes().count(), time.seconds().count(), time.subseconds().count(),
                 LogManager::LogLevelShort(entry.level), entry.category);
}

// How often the counts of repeated lines are looked at.
constexpr Duration kCountInterval = 1s;

// What comes from outside is escaped; the line feeds between the message, the stack trace and the failure are the
// log's own.
void AppendMessage(fmt::memory_buffer& line, const LogEntry& entry, std::string_view trace = {}) {
  AppendEscaped(line, entry.message, entry.escaped ? LineFeeds::Keep : LineFeeds::Escape);
  if (!trace.empty()) {
    line.append(std::string_view("\nStack trace:\n"));
    AppendEscaped(line, trace, LineFeeds::Keep);
  }
  if (entry.failure) fmt::format_to(fmt::appender(line), "\n{}", DescribeInFullEscaped(entry.failure));
}

void SendToEngine(const LogEntry& entry) {
  if (entry.level == LogLevel::Error && entry.failure) return EngineLog::Exception(entry.failure);

  fmt::memory_buffer line;
  fmt::format_to(fmt::appender(line), "[{}] ", entry.category);
  AppendMessage(line, entry);
  const EngineLogType type = entry.level == LogLevel::Error     ? EngineLogType::Error
                             : entry.level >= LogLevel::Warning ? EngineLogType::Warning
                                                                : EngineLogType::Log;
  EngineLog::Write({.type = type, .text = {line.data(), line.size()}, .escaped = true});
}

// The outputs of one LogSetting.
class LogManagerSetup {
 public:
  explicit LogManagerSetup(const LogSetting& setting) : setting(setting), file(LogManager::DefaultLogFolder()) {
    if (setting.ReceiveFromEngineLogging) {
      engineTap.emplace([this](const EngineLogMessage& message) { OnEngineLogReceived(message); });
    }
    counter = std::jthread([this](const std::stop_token& stop) { CountRepeats(stop); });
  }

  void Write(const LogEntry& entry, std::string_view trace = {}) {
    if (entry.level < setting.MinimumLogLevel) return;
    std::vector<LogThrottle::Summary> counts;
    bool passes = false;
    {
      const std::scoped_lock lock(throttleMutex);
      passes = throttle.Pass(entry, Clock::UtcNow(), counts);
    }
    WriteCounts(counts);
    if (passes) WriteLine(entry, trace);
  }

  // The counts of windows still open are lost, so that the line before the close stays the last.
  void Close() {
    engineTap.reset();
    counter.request_stop();
    counter.join();
    file.Close();
  }

 private:
  void WriteLine(const LogEntry& entry, std::string_view trace) {
    fmt::memory_buffer line;
    AppendPrefix(line, entry);
    AppendMessage(line, entry, trace);
    line.push_back('\n');
    file.Append({line.data(), line.size()});
    if (setting.SendToEngineLogging) SendToEngine(entry);
  }

  void WriteCounts(const std::vector<LogThrottle::Summary>& counts) {
    for (const LogThrottle::Summary& count : counts)
      WriteLine({.level = count.level, .category = count.category, .message = count.message, .escaped = true}, {});
  }

  // Writes the count of a repeated line soon after its window ends, even if the line does not come again.
  void CountRepeats(const std::stop_token& stop) {
    std::mutex waitMutex;
    std::condition_variable_any wake;
    std::unique_lock waitLock(waitMutex);
    while (!wake.wait_for(waitLock, stop, kCountInterval, [&] { return stop.stop_requested(); })) {
      std::vector<LogThrottle::Summary> counts;
      {
        const std::scoped_lock lock(throttleMutex);
        throttle.CloseEnded(Clock::UtcNow(), counts);
      }
      WriteCounts(counts);
    }
  }

  void OnEngineLogReceived(const EngineLogMessage& message) {
    Write(
        {.level = LevelOf(message.type), .category = "EngineLog", .message = message.text, .escaped = message.escaped},
        message.stackTrace);
  }

  const LogSetting setting;
  RollingLogFile file;
  std::optional<LogTap<EngineLogMessage>> engineTap;
  std::mutex throttleMutex;
  LogThrottle throttle;  // guarded by throttleMutex
  std::jthread counter;
};

// Trivially destructible, so that a logger works while other statics are made and destroyed.
constinit std::atomic<LogLevel> minimumLevel = LogLevel::Information;
constinit std::mutex setupMutex;
constinit bool disposed = false;  // guarded by setupMutex

// Writes out the last lines of a program that ends without LogManager::Dispose.
constinit struct CurrentSetup {
  ~CurrentSetup() { LogManager::Dispose(); }
  std::shared_ptr<LogManagerSetup> setup;  // guarded by setupMutex
} current;

std::shared_ptr<LogManagerSetup> SetupForWriting() {
  const std::scoped_lock lock(setupMutex);
  if (disposed) return nullptr;
  if (!current.setup) current.setup = std::make_shared<LogManagerSetup>(LogSetting::GetDefaultSettingForBuild());
  return current.setup;
}

}  // namespace

void LogManager::SetUp(LogSetting& setting) {
  Dispose();
  if (setting.SendToEngineLogging && setting.ReceiveFromEngineLogging) {
    EngineLog::Error(
        "Both SendToEngineLogging and ReceiveFromEngineLogging are set to true, which is not allowed. "
        "Setting SendToEngineLogging to false.");
    setting.SendToEngineLogging = false;
  }
  auto setup = std::make_shared<LogManagerSetup>(setting);
  const std::scoped_lock lock(setupMutex);
  current.setup.swap(setup);
  disposed = false;
  minimumLevel = setting.MinimumLogLevel;
}

void LogManager::Dispose() {
  std::unique_lock lock(setupMutex);
  const auto closing = std::move(current.setup);
  disposed = true;
  minimumLevel = LogLevel::None;
  lock.unlock();
  if (closing) closing->Close();
}

std::filesystem::path LogManager::DefaultLogFolder() { return DataFolder() / "Logs"; }

std::string_view LogManager::LogLevelShort(LogLevel level) {
  constexpr std::array kLetters{"T", "D", "I", "W", "E", "C"};
  const auto index = static_cast<std::size_t>(level);
  return index < kLetters.size() ? kLetters[index] : "N";
}

bool LogManager::IsEnabled(LogLevel level) {
  return level != LogLevel::None && (level >= minimumLevel || LogTap<LogEntry>::Exists());
}

void LogManager::Write(const LogEntry& entry) {
  LogTap<LogEntry>::Send(entry);
  if (const auto setup = SetupForWriting()) setup->Write(entry);
}

}  // namespace Corvendale
