#include <random>

#include <gtest/gtest.h>

#include "tests/fuzz/support/targets.h"
#include "tests/support/files.h"

namespace Corvendale::Testing {
namespace {

// The seeds, and the inputs in corpus/ that once broke the target.
std::vector<std::string> CorpusOf(const FuzzTarget& target) {
  std::vector<std::string> inputs = target.seeds();
  std::error_code noFindings;
  for (const auto& file :
       std::filesystem::directory_iterator(SourcePath("tests/fuzz/corpus") / target.name, noFindings)) {
    inputs.push_back(ReadFile(file));
  }
  return inputs;
}

class ReplayTest : public testing::TestWithParam<FuzzTarget> {};

// The sanitizers are the judge of all but an escaping exception.
TEST_P(ReplayTest, SurvivesItsCorpusWholeCutAndDamaged) {
  constexpr int kVariantsPerInput = 25;
  const FuzzTarget::Consumer consume = GetParam().start();
  // In a block of its own size, so that reading one byte too far is seen.
  const auto feed = [&](std::string_view input) {
    const std::vector<char> exact(input.begin(), input.end());
    EXPECT_NO_THROW(consume({exact.data(), exact.size()})) << testing::PrintToString(input);
  };

  std::mt19937 random(1);
  for (std::string input : CorpusOf(GetParam())) {
    feed(input);
    for (int i = 0; i < kVariantsPerInput && !input.empty(); ++i) {
      feed(std::string_view(input).substr(0, random() % input.size()));
      input[random() % input.size()] = static_cast<char>(random());
      feed(input);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Fuzz, ReplayTest, testing::ValuesIn(FuzzTargets().begin(), FuzzTargets().end()),
                         [](const auto& run) { return std::string(run.param.name); });

}  // namespace
}  // namespace Corvendale::Testing
