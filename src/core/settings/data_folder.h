#pragma once

#include <filesystem>

namespace Corvendale {

// The folder of the settings, the token and the logs: "orvane" under XDG_DATA_HOME unless another was set. Any thread.
std::filesystem::path DataFolder();

// Creates the folder and uses it from now on; call it before anything logs. An empty path chooses the default. Throws
// with a message for the user if the folder cannot be written.
void UseDataFolder(const std::filesystem::path& folder);

}  // namespace Corvendale
