#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace Corvendale::Engine {

// Where a file of the `assets` target is: in "assets" beside the executable, else where the build put it.
std::filesystem::path AssetPath(std::string_view relative);

// The asset's bytes. Throws std::runtime_error if it cannot be read. Any thread.
std::string ReadAsset(std::string_view relative);

}  // namespace Corvendale::Engine
