/*
 * Fixes the delivery rules of the event bus, with label events as the main example. A sent record
 * is stored first, then goes to the OnEveryEvent hook and then to the subscribers, and a new
 * subscriber may get stored records replayed at once. Without a filter the replay is the latest
 * record; with one it is the latest of each key that passes. The other tests cover exceptions, and
 * subscribing, unsubscribing or sending from within a callback.
 */
#include "services/event_bus.h"

#include <stdexcept>

#include <gmock/gmock.h>

#include "services/events/button_events.h"
#include "services/events/calibration_events.h"
#include "tests/support/log_capture.h"

namespace Corvendale {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

constexpr ButtonTarget kIn = ButtonTarget::ZoomInBtn;
constexpr ButtonTarget kOut = ButtonTarget::ZoomOutBtn;
// Lets everything through, but its presence selects the filtered subscription and so the replay by
// key.
constexpr auto kAny = [](const auto&) { return true; };

using Label = ButtonLabelTextEvent;

class EventBusTest : public testing::Test {
 protected:
  // The prefix is copied into the callback, as the callback outlives this call.
  auto Note(std::string prefix = "") {
    return [this, prefix](const Label& label) { heard.push_back(prefix + label.LabelText); };
  }

  EventBusService service;
  EventBus<Label> bus = service.GetBus<Label>();
  std::vector<std::string> heard;
  // Members are destroyed from the last to the first, so this goes before the texts and the bus
  // that the callbacks use.
  Subscriptions held;
  Testing::LogCapture log;
};

TEST_F(EventBusTest, ReplaysTheLatestOrTheLatestOfEachKey) {
  // A reference into the bus, taken while nothing is stored. It must show "C" further down without
  // being fetched again.
  const Label& latest = bus.LatestValue();
  EXPECT_FALSE(latest.HasValue);
  bus.Send({kIn, "A"});
  bus.Send({kOut, "B"});
  // A second handle for the same type reaches the same stored records and subscribers.
  service.GetBus<Label>().Send({kIn, "C"});

  held += bus.OnEvent(Note("plain "));
  held += bus.OnEvent(kAny, Note("any "));
  held += bus.OnEvent(Label::When(kOut), Note("out "));
  held += bus.OnEvent(Label::When(ButtonTarget::HelpBtn), Note("help "));
  // "C" has replaced "A" under kIn, so the replay by key gives "C" and "B". Nothing was sent for
  // HelpBtn, so its subscriber hears nothing.
  EXPECT_THAT(heard, ElementsAre("plain C", "any C", "any B", "out B"));
  EXPECT_EQ(latest.LabelText, "C");
  EXPECT_EQ(bus.CurrentValue(static_cast<int>(kOut)).LabelText, "B");
  EXPECT_FALSE(bus.CurrentValue(3).HasValue);

  heard.clear();
  bus.Send({kOut, "D"});
  EXPECT_THAT(heard, ElementsAre("plain D", "any D", "out D"));
}

TEST_F(EventBusTest, AnEmptyRecordIsDeliveredAndEndsTheReplay) {
  bus.Send({ButtonTarget::None, "A"});
  held += bus.OnEvent(Note("early "));
  // The live subscriber gets this record with its empty text. Later ones get nothing, not even the
  // filtered one, so "A" is gone from the replay by key as well.
  bus.Send({});
  held += bus.OnEvent(Note("late "));
  held += bus.OnEvent(kAny, Note("filtered "));
  EXPECT_THAT(heard, ElementsAre("early A", "early "));
}

TEST_F(EventBusTest, ClicksAreNeverReplayed) {
  const auto clicks = service.GetBus<ButtonClickEvent>();
  int count = 0;
  clicks.Send(ButtonClickEvent(kIn));
  held += clicks.OnEvent([&] { ++count; });
  held += clicks.OnEvent(ButtonClickEvent::When(kIn), [&] { ++count; });
  EXPECT_EQ(count, 0);
  clicks.Send(ButtonClickEvent(kIn));
  EXPECT_EQ(count, 2);
}

TEST_F(EventBusTest, AFailingSubscriberDisturbsNobody) {
  bus.Send({kIn, "A"});
  held += bus.OnEvent([] { throw std::runtime_error("plain"); });
  held += bus.OnEvent(kAny, [] { throw std::runtime_error("filtered"); });
  held += bus.OnEvent(Note());
  bus.Send({kIn, "B"});
  EXPECT_THAT(heard, ElementsAre("A", "B"));
  // Two subscribers fail twice each: in the replay of "A" and in the sending of "B".
  EXPECT_EQ(log.Count("[E] [Event<ButtonLabelTextEvent>] Event callback failed!"), 4);
}

TEST_F(EventBusTest, AFilterThatFailsInTheReplayLeavesNoRegistration) {
  bus.Send({kIn, "A"});
  // A filter is not guarded as a callback is: its exception leaves OnEvent. It would accept "B",
  // so the silence afterwards proves that no registration stayed behind.
  const auto failsOnA = [](const Label& label) {
    return label.LabelText != "A" ? true : throw std::runtime_error("A");
  };
  EXPECT_THROW(held += bus.OnEvent(failsOnA, Note()), std::runtime_error);
  bus.Send({kIn, "B"});
  EXPECT_THAT(heard, IsEmpty());
}

TEST_F(EventBusTest, DuringASendARemovedSubscriberIsSkippedAndANewOneHearsItOnce) {
  Subscription removed;
  held += bus.OnEvent([&] {
    removed.Dispose();
    // "A" is stored before the callbacks run, so the new subscriber hears it as a replay. The
    // delivery in progress must not call it again.
    held += bus.OnEvent(Note("new "));
  });
  removed = bus.OnEvent(Note("removed "));
  bus.Send({kIn, "A"});
  EXPECT_THAT(heard, ElementsAre("new A"));
}

TEST_F(EventBusTest, ANestedSendChangesNoRecordThatIsBeingDelivered) {
  // Sends first and reads the label afterwards, so a label that merely refers to the stored record
  // would read "nested" twice.
  const auto sendThenNote = [&](const Label& label) {
    if (label.LabelText == "outer") bus.Send({kIn, "nested"});
    heard.push_back(label.LabelText);
  };
  const std::function<Subscription()> deliveries[] = {
      [&] { return bus.OnEvent(sendThenNote); },
      [&] { return bus.OnEvent(kAny, sendThenNote); },
  };
  for (const auto& subscribe : deliveries) {
    bus.Send({kIn, "outer"});
    // Ends with each round; otherwise the first subscriber would also hear the second round's
    // "outer".
    const Subscription subscription = subscribe();
    EXPECT_THAT(std::exchange(heard, {}), ElementsAre("nested", "outer"));
    EXPECT_EQ(bus.LatestValue().LabelText, "nested");
  }

  bool resending = false;
  bus.Send({kIn, "outer"});
  held += bus.OnEvent([&](const Label& label) {
    // The flag keeps the replay on subscribing from using up the nested send.
    if (resending) sendThenNote(label);
  });
  resending = true;
  // Passes the bus its own stored record, which the nested send replaces during delivery.
  bus.Send(bus.LatestValue());
  EXPECT_THAT(heard, ElementsAre("nested", "outer"));
}

TEST_F(EventBusTest, AReplaySurvivesNewKeysAndRepeatsNone) {
  bus.Send({kIn, "A"});
  bus.Send({kOut, "B"});
  held += bus.OnEvent(kAny, [&](const Label& label) {
    heard.push_back(label.LabelText);
    if (label.LabelText == "A") bus.Send({ButtonTarget::HelpBtn, "C"});
  });
  // "C" arrives live in the middle of the replay. The replay then goes on to "B" without giving
  // "C" a second time.
  EXPECT_THAT(heard, ElementsAre("A", "C", "B"));
}

TEST_F(EventBusTest, TheHookRunsBetweenStoreAndSubscribersAndIsNotGuarded) {
  held += bus.OnEvent(Note());
  held += service.OnEveryEvent.Subscribe([&](const AnyEvent& event) {
    heard.push_back("hook " + bus.LatestValue().LabelText);
    if (event.As<Label>()->LabelText == "B") throw std::runtime_error("hook");
  });
  bus.Send({kIn, "A"});
  // The exception reaches the sender and "B" never gets to the subscriber, though it is already
  // stored.
  EXPECT_THROW(bus.Send({kIn, "B"}), std::runtime_error);
  EXPECT_THAT(heard, ElementsAre("hook A", "A", "hook B"));
}

TEST_F(EventBusTest, LogsEventsOnlyWhenAskedAndNotTheFrequentOnes) {
  service.GetBus<FloorLevelEvent>().Send(FloorLevelEvent(1));
  EventBusService logging(true);
  logging.GetBus<UserLocationEvent>().Send(UserLocationEvent({60, 25}));
  logging.GetBus<FloorLevelEvent>().Send(FloorLevelEvent(2));
  EXPECT_THAT(log.Lines(), ElementsAre("[D] [EventBusService] Event: FloorLevelEvent(Level = 2)"));
}

}  // namespace
}  // namespace Corvendale
