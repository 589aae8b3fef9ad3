#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

// These wait for the disk, on any thread, and throw std::system_error, whose message never holds the file's content.

namespace Corvendale {

enum class FileAccess { Default, OwnerOnly };

// Replaces the file in one step: after a failure or a power cut it holds either the old bytes or the new ones. The
// folder must exist.
void WriteFileAtomically(const std::filesystem::path& file, std::string_view bytes,
                         FileAccess access = FileAccess::Default);

// Nothing if there is no such file.
std::optional<std::string> ReadFileIfExists(const std::filesystem::path& file);

}  // namespace Corvendale
