#pragma once

#include <cstdint>
#include <string>

namespace Corvendale::Testing {

// Marks the measured part of a benchmark for `scripts/bench --instructions`, which runs it under callgrind with
// instrumentation off until a span begins: only what runs inside one is counted, and each span is written out on its
// own when it ends, under the benchmark's name and argument as Google Benchmark prints them ("FrameWithDrones/100",
// or "PlayingDemoFrame" for one that takes none).
// Outside callgrind it does nothing.
class MeasuredSpan {
 public:
  explicit MeasuredSpan(std::string benchmark);
  MeasuredSpan(const char* benchmark, std::int64_t argument);
  ~MeasuredSpan();
  MeasuredSpan(const MeasuredSpan&) = delete;
  MeasuredSpan& operator=(const MeasuredSpan&) = delete;

 private:
  std::string name;
};

}  // namespace Corvendale::Testing
