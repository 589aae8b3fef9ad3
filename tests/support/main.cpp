#include <cstdlib>
#include <optional>

#include <gmock/gmock.h>

#include "core/logging/log_manager.h"
#include "core/settings/data_folder.h"
#include "core/settings/deployment.h"
#include "tests/support/files.h"
#include "tests/support/log_capture.h"
#include "tests/support/private_network.h"

namespace Corvendale::Testing {
namespace {

// Room for what a test logs, made before it starts, so that keeping a line allocates nothing and a test that counts
// allocations counts only the program's.
constexpr std::size_t kLoggedRoom = 4 << 20;

// Gives every test an empty data folder and no deployment settings, and shows what a failed test logged.
class CleanSlate : public testing::EmptyTestEventListener {
  void OnTestStart(const testing::TestInfo& /*test*/) override {
    LogManager::Dispose();
    UseDataFolder(folder.emplace().Path());
    Deployment::Override({});
    logged.reserve(kLoggedRoom);
    tap.emplace([this](const LogEntry& entry) {
      if (entry.level >= LogLevel::Information) AppendLineOf(logged, entry);
    });
  }

  void OnTestEnd(const testing::TestInfo& test) override {
    tap.reset();
    LogManager::Dispose();
    if (test.result()->Failed()) fmt::print(stderr, "{}", logged);
    logged.clear();
    folder.reset();
  }

  std::optional<TemporaryFolder> folder;
  std::string logged;
  std::optional<LogTap<LogEntry>> tap;
};

}  // namespace
}  // namespace Corvendale::Testing

int main(int argc, char** argv) {
  Corvendale::Testing::EnterPrivateNetwork(argv);
  setenv("no_proxy", "*", 1);
  testing::InitGoogleMock(&argc, argv);
  testing::UnitTest::GetInstance()->listeners().Append(std::make_unique<Corvendale::Testing::CleanSlate>().release());
  return RUN_ALL_TESTS();
}
