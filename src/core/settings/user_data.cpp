/*
 * Loads and saves the user's settings as JSON. Load and Save both go through Read, which remembers
 * the last text that parsed and its result in static variables without a lock, hence the single
 * thread. Load turns a failure into defaults, while Save first moves a damaged file aside and then
 * writes the new one atomically.
 */
#include "core/settings/user_data.h"

#include "core/logging/engine_log.h"
#include "core/records/json.h"
#include "core/settings/data_folder.h"
#include "core/tools/files.h"
#include "core/tools/strings.h"

namespace Corvendale {

namespace {

namespace fs = std::filesystem;

UserData Read(const fs::path& path) {
  // Both start out as an empty file would leave them, so a missing file gives the defaults without
  // parsing.
  static std::string lastText;
  static UserData lastParsed;
  std::string text = ReadFileIfExists(path).value_or("");
  if (text != lastText) {
    // Parsing comes first: if it throws, `lastText` stays as it was, and the same damaged text is
    // parsed and refused again next time.
    lastParsed = UserDataFile::Parse(text);
    lastText = std::move(text);
  }
  return lastParsed;
}

// NAME.bad, else NAME.bad.2, NAME.bad.3 and on: every damaged file is kept, the first under the plain name.
fs::path FreeNameForDamaged(const fs::path& path) {
  const fs::path first = fs::path(path) += ".bad";
  fs::path name = first;
  // symlink_status does not follow links, so even a dangling link counts as a taken name.
  for (int copy = 2; fs::exists(fs::symlink_status(name)); ++copy) name = fs::path(first) += fmt::format(".{}", copy);
  return name;
}

void SetAsideIfDamaged(const fs::path& path) {
  try {
    Read(path);
  } catch (const std::exception&) {
    // Something other than a regular file, such as a directory, is left in place.
    if (!fs::is_regular_file(path)) return;
    const fs::path kept = FreeNameForDamaged(path);
    // If the rename throws, Save logs it and writes nothing, so the damaged file is not
    // overwritten.
    fs::rename(path, kept);
    // The settings can hold a broker password, so the kept copy is limited to its owner; a failure
    // to do so is ignored.
    std::error_code notOurs;
    fs::permissions(kept, fs::perms::owner_read | fs::perms::owner_write, notOurs);
  }
}

}  // namespace

LocationAlt DemoSetting::MissionPoint::AsLocationAlt() const {
  return {Location(Latitude, Longitude), AltitudeAgl, AltitudeMode::AboveGroundLevel};
}

fs::path UserDataFile::DefaultUserDataFilePath() { return DataFolder() / "OrvaneSettings.dat"; }

UserData UserDataFile::Parse(std::string_view text) {
  UserData userData;
  if (!Trim(text).empty()) FromJson(ParseJson(text), userData);
  return userData;
}

UserData UserDataFile::Load(const fs::path& path) {
  try {
    return Read(path);
  } catch (const std::exception& failure) {
    EngineLog::Error(fmt::format("Could not load user data from: {}. Error: {}", path.string(), failure.what()));
    return {};
  }
}

void UserDataFile::Save(const fs::path& path, const UserData& userData) {
  EngineLog::Info("Writing user data to: " + path.string());
  try {
    SetAsideIfDamaged(path);
    WriteFileAtomically(path, IndentedJson(ToJson(userData)), FileAccess::OwnerOnly);
  } catch (const std::exception& failure) {
    EngineLog::Error(fmt::format("Could not save user data to: {}. Error: {}", path.string(), failure.what()));
  }
}

}  // namespace Corvendale
