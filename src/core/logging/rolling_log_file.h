#pragma once

#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

namespace Corvendale {

// Appends lines to "<local date>_<number>.log" on a thread of its own, and moves on to another file at midnight and
// when one is full. Lines that cannot be written are dropped. The log files in the folder stay within kFolderBytes:
// before a file is started, the oldest go until those left and a full new one fit.
class RollingLogFile {
 public:
  static constexpr std::uintmax_t kRollSizeBytes = 2048 * 1024;
  static constexpr std::uintmax_t kFolderBytes = 25 * kRollSizeBytes;

  explicit RollingLogFile(std::filesystem::path folder);
  ~RollingLogFile() { Close(); }

  // Any thread; never waits for the file. The text ends with a line feed.
  void Append(std::string_view lines);
  // Returns when all that was appended is written.
  void Close();

 private:
  void Run();
  void Write(std::string_view lines);
  void RollIfDue();
  void DeleteOldest(const std::filesystem::path& kept) const;

  const std::filesystem::path folder;

  std::ofstream file;  // these four belong to the writer once it runs
  std::string date;
  int number = 0;
  std::uintmax_t sizeBytes = 0;

  std::mutex mutex;
  std::condition_variable wake;
  std::string queued;   // guarded by mutex
  bool closed = false;  // guarded by mutex
  std::thread writer;
};

}  // namespace Corvendale
