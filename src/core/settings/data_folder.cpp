/*
 * Keeps one data folder for the whole process behind a mutex. The default is worked out from the
 * environment when the folder is first needed, and UseDataFolder replaces it only after the new
 * one has passed its checks. Callers get a copy, so a later change leaves the paths they hold
 * alone.
 */
#include "core/settings/data_folder.h"

#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <system_error>

#include <unistd.h>

namespace Corvendale {

namespace {

namespace fs = std::filesystem;

fs::path DefaultFolder() {
  const char* dataHome = std::getenv("XDG_DATA_HOME");
  // A relative XDG_DATA_HOME is ignored, as the XDG specification asks.
  if (dataHome != nullptr && fs::path(dataHome).is_absolute()) return fs::path(dataHome) / "orvane";
  const char* home = std::getenv("HOME");
  return fs::path(home != nullptr ? home : ".") / ".local/share/orvane";
}

constinit std::mutex folderMutex;

fs::path& ChosenFolder() {
  static fs::path folder = DefaultFolder();
  return folder;
}

}  // namespace

fs::path DataFolder() {
  const std::scoped_lock lock(folderMutex);
  return ChosenFolder();
}

void UseDataFolder(const fs::path& folder) {
  const fs::path chosen = fs::absolute(folder.empty() ? DefaultFolder() : folder);
  std::error_code failure;
  fs::create_directories(chosen, failure);
  // create_directories also succeeds for a folder that exists, so the rights to write and to enter
  // it are tested separately.
  if (!failure && access(chosen.c_str(), W_OK | X_OK) != 0) failure.assign(errno, std::generic_category());
  if (failure) throw std::system_error(failure, "Cannot write to the data folder " + chosen.string());

  const std::scoped_lock lock(folderMutex);
  ChosenFolder() = chosen;
}

}  // namespace Corvendale
