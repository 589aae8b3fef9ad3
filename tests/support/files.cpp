/*
 * Finds files of the source and build trees, reads and writes whole files as bytes, and makes
 * temporary folders.
 */
#include "tests/support/files.h"

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <system_error>

namespace Corvendale::Testing {

namespace fs = std::filesystem;

fs::path SourcePath(std::string_view relative) { return fs::path(ORVANE_SOURCE_DIR) / relative; }
fs::path BuildPath(std::string_view relative) { return fs::path(ORVANE_BUILD_DIR) / relative; }

std::string ReadFile(const fs::path& file) {
  std::ostringstream bytes;
  // A file that does not open adds no characters, which leaves the result empty.
  bytes << std::ifstream(file, std::ios::binary).rdbuf();
  return bytes.str();
}

void WriteFile(const fs::path& file, std::string_view bytes) {
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << bytes;
}

TemporaryFolder::TemporaryFolder() {
  std::string name = fs::temp_directory_path() / "orvane-test-XXXXXX";
  // Replaces the six X in place, so `name` then holds the folder's real path.
  if (mkdtemp(name.data()) == nullptr) throw std::system_error(errno, std::generic_category(), name);
  path = name;
}

TemporaryFolder::~TemporaryFolder() {
  std::error_code ignored;
  // The overload with an error code keeps a failed removal from throwing out of the destructor.
  fs::remove_all(path, ignored);
}

}  // namespace Corvendale::Testing
