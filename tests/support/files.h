#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace Corvendale::Testing {

std::filesystem::path SourcePath(std::string_view relative);
std::filesystem::path BuildPath(std::string_view relative);

// The file's bytes; empty if it cannot be read.
std::string ReadFile(const std::filesystem::path& file);
// Creates the folders on the way.
void WriteFile(const std::filesystem::path& file, std::string_view bytes);

// An empty folder that is removed with all its content.
class TemporaryFolder {
 public:
  TemporaryFolder();
  ~TemporaryFolder();
  TemporaryFolder(const TemporaryFolder&) = delete;
  TemporaryFolder& operator=(const TemporaryFolder&) = delete;

  const std::filesystem::path& Path() const { return path; }
  std::filesystem::path operator/(std::string_view relative) const { return path / relative; }

 private:
  std::filesystem::path path;
};

}  // namespace Corvendale::Testing
