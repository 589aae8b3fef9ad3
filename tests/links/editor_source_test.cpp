/*
 * Checks that the editor's source raises envelopes within the call itself, and how a timed value
 * is written out as text.
 */
#include "links/editor_source.h"

#include "tests/links/envelopes.h"

namespace Corvendale::Links {
namespace {

TEST(TelemetrySourceEditor, RaisesAtOnceAndPassesOnASubscribersFailure) {
  TelemetrySourceEditor editor;
  const Envelopes envelopes(editor);
  const auto failing = editor.OnData.Subscribe([](const DataEnvelope&) { throw std::runtime_error("failing"); });
  EXPECT_THROW(editor.NextDataEnvelope({}), std::runtime_error);
  // The recorder subscribed before the failing subscriber, so it has the envelope although the
  // call threw.
  EXPECT_EQ(envelopes.all.size(), 1);
}

TEST(ValueInstant, CountsFromYearOne) {
  const SteppedClock clock(UtcTime(5ms));
  // From year one to 1970 there are 62135596800000 ms, and the clock adds 5. An instant of zero
  // means no value, even with a 3 given.
  EXPECT_EQ(ValueInstant<bool>::Create(true).ToString(), "(Value: True, Instant: 62135596800005)");
  EXPECT_EQ(ValueInstant<int>::Create(3, 0).ToString(), "(no value)");
}

}  // namespace
}  // namespace Corvendale::Links
