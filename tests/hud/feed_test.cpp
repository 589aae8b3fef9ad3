/*
 * Tests the warning feed from incoming events to what the wearer sees and hears. Events become
 * entries, the entries are ordered and written as one tagged text, and the overlay shows as many
 * of its lines as fit. The first tests drive a single aircraft message directly; the rest start
 * the whole HUD, send events through the services and read the last feed text, the overlay, the
 * icons or the playing sound. Time comes from the test's clock, so ageing and sounds depend on how
 * far a test runs it.
 */
#include <limits>
#include <set>

#include "audio/audio_service.h"
#include "audio/scene/audio_scene.h"
#include "core/records/telemetry_values.h"
#include "core/tools/strings.h"
#include "engine/glyphs/rich_text.h"
#include "engine/sound/audio_source.h"
#include "engine/text/text.h"
#include "hud/feed/feed_manager.h"
#include "hud/feed/messages.h"
#include "services/events/button_events.h"
#include "tests/hud/hud_test.h"

namespace Corvendale::Hud {
namespace {

using namespace Engine;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::Not;

// The default heading of 271.4 is written as 271° in the feed, so it also covers the rounding.
AdsbWarningEvent Aircraft(std::string code, int metres, AdsbWarningLevel level = AdsbWarningLevel::Level3,
                          float headingDeg = 271.4F) {
  return {1, {}, std::move(code), level, AdsbRelativeDirection::NorthEast, headingDeg, metres, 0, 0};
}

void Say(std::string text, WarningType level = WarningType::Low, StatusMessageID id = StatusMessageID::None) {
  Services::Send(StatusMessageEvent(id, std::move(text), static_cast<int>(level)));
}

class FeedTest : public HudTest {
 protected:
  // The feed is not told at once, so some time has to pass before the latest text includes what
  // was just sent.
  std::string RichText() {
    RunFor(150ms);
    return events.Last<DiagnosticsPanelTextEvent>().Builder;
  }

