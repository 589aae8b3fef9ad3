/*
 * Runs the file tools against real temporary folders: writing and reading back, failing on
 * impossible targets, and clearing out temporaries by the process id in their names. The last test
 * puts FileTools on top with a fake cipher and drives its coroutines through a TaskScope until
 * they finish. Expectations look at the disk itself as well as at returned values, so a leftover
 * or a wrongly removed entry shows.
 */
#include "core/tools/files.h"

#include <stdexcept>

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "core/tools/encrypted_files.h"
#include "tests/support/files.h"
#include "tests/support/waiting.h"

namespace Corvendale {
namespace {

namespace fs = std::filesystem;

// Encryption is a '#' in front of the text, so stored bytes are easily told from plain ones:
// "token" becomes "#token". Bytes without the mark throw, which plays the part of a damaged file.
class MarkingCrypto : public ICrypto {
  std::string Encrypt(std::string_view text) override { return "#" + std::string(text); }
  std::string Decrypt(std::string_view bytes) override {
    if (!bytes.starts_with('#')) throw std::runtime_error("not ours");
    return std::string(bytes.substr(1));
  }
};

TEST(Files, ReplacesTheWholeContentAndItsPermissions) {
  const Testing::TemporaryFolder folder;
  // Zero bytes would be lost by any step that treats the content as a C string, and the large size
  // makes a leftover tail visible once "short" replaces it.
  const std::string large(100'000, '\0');
  EXPECT_EQ(ReadFileIfExists(folder / "data"), std::nullopt);
  WriteFileAtomically(folder / "data", large);
  EXPECT_EQ(ReadFileIfExists(folder / "data"), large);
  WriteFileAtomically(folder / "data", "short", FileAccess::OwnerOnly);
  EXPECT_EQ(ReadFileIfExists(folder / "data"), "short");
  // The comparison is exact, so a single group or other bit left from the first write would fail
  // it.
  EXPECT_EQ(fs::status(folder / "data").permissions(), fs::perms::owner_read | fs::perms::owner_write);
}

TEST(Files, ReportsFailuresAndLeavesNothingBehind) {
  const Testing::TemporaryFolder folder;
  fs::create_directory(folder / "taken");
  EXPECT_THROW(WriteFileAtomically(folder / "taken", "x"), std::system_error);
  EXPECT_THROW(WriteFileAtomically(folder / "missing/data", "x"), std::system_error);
  EXPECT_THROW(ReadFileIfExists(folder / "taken"), std::system_error);
  // The one entry is the folder "taken" itself; a second would be a temporary that a failed write
  // left.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder.Path()), {}), 1);
}

// The id of a process that has ended.
pid_t EndedProcess() {
  const pid_t child = fork();
  // _exit skips the exit handlers and stream buffers copied from the parent, which would otherwise
  // run or be flushed twice.
  if (child == 0) _exit(0);
  // Until it is waited for, an ended child stays as a zombie and its id still counts as existing.
  waitpid(child, nullptr, 0);
  return child;
}

// Only what a writer that has ended left goes: not a running one's, not another program's, not a link or its target;
// but a file older than the process that now has its writer's id does.
TEST(Files, RemovesOnlyTheTemporariesOfEndedWriters) {
  const Testing::TemporaryFolder folder;
  const Testing::TemporaryFolder outside;
  const pid_t ended = EndedProcess();
  Testing::WriteFile(outside / "kept", "x");
  fs::create_directory(folder / "sub");
  // The flag says whether the clean-up must remove the file. The others each break one condition:
  // a living writer, a counter that is no number, another ending, an empty base name, no id, id 0,
  // or a place in a subfolder.
  const std::pair<std::string, bool> names[] = {
      {fmt::format("settings.dat.{}-0.tmp", ended), true},
      {fmt::format("userdata.key.{}-17.tmp", ended), true},
      {fmt::format("settings.dat.{}-0.tmp", getpid()), false},
      {fmt::format("settings.dat.{}-0.tmp", getppid()), false},
      {fmt::format("settings.dat.{}-x.tmp", ended), false},
      {fmt::format("settings.dat.{}-0.temp", ended), false},
      {fmt::format(".{}-0.tmp", ended), false},
      {"settings.dat.tmp", false},
      {"settings.dat.0-0.tmp", false},
      {fmt::format("sub/settings.dat.{}-0.tmp", ended), false},
  };
  for (const auto& [name, _] : names) Testing::WriteFile(folder / name, "partly written");
  fs::create_symlink(outside / "kept", folder / fmt::format("link.{}-0.tmp", ended));
  fs::create_symlink(outside.Path(), folder / fmt::format("folder.{}-0.tmp", ended));

  // Written before this process started: by an earlier one of the same id, as a container may give every start.
  const fs::path reused = folder / fmt::format("settings.dat.{}-1.tmp", getpid());
  Testing::WriteFile(reused, "partly written");
  fs::last_write_time(reused, fs::last_write_time(reused) - std::chrono::hours(1));

  // Two names flagged true and the backdated one make three.
  EXPECT_EQ(RemoveLeftoverTemporaries(folder.Path()).size(), 3U);
  EXPECT_FALSE(fs::exists(reused));

  for (const auto& [name, removed] : names) EXPECT_NE(fs::exists(folder / name), removed) << name;
  // fs::exists would follow the link and answer for its target, so the link itself is asked about.
  EXPECT_TRUE(fs::is_symlink(folder / fmt::format("link.{}-0.tmp", ended)));
  EXPECT_TRUE(fs::exists(outside / "kept"));
  // With true the search also enters subfolders, and only the file in "sub" is left to find there.
  EXPECT_EQ(RemoveLeftoverTemporaries(folder.Path(), true), std::vector{folder / names[9].first});
  EXPECT_EQ(RemoveLeftoverTemporaries(folder / "missing"), std::vector<fs::path>());
}

// The path is taken by value because the coroutine outlives the call's temporaries; what seen
// points to must outlive the task.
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
  // Declared before the scope, so it is destroyed after the scope whose task writes to it.
  std::vector<std::string> seen;
  TaskScope tasks;
  tasks.Start(WriteAndRead(folder / "token", &seen));
  ASSERT_TRUE(Testing::PumpUntil([&] { return !tasks.IsRunning(); }));
  EXPECT_EQ(seen, (std::vector<std::string>{"none", "#token", "token", "not ours"}));
}

}  // namespace
}  // namespace Corvendale
