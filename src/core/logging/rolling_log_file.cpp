#include "core/logging/rolling_log_file.h"

#include <ctime>
#include <utility>

#include <fmt/format.h>

#include "core/async/clock.h"

namespace Corvendale {

namespace {

namespace fs = std::filesystem;

// A burst is written in pieces of about this size, so that no file grows far past the roll size.
constexpr std::size_t kPieceBytes = 64 * 1024;
constexpr int kCalendarBaseYear = 1900;

std::string LocalDate() {
  const std::time_t now = std::chrono::system_clock::to_time_t(Clock::UtcNow());
  std::tm local{};
  localtime_r(&now, &local);
  return fmt::format("{:04}-{:02}-{:02}", kCalendarBaseYear + local.tm_year, local.tm_mon + 1, local.tm_mday);
}

std::uintmax_t SizeOrZero(const fs::path& file) {
  std::error_code missing;
  const std::uintmax_t size = fs::file_size(file, missing);
  return missing ? 0 : size;
}

}  // namespace

RollingLogFile::RollingLogFile(fs::path folder) : folder(std::move(folder)) {
  RollIfDue();
  writer = std::thread([this] { Run(); });
}

void RollingLogFile::Append(std::string_view lines) {
  {
    const std::scoped_lock lock(mutex);
    if (closed) return;
    queued += lines;
  }
  wake.notify_one();
}

void RollingLogFile::Close() {
  {
    const std::scoped_lock lock(mutex);
    if (std::exchange(closed, true)) return;
  }
  wake.notify_one();
  writer.join();
  file.close();
}

void RollingLogFile::Run() {
  std::string batch;
  for (bool last = false; !last; batch.clear()) {
    {
      std::unique_lock lock(mutex);
      wake.wait(lock, [this] { return closed || !queued.empty(); });
      batch.swap(queued);
      last = closed;
    }
    Write(batch);
  }
}

void RollingLogFile::Write(std::string_view lines) {
  while (!lines.empty()) {
    const std::size_t lineEnd = lines.find('\n', kPieceBytes);
    const std::string_view piece = lines.substr(0, lineEnd == std::string_view::npos ? lineEnd : lineEnd + 1);
    RollIfDue();
    file << piece << std::flush;
    sizeBytes += piece.size();
    lines.remove_prefix(piece.size());
  }
}

void RollingLogFile::RollIfDue() {
  std::string today = LocalDate();
  if (today == date && sizeBytes < kRollSizeBytes && file.good()) return;
  if (today != date) number = 0;
  date = std::move(today);

  const auto name = [this] { return folder / fmt::format("{}_{:03}.log", date, number); };
  while ((sizeBytes = SizeOrZero(name())) >= kRollSizeBytes) ++number;

  std::error_code ignored;
  fs::create_directories(folder, ignored);
  file = std::ofstream(name(), std::ios::binary | std::ios::app);
}

}  // namespace Corvendale