  std::vector<std::string> Lines() {
    // Stripping the tags leaves text that was escaped, so a tag sent from outside still shows up
    // in these lines as plain characters.
    const std::string plain = StripTags(RichText());
    std::vector<std::string> lines;
    for (const std::string_view line : Split(plain, '\n')) {
      if (!line.empty()) lines.emplace_back(Trim(line));
    }
    return lines;
  }
};

TEST(AdsbMessageTest, TakesAReportThatDiffersEnough) {
  struct Case {
    int from;
    int to;
    float turnDeg;
    bool isTaken;
  };
  // Near aircraft count a change from 10 m, so 500 to 509 is refused and 500 to 490 taken; far
  // ones from 500 m, so 950 needs 1450. Going from 901 to 899 is taken although it is only 2 m. A
  // turn counts from 3 degrees, in either direction.
  for (const Case& c : {Case{500, 509, 2.9F, false}, Case{500, 490, 0, true}, Case{500, 500, -3, true},
                        Case{950, 1449, 0, false}, Case{950, 1450, 0, true}, Case{901, 899, 0, true}}) {
    AdsbMessage message({}, 0);
    EXPECT_TRUE(message.Update(Aircraft("A", c.from, AdsbWarningLevel::Level1, 100)));
    EXPECT_EQ(message.Update(Aircraft("A", c.to, AdsbWarningLevel::Level1, 100 + c.turnDeg)), c.isTaken) << c.to;
    // A refused report leaves the old distance, so small steps are measured from the last one
    // taken and cannot creep past unnoticed.
    EXPECT_EQ(message.DistanceMeter(), c.isTaken ? c.to : c.from);
  }
}

TEST(AdsbMessageTest, WritesDistancesAndUnlistedNumbers) {
  const auto line = [](const AdsbWarningEvent& report) {
    AdsbMessage message({}, 4);
    message.Update(report);
    std::string text;
    message.Build(text);
    return text;
  };
  EXPECT_EQ(line(Aircraft("A", 1430)),
            "<sprite=3 tint=1> <sprite=2 tint=1> Plane 4: High 1.4 km Dir: Northeast Head: 271°");
  // Up to 1000 the distance stays in metres. Beyond that it has one decimal, with a zero dropped:
  // 1250 gives 1.2, and 2950 rounds to 3.
  for (const auto& [metres, text] : {std::pair(1000, " 1000 m"), {1001, " 1 km"}, {1250, " 1.2 km"}, {2950, " 3 km"}}) {
    EXPECT_THAT(line(Aircraft("A", metres)), HasSubstr(text));
  }
  // Values outside the enumerations must still give a line: the level -3 reads as very low, and
  // the direction 9 is written as its number.
  AdsbWarningEvent odd = Aircraft("A", 0, static_cast<AdsbWarningLevel>(-3), 0);
  odd.RelativeDirection = static_cast<AdsbRelativeDirection>(9);
  EXPECT_THAT(line(odd), HasSubstr("Very low 0 m Dir: 9 Head: 0°"));
  odd.RelativeDirection = AdsbRelativeDirection::Unknown;
  EXPECT_THAT(line(odd), HasSubstr("Dir: Unknown"));
}

TEST(AdsbMessageTest, FiguresThatCannotBeAreUnknownAndTheirChangesCount) {
  for (const float heading : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
    SCOPED_TRACE(heading);
    AdsbMessage message({}, 0);
    const auto text = [&message] {
      std::string built;
      message.Build(built);
      return StripTags(built);
    };
    // A negative distance is left out of the line, and a heading that is not finite is written as
    // unknown.
    EXPECT_TRUE(message.Update(Aircraft("A", -700, AdsbWarningLevel::Level3, heading)));
    EXPECT_EQ(text(), "  Plane 0: High Dir: Northeast Head: Unknown");
    // From -700 to -5 both distances are unknown, and so are both headings, so nothing has
    // changed. Comparing the raw numbers would not show that, as NaN differs even from itself.
    EXPECT_FALSE(message.Update(Aircraft("A", -5, AdsbWarningLevel::Level3, -heading))) << "still unknown";
    EXPECT_TRUE(message.Update(Aircraft("A", -5, AdsbWarningLevel::Level3, 90)));
    EXPECT_EQ(text(), "  Plane 0: High Dir: Northeast Head: 90°");
    EXPECT_TRUE(message.Update(Aircraft("A", 700, AdsbWarningLevel::Level3, 90)));
    EXPECT_EQ(text(), "  Plane 0: High 700 m Dir: Northeast Head: 90°");
    // Losing a known distance is a change too. The largest int then stands in for it when entries
    // are sorted.
    EXPECT_TRUE(message.Update(Aircraft("A", -1, AdsbWarningLevel::Level3, 90)));
    EXPECT_EQ(message.DistanceMeter(), std::numeric_limits<int>::max())
        << "it is listed after those at known distances";
  }
}

TEST_F(FeedTest, OrdersEverySourceByLevelThenDistanceOrTime) {
  Start();
  Say("Up", WarningType::Low, StatusMessageID::Internet);
  // One metre beyond the range of 3000 m that the next aircraft just meets. It gets no entry and
  // uses up no number: Far becomes plane 0.
  Services::Send(Aircraft("Ignored", 3001));
  Services::Send(Aircraft("Far", 3000));
  Services::Send(Aircraft("Near", 200));
  Services::Send(DiagnosticsEvent(1, {}, DiagnosticType::Gimbal, 0, 7, "Stuck", "Free it"));
  RunFrames();
  // The tag in the text must appear in the feed as written, not hide the line.
  Services::Send(SystemStatusEvent(1, {}, "<alpha=#00>Motor", true, SystemStatusWarningLevel::Error));
  Mission mission;
  mission.Name = "Survey";
  mission.Waypoints.resize(3);
  missions->SetCurrentMission(mission);
  RunFrames();
  mission.State = MissionState::Running;
  missions->SetCurrentMission(mission);
  RunFrames();
  // Has the same id as the first text, so it replaces that entry and moves up as the newest of its
  // level.
  Say("Slow", WarningType::Low, StatusMessageID::Internet);

  EXPECT_THAT(Lines(), ElementsAre("<alpha=#00>Motor", "Stuck    Free it", HasSubstr("Plane 1: High 200 m"),
                                   HasSubstr("Plane 0: High 3 km"), "Slow", "Survey: Running",
                                   "You have new mission named: Survey with 3 waypoints"));
}

TEST_F(FeedTest, KeepsEveryEntryWhenTheirOrderIsContradictory) {
  Start();
  const int count = DiagnosticsFeedManager::kMostEntriesPerKind;
  for (int i = 0; i < count; ++i) {
    // The distances jump about while the times rise steadily, so ordering by distance and ordering
    // by time contradict each other.
    Services::Send(Aircraft(std::to_string(i), 100 + i * 37 % count));
    Say(std::to_string(i), WarningType::Medium);
    RunFrames();
  }
  const auto lines = Lines();
  // Both kinds are filled to their limit with distinct texts, so a set of twice that size shows
  // that sorting neither lost nor doubled a line.
  EXPECT_EQ(std::set(lines.begin(), lines.end()).size(), 2U * count);
}

// As autopilots send it: a status text whose figure changes, ten times a second for a minute.
TEST_F(FeedTest, AChattyDroneKeepsOnlyItsNewestTextsAndLeavesTheOtherKindsBe) {
  Start();
  Services::Send(StartupEvent(true));
  Say("Link up", WarningType::Low, StatusMessageID::Network);
  std::vector<std::string> newestFirst;
  for (int i = 0; i < 600; ++i) {
    newestFirst.insert(newestFirst.begin(),
                       fmt::format("Battery cell {:04} at {:.2f} V", 412 + i % 4, 3 + i / 4 * 0.01));
    Services::Send(SystemStatusEvent(1, {}, newestFirst.front(), false, SystemStatusWarningLevel::Warning));
    RunFor(100ms);
  }
  // The newest come first, up to the limit for one kind. The link text is older than all of them
  // but of another kind, so it must still be there.
  std::vector<std::string> expected(newestFirst.begin(),
                                    newestFirst.begin() + DiagnosticsFeedManager::kMostEntriesPerKind);
  expected.emplace_back("Link up");
  EXPECT_THAT(Lines(), testing::ElementsAreArray(expected));
}

// Lines that do not fit the overlay cost it nothing: what it lays out is the same for a short feed as for a long one.
TEST_F(FeedTest, TheOverlayLaysOutOnlyTheLinesItShows) {
  Start();
  Text& overlay = *Find("Feed text").Get<Text>();
  std::size_t laidOut = 0;
  // Adds up the length of the text at each change, as a measure of the work spent on laying it
  // out.
  const auto counting = overlay.OnChanged.Subscribe([&] { laidOut += overlay.Get().size(); });
  const auto show = [&](int lines) {
    std::string feed;
    for (int i = 0; i < lines; ++i) {
      feed += fmt::format("<line-height=75%><sprite=1 tint=1> Line {}<line-height=120%>\n", i);
    }
    // Puts something else on show first, so that the feed after it is not taken for one already
    // fitted. The count starts afresh only then.
    Services::Send(DiagnosticsPanelTextEvent("<line-height=75%>Something else<line-height=120%>\n"));
    laidOut = 0;
    Services::Send(DiagnosticsPanelTextEvent(feed));
    return std::pair(laidOut, overlay.Plain());
  };
  const auto few = show(30);
  EXPECT_THAT(few.second, HasSubstr("Line 0"));
  EXPECT_THAT(few.second, Not(HasSubstr("Line 29"))) << "the test needs a feed that does not fit";
  // Compares the work as well as the text: 2000 lines must cost exactly what 30 did.
  EXPECT_EQ(show(2000), few);
  EXPECT_EQ(show(1).second, " Line 0");
}

// The feed is told again whenever one of its entries is heard from, mostly as it was: the overlay then lays nothing
// out, unless its text has been changed or restyled since.
TEST_F(FeedTest, TheOverlayFitsAFeedToldAsItWasOnlyIfItsTextChangedMeanwhile) {
  Start();
  Text& overlay = *Find("Feed text").Get<Text>();
  int changes = 0;
  const auto counting = overlay.OnChanged.Subscribe([&] { ++changes; });
  std::string feed;
  for (int i = 0; i < 30; ++i) feed += fmt::format("<line-height=75%>Line {}<line-height=120%>\n", i);
  const auto tell = [&] {
    changes = 0;
    Services::Send(DiagnosticsPanelTextEvent(feed));
    return overlay.Plain();
  };
  const std::string fitted = tell();
  ASSERT_THAT(fitted, Not(HasSubstr("Line 29"))) << "the test needs a feed that does not fit";
  EXPECT_EQ(tell(), fitted);
  EXPECT_EQ(changes, 0);

  // The feed is the same as before, but the overlay no longer shows it, so remembering the last
  // feed alone would not be enough.
  overlay.Set("Something else");
  EXPECT_EQ(tell(), fitted);
  // Changes how many lines fit without touching the text, so the style has to be part of what is
  // compared as well.
  overlay.style.fontSize *= 2;
  const std::string larger = tell();
  EXPECT_GT(changes, 0);
  EXPECT_LT(larger.size(), fitted.size()) << "fewer lines fit in larger letters";
}

TEST_F(FeedTest, EntriesAgeOnlyAfterTheStartUpScreenAndNewsRestoresThem) {
  Start();
  // Goes in steps of one second with frames run after each, so that whatever happens along the way
  // gets its turn.
  const auto skip = [this](Duration time) {
    for (; time > 0s; time -= 1s) {
      clock.Advance(1s);
      RunFrames();
    }
  };
  Say("Wind", WarningType::Medium);
  // Far longer than an entry lives, yet none of it counts, because the start-up screen has not
  // been left.
  skip(200s);
  Services::Send(StartupEvent(true));
  skip(25s);
  EXPECT_EQ(RichText(), "<line-height=75%><sprite=3 tint=1> Wind<line-height=120%>\n");
  EXPECT_TRUE(IsShown("Warning icon medium"));
  // Makes 36 seconds of ageing: the entry was still bright at 25 and is now dimmed, and its icon
  // is gone.
  skip(11s);
  EXPECT_TRUE(RichText().starts_with("<alpha=#49>"));
  EXPECT_FALSE(IsShown("Warning icon medium"));

  // The same text again starts the entry's age afresh. It is still listed 90 seconds later and
  // gone after 106.
  Say("Wind", WarningType::Medium);
  EXPECT_TRUE(RichText().starts_with("<line-height"));
  skip(90s);
  EXPECT_TRUE(IsShown("Feed panel"));
  skip(16s);
  EXPECT_THAT(Lines(), IsEmpty());
  EXPECT_FALSE(IsShown("Feed panel"));
}

TEST_F(FeedTest, FiltersHideLinesButNotIconsWhichAlsoShowWhatCameBeforeTheStart) {
  // Sent before the HUD starts, so the feed has to pick it up afterwards.
  Say("Fire", WarningType::High);
  Start();
  Say("Fine");
  Services::Send(Aircraft("A", 100));
  // The aircraft brings the medium icon. The low one stays hidden although a low entry exists,
  // because higher levels are showing.
  EXPECT_TRUE(IsShown("Warning icon high") && IsShown("Warning icon medium") && !IsShown("Warning icon low"));

  Services::Send(ButtonClickEvent(ButtonTarget::ErrorFilterBtn));
  Services::Send(ButtonClickEvent(ButtonTarget::AdsbFilterBtn));
  EXPECT_THAT(Lines(), ElementsAre("Fine"));
  EXPECT_TRUE(IsShown("Warning icon high"));
  EXPECT_FALSE(events.Last<ButtonToggleEvent>(ButtonTarget::ErrorFilterBtn).IsToggled);
  // A second click shows the errors again. The aircraft stays away, since its own filter is still
  // off.
  Services::Send(ButtonClickEvent(ButtonTarget::ErrorFilterBtn));
  EXPECT_THAT(Lines(), ElementsAre("Fire", "Fine"));
}

// Before the start-up screen is left nothing ages, so only the news itself can take an icon down.
TEST_F(FeedTest, AnEntryThatLeavesItsLevelTakesThatLevelsIconWithItUnlessAnotherKeepsIt) {
  Start();
  const struct {
    StatusMessageID id;
    const char* before;
    WarningType from;
    const char* icon;
    const char* after;
  } cases[] = {
      {StatusMessageID::Drone, "CAUTION! Drone connection lost!", WarningType::High, "Warning icon high",
       "Drone has been connected successfully"},
      {StatusMessageID::AppStatus, "Application state is Calibrating", WarningType::Medium, "Warning icon medium",
       "Application state is Calibrated. Ready for operations."},
  };
  for (const auto& entry : cases) {
    Say(entry.before, entry.from, entry.id);
    EXPECT_TRUE(IsShown(entry.icon)) << entry.before;
    // The same id makes this news about the same entry, which therefore drops to the low level and
    // leaves no other to hold up the old icon.
    Say(entry.after, WarningType::Low, entry.id);
    EXPECT_FALSE(IsShown(entry.icon)) << entry.after;
    EXPECT_TRUE(IsShown("Warning icon low")) << entry.after;
  }

  // Sent without an id, so it is an entry of its own and keeps the medium icon when the
  // calibration text drops to low.
  Say("Wind", WarningType::Medium);
  Say("Application state is Calibrating", WarningType::Medium, StatusMessageID::AppStatus);
  Say("Application state is Calibrated. Ready for operations.", WarningType::Low, StatusMessageID::AppStatus);
  EXPECT_TRUE(IsShown("Warning icon medium"));
  EXPECT_FALSE(IsShown("Warning icon low"));
}

TEST_F(FeedTest, EachLevelHasItsSoundWhichANewEntryOrLevelPlaysOnce) {
  services->Add(std::make_shared<Audio::AudioService>());
  Audio::BuildAudioSetup(scene.Root());
  Start();
  // Looks for a playing source shortly after the event, then runs on for three seconds so that the
  // sound is over before the next check. Gives null if nothing plays.
  const auto heard = [this] {
    const AudioClip* clip = nullptr;
    RunFor(50ms);
    for (const AudioSource* source : scene.Root().AllInChildren<AudioSource>()) {
      if (source->IsPlaying()) clip = source->settings.clip.get();
    }
    RunFor(3s);
    return clip;
  };
  Say("Early");
  EXPECT_EQ(heard(), nullptr);
  Services::Send(StartupEvent(true));

  // Starts with null in it, so an insertion succeeds only for a sound that was heard and differs
  // from those before.
  std::set<const AudioClip*> sounds{nullptr};
  for (const auto level : {AdsbWarningLevel::Level1, AdsbWarningLevel::Level2}) {
    Services::Send(Aircraft("A", 100, level));
    EXPECT_TRUE(sounds.insert(heard()).second);
    // The aircraft has come nearer at the same level. Its entry changes, but that alone must not
    // play the sound again.
    Services::Send(Aircraft("A", 50, level));
    EXPECT_EQ(heard(), nullptr);
  }
  // A low battery arrives by way of telemetry instead of an event and must bring a third sound.
  telemetry.Send<VehicleBatteryLevel>(0.1F);
  EXPECT_TRUE(sounds.insert(heard()).second);
}

}  // namespace
}  // namespace Corvendale::Hud
