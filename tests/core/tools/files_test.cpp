#include "core/tools/files.h"

#include <stdexcept>

#include <gtest/gtest.h>

#include "core/tools/encrypted_files.h"
#include "tests/support/files.h"
#include "tests/support/waiting.h"

namespace Corvendale {
namespace {

namespace fs = std::filesystem;

class MarkingCrypto : public ICrypto {
  std::string Encrypt(std::string_view text) override { return "#" + std::string(text); }
  std::string Decrypt(std::string_view bytes) override {
    if (!bytes.starts_with('#')) throw std::runtime_error("not ours");
    return std::string(bytes.substr(1));
  }
};

TEST(Files, ReplacesTheWholeContentAndItsPermissions) {
  const Testing::TemporaryFolder folder;
  const std::string large(100'000, '\0');
  EXPECT_EQ(ReadFileIfExists(folder / "data"), std::nullopt);
  WriteFileAtomically(folder / "data", large);
  EXPECT_EQ(ReadFileIfExists(folder / "data"), large);
  WriteFileAtomically(folder / "data", "short", FileAccess::OwnerOnly);
  EXPECT_EQ(ReadFileIfExists(folder / "data"), "short");
  EXPECT_EQ(fs::status(folder / "data").permissions(), fs::perms::owner_read | fs::perms::owner_write);
}

TEST(Files, ReportsFailuresAndLeavesNothingBehind) {
  const Testing::TemporaryFolder folder;
  fs::create_directory(folder / "taken");
  EXPECT_THROW(WriteFileAtomically(folder / "taken", "x"), std::system_error);
  EXPECT_THROW(WriteFileAtomically(folder / "missing/data", "x"), std::system_error);
  EXPECT_THROW(ReadFileIfExists(folder / "taken"), std::system_error);
  EXPECT_EQ(std::distance(fs::directory_iterator(folder.Path()), {}), 1);
}

Task<> WriteAndRead(fs::path file, std::vector<std::string>* seen) {
  const std::shared_ptr<ICrypto> crypto = std::make_shared<MarkingCrypto>();
  seen->push_back((co_await FileTools::Read(crypto, file)).value_or("none"));
  co_await FileTools::Write(crypto, "token", file);
  seen->push_back(Testing::ReadFile(file));
  seen->push_back((co_await FileTools::Read(crypto, file)).value_or("none"));
  Testing::WriteFile(file, "damaged");
  try {
    co_await FileTools::Read(crypto, file);
  } catch (const std::runtime_error& error) {
    seen->push_back(error.what());
  }
}

TEST(FileTools, StoresExactlyTheEncryptedBytes) {
  const Testing::TemporaryFolder folder;
  std::vector<std::string> seen;
  TaskScope tasks;
  tasks.Start(WriteAndRead(folder / "token", &seen));
  ASSERT_TRUE(Testing::PumpUntil([&] { return !tasks.IsRunning(); }));
  EXPECT_EQ(seen, (std::vector<std::string>{"none", "#token", "token", "not ours"}));
}

}  // namespace
}  // namespace Corvendale
