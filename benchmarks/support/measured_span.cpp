/*
 * Brackets a span with callgrind requests: construction clears the counts and then starts
 * instrumentation, and destruction writes them out under the stored name before stopping it.
 */
#include "benchmarks/support/measured_span.h"

#include <utility>

#include <fmt/format.h>
#include <valgrind/callgrind.h>

namespace Corvendale::Testing {

MeasuredSpan::MeasuredSpan(std::string benchmark) : name(std::move(benchmark)) {
  CALLGRIND_ZERO_STATS;
  CALLGRIND_START_INSTRUMENTATION;
}

MeasuredSpan::MeasuredSpan(const char* benchmark, std::int64_t argument)
    : name(fmt::format("{}/{}", benchmark, argument)) {
  CALLGRIND_ZERO_STATS;
  CALLGRIND_START_INSTRUMENTATION;
}

MeasuredSpan::~MeasuredSpan() {
  CALLGRIND_DUMP_STATS_AT(name.c_str());
  CALLGRIND_STOP_INSTRUMENTATION;
}

}  // namespace Corvendale::Testing
