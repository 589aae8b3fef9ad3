#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// These wait for the disk, on any thread, and throw std::system_error, whose message never holds the file's content.

namespace Corvendale {

enum class FileAccess { Default, OwnerOnly };

// Replaces the file in one step: after a failure or a power cut it holds either the old bytes or the new ones. The
// folder must exist.
void WriteFileAtomically(const std::filesystem::path& file, std::string_view bytes,
                         FileAccess access = FileAccess::Default);

// Removes the temporary files that WriteFileAtomically left in the folder, or in its subfolders too, when a process
// that no longer runs was killed in mid-write; a process that started after the file was last written, this one
// included, took its writer's id and is not its writer. Only regular files named as it names them go; links are neither
// followed nor removed. Gives the paths removed, and throws nothing.
std::vector<std::filesystem::path> RemoveLeftoverTemporaries(const std::filesystem::path& folder,
                                                             bool withSubfolders = false);

// Nothing if there is no such file.
std::optional<std::string> ReadFileIfExists(const std::filesystem::path& file);

}  // namespace Corvendale
