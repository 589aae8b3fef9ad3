#include "core/tools/files.h"

#include <array>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <csignal>
#include <sstream>
#include <system_error>

#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/async/task.h"

namespace Corvendale {
namespace {

constexpr mode_t kDefaultMode = 0666;  // less the umask
constexpr mode_t kOwnerOnlyMode = 0600;
constexpr std::size_t kReadChunkBytes = 16 * 1024;

[[noreturn]] void Fail(std::string_view action, const std::filesystem::path& file) {
  const int error = errno;
  throw std::system_error(error, std::generic_category(), fmt::format("Could not {} {}", action, file.string()));
}

constexpr std::string_view kTemporarySuffix = ".tmp";

// Beside the file, since a rename cannot leave its file system, and distinct for every writer: NAME.PID-COUNT.tmp.
std::string TemporaryName(const std::filesystem::path& file) {
  static std::atomic<unsigned> counter;
  return fmt::format("{}.{}-{}{}", file.string(), getpid(), counter++, kTemporarySuffix);
}

bool IsNumber(std::string_view text) {
  return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

// The writer's process id if the name is one of TemporaryName's.
std::optional<pid_t> WriterOf(std::string_view name) {
  if (!name.ends_with(kTemporarySuffix)) return std::nullopt;
  name.remove_suffix(kTemporarySuffix.size());
  const std::size_t dot = name.rfind('.');
  const std::size_t dash = name.rfind('-');
  if (dot == std::string_view::npos || dot == 0 || dash == std::string_view::npos || dash < dot) return std::nullopt;
  const std::string_view process = name.substr(dot + 1, dash - dot - 1);
  if (!IsNumber(process) || !IsNumber(name.substr(dash + 1))) return std::nullopt;
  pid_t id = 0;
  if (std::from_chars(process.data(), process.data() + process.size(), id).ec != std::errc() || id <= 0) {
    return std::nullopt;
  }
  return id;
}

// When the process started, in seconds since the epoch, to within a second or two; nothing if that cannot be read.
std::optional<double> StartOf(pid_t process) {
  const std::optional<std::string> stat = ReadFileIfExists(fmt::format("/proc/{}/stat", process));
  const std::optional<std::string> system = ReadFileIfExists("/proc/stat");
  if (!stat || !system) return std::nullopt;
  // The command's name, in parentheses, may hold anything; the start is the 20th field after it, in clock ticks
  // since the boot.
  std::istringstream fields(stat->substr(std::min(stat->rfind(')'), stat->size()) + 1));
  std::string field;
  for (int i = 0; i < 20 && fields >> field; ++i) {
  }
  const std::size_t boot = system->find("\nbtime ");
  if (!fields || boot == std::string::npos) return std::nullopt;
  return std::strtod(system->c_str() + boot + 7, nullptr) +
         std::strtod(field.c_str(), nullptr) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// Whether the file's writer may still run: a process of its id runs, under any user, and started before the file was
// last written, as a process that reuses the id of one killed starts after. That holds for this process too, which a
// container may start with the same id every time.
bool WriterMayRun(pid_t process, const std::filesystem::path& file) {
  constexpr double kClockSlack = 2;  // seconds
  if (process != getpid() && kill(process, 0) != 0 && errno == ESRCH) return false;
  struct stat status {};
  std::optional<double> start;
  try {
    start = StartOf(process);
  } catch (const std::exception&) {
    // It ended meanwhile, or its details are hidden: it may run.
  }
  if (!start || lstat(file.c_str(), &status) != 0) return true;
  return *start < static_cast<double>(status.st_mtim.tv_sec) + kClockSlack;
}

template <class Entries>
void RemoveLeftovers(Entries entries, std::vector<std::filesystem::path>& removed) {
  std::error_code failure;
  for (auto entry = entries; entry != Entries(); entry.increment(failure)) {
    if (failure) break;
    if (!entry->is_regular_file(failure) || entry->is_symlink(failure)) continue;
    const std::optional<pid_t> writer = WriterOf(entry->path().filename().native());
    if (!writer || WriterMayRun(*writer, entry->path())) continue;
    if (std::filesystem::remove(entry->path(), failure)) removed.push_back(entry->path());
  }
}

bool WriteAll(int descriptor, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = write(descriptor, bytes.data(), bytes.size());
    if (written < 0 && errno != EINTR) return false;
    if (written > 0) bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

}  // namespace

void WriteFileAtomically(const std::filesystem::path& file, std::string_view bytes, FileAccess access) {
  const std::string temporary = TemporaryName(file);
  unlink(temporary.c_str());  // left by a crashed run that had the same process id
  const mode_t mode = access == FileAccess::OwnerOnly ? kOwnerOnlyMode : kDefaultMode;
  const int descriptor = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
  if (descriptor < 0) Fail("create", file);
  const Finally cleanUp([&] {
    close(descriptor);
    unlink(temporary.c_str());
  });
  if (!WriteAll(descriptor, bytes) || fsync(descriptor) != 0) Fail("write", file);
  if (rename(temporary.c_str(), file.c_str()) != 0) Fail("replace", file);
}

std::vector<std::filesystem::path> RemoveLeftoverTemporaries(const std::filesystem::path& folder, bool withSubfolders) {
  namespace fs = std::filesystem;
  std::vector<fs::path> removed;
  std::error_code failure;
  if (withSubfolders) {
    RemoveLeftovers(fs::recursive_directory_iterator(folder, fs::directory_options::skip_permission_denied, failure),
                    removed);
  } else {
    RemoveLeftovers(fs::directory_iterator(folder, fs::directory_options::skip_permission_denied, failure), removed);
  }
  return removed;
}

std::optional<std::string> ReadFileIfExists(const std::filesystem::path& file) {
  const int descriptor = open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (descriptor < 0 && (errno == ENOENT || errno == ENOTDIR)) return std::nullopt;
  if (descriptor < 0) Fail("open", file);
  const Finally cleanUp([descriptor] { close(descriptor); });
  std::string bytes;
  std::array<char, kReadChunkBytes> chunk;
  for (;;) {
    const ssize_t count = read(descriptor, chunk.data(), chunk.size());
    if (count == 0) return bytes;
    if (count < 0 && errno != EINTR) Fail("read", file);
    if (count > 0) bytes.append(chunk.data(), static_cast<std::size_t>(count));
  }
}

}  // namespace Corvendale
