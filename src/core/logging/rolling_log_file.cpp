/*
 * Takes lines from any thread into one string, and a single writer thread swaps that string out
 * and writes it to the current file. The mutex guards just the string and the closed flag; the
 * stream, date, number and size are used without it, by the constructor before the thread starts
 * and by Close after it has ended.
 */
#include "core/logging/rolling_log_file.h"

#include <algorithm>
#include <charconv>
#include <ctime>
#include <optional>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "core/async/clock.h"

namespace Corvendale {

namespace {

namespace fs = std::filesystem;

// A burst is written in pieces of about this size, so that no file grows far past the roll size.
constexpr std::size_t kPieceBytes = 64 * 1024;
constexpr int kCalendarBaseYear = 1900;

// The zero padding makes dates sort correctly as text. A tm_year of 131, tm_mon 2 and tm_mday 5
// give "2031-03-05".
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

// A log file's date and number, which order the files from oldest to newest; none for another file.
std::optional<std::pair<std::string, int>> DateAndNumber(const fs::path& file) {
  constexpr std::size_t kDateLength = 10;  // yyyy-MM-dd
  const std::string name = file.filename().string();
  // The shortest name that fits has 18 characters: "2031-03-05_007.log" gives the date and the
  // number 7. Longer numbers fit too, and compared as numbers 1000 comes after 999.
  if (file.extension() != ".log" || name.size() < kDateLength + 1 + 3 + 4 || name[kDateLength] != '_') {
    return std::nullopt;
  }
  const std::string_view digits = std::string_view(name).substr(kDateLength + 1, name.size() - kDateLength - 1 - 4);
  int number = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
  if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  return std::pair(name.substr(0, kDateLength), number);
}

}  // namespace

RollingLogFile::RollingLogFile(fs::path folder) : folder(std::move(folder)) {
  // Must come before the thread starts, since it sets the writer's fields without a lock. The
  // empty date makes the first file due.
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
    // The destructor calls Close again, and a thread can be joined only once.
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
      // The swap and the closed flag are read under one lock. As Append adds nothing once closed
      // is set, the last batch misses no line. The cleared batch also gives its storage back to
      // the queue.
      batch.swap(queued);
      last = closed;
    }
    // Outside the lock, so that Append does not wait for the disk.
    Write(batch);
  }
}

void RollingLogFile::Write(std::string_view lines) {
  while (!lines.empty()) {
    // A piece ends at the first line feed at or after 65,536, so no line is split between files.
    // With lines of 100 bytes, a piece has 65,600.
    const std::size_t lineEnd = lines.find('\n', kPieceBytes);
    const std::string_view piece = lines.substr(0, lineEnd == std::string_view::npos ? lineEnd : lineEnd + 1);
    RollIfDue();
    // The flush brings a write error into the stream's state now, where the next RollIfDue sees it
    // and opens the file again.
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

  // Reads date and number at each call, so the loop below tries the next name after each step. It
  // passes full files, also those of an earlier run, and stops at one that is partly filled or
  // missing.
  const auto name = [this] { return folder / fmt::format("{}_{:03}.log", date, number); };
  while ((sizeBytes = SizeOrZero(name())) >= kRollSizeBytes) ++number;

  std::error_code ignored;
  fs::create_directories(folder, ignored);
  // The file to be continued is spared, since a full file's room is already counted for it.
  DeleteOldest(name());
  file = std::ofstream(name(), std::ios::binary | std::ios::app);
}

void RollingLogFile::DeleteOldest(const fs::path& kept) const {
  struct LogFile {
    std::pair<std::string, int> order;
    fs::path path;
    std::uintmax_t size;
  };
  std::vector<LogFile> files;
  std::uintmax_t total = kRollSizeBytes;  // room for the file about to fill
  std::error_code failed;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder, failed)) {
    const auto order = DateAndNumber(entry.path());
    // Files whose names do not fit the pattern are neither counted nor deleted.
    if (!order || entry.path() == kept || !entry.is_regular_file(failed)) continue;
    files.push_back({*order, entry.path(), SizeOrZero(entry.path())});
    total += files.back().size;
  }
  std::ranges::sort(files, {}, &LogFile::order);
  for (const LogFile& oldest : files) {
    // With 25 old files of exactly the roll size, the total starts at 26 sizes, and one file goes.
    if (total <= kFolderBytes) break;
    // A file that cannot be removed still counts, so the next oldest goes in its place.
    if (fs::remove(oldest.path, failed)) total -= oldest.size;
  }
}

}  // namespace Corvendale
