/*
 * Checks when an EventProperty notifies and in which order. Set compares the new value with the
 * old one and, on a change, raises ValueChanged and then ValueChangedFromTo. Handlers may call Set
 * again or throw.
 */
#include "services/event_property.h"

#include <limits>
#include <stdexcept>

#include <gmock/gmock.h>

#include "tests/support/log_capture.h"

namespace Corvendale {
namespace {

template <class T>
bool Raises(EventProperty<T> property, T value) {
  bool raised = false;
  const Subscription subscription = property.ValueChanged.Subscribe([&](const T&) { raised = true; });
  property.Set(std::move(value));
  return raised;
}

TEST(EventProperty, RaisesOnlyForARealChange) {
  constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
  EXPECT_TRUE(Raises(EventProperty<float>(), 1.0F));
  // Zero and negative zero count as equal, and so does a NaN with itself, so setting NaN again
  // stays silent.
  EXPECT_FALSE(Raises(EventProperty<float>(), -0.0F));
  EXPECT_FALSE(Raises(EventProperty<float>(kNaN), kNaN));
  EXPECT_TRUE(Raises(EventProperty<int>(1, [](int, int) { return false; }), 1));

  const auto one = std::make_shared<int>(1);
  // Pointers are compared by what they point to: another object holding 1 is no change.
  EXPECT_FALSE(Raises(EventProperty(one), std::make_shared<int>(1)));
  EXPECT_TRUE(Raises(EventProperty(one), std::make_shared<int>(2)));
  EXPECT_TRUE(Raises(EventProperty(one), std::shared_ptr<int>()));
}

TEST(EventProperty, ANestedChangeCompletesFirst) {
  EventProperty<char> property('a');
  std::string diary;
  Subscriptions held;
  held += property.ValueChanged.Subscribe([&](char) { property.Set('c'); });
  held += property.ValueChanged.Subscribe([&](char to) { diary += {to, ' '}; });
  held += property.ValueChangedFromTo.Subscribe([&](char from, char to) { diary += {from, to, ' '}; });
  property.Set('b');
  // Set('b') reaches the first handler, which sets 'c'. That nested change runs through: "c", then
  // "bc". The outer one resumes with "b", then "ac", as its second event reports the value now
  // held. Setting 'c' again changes nothing, which ends the recursion.
  EXPECT_EQ(diary, "c bc b ac ");
}

TEST(EventProperty, AFailingHandlerEndsOnlyItsOwnNotification) {
  const Testing::LogCapture log;
  EventProperty<bool> property;
  std::string diary;
  Subscriptions held;
  held += property.ValueChanged.Subscribe([](bool) { throw std::runtime_error("broken"); });
  held += property.ValueChanged.Subscribe([&](bool) { diary += "changed"; });
  held += property.ValueChangedFromTo.Subscribe([&](bool, bool) { diary += "from-to"; });
  property.Set(true);
  // The second ValueChanged handler is skipped, while ValueChangedFromTo still runs.
  EXPECT_EQ(diary, "from-to");
  EXPECT_EQ(log.Count("Caught exception while invoking ValueChanged event: broken"), 1);
}

}  // namespace
}  // namespace Corvendale
