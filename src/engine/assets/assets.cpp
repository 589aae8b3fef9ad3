/*
 * Resolves asset names against one folder, which is searched for at the first request and then
 * kept for the rest of the run.
 */
#include "engine/assets/assets.h"

#include <stdexcept>

#include "core/tools/files.h"

namespace Corvendale::Engine {
namespace {

std::filesystem::path FindAssetFolder() {
  std::error_code ignored;
  const auto beside = std::filesystem::read_symlink("/proc/self/exe", ignored).parent_path() / "assets";
  // The "fonts" subfolder is the sign that the folder is the right one. If the link cannot be
  // read, `beside` is plain "assets", relative to the working directory.
  return std::filesystem::is_directory(beside / "fonts", ignored) ? beside : ORVANE_ASSETS_DIR;
}

}  // namespace

std::filesystem::path AssetPath(std::string_view relative) {
  static const std::filesystem::path folder = FindAssetFolder();
  return folder / relative;
}

std::string ReadAsset(std::string_view relative) {
  const std::filesystem::path path = AssetPath(relative);
  std::optional<std::string> bytes = ReadFileIfExists(path);
  if (!bytes) throw std::runtime_error("Missing asset " + path.string());
  return std::move(*bytes);
}

}  // namespace Corvendale::Engine
