#include "core/tools/files.h"

#include <array>
#include <atomic>
#include <cerrno>
#include <system_error>

#include <fcntl.h>
#include <fmt/format.h>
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

// Beside the file, since a rename cannot leave its file system, and distinct for every writer.
std::string TemporaryName(const std::filesystem::path& file) {
  static std::atomic<unsigned> counter;
  return fmt::format("{}.{}-{}.tmp", file.string(), getpid(), counter++);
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
