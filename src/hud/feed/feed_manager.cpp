/*
 * Gathers reports from several sources into one list of entries and composes it into the text of
 * the feed. Receive is the path that reports share: it finds or adds the entry, updates it, sets
 * the warning icons and sounds a cue. Changes only raise hasNewValue, which the loop in IntoFields
 * polls, so a burst of reports costs one composition. A second loop, started once the application
 * is ready, makes entries faint and later drops them.
 */
#include "hud/feed/feed_manager.h"

#include <algorithm>

#include "core/async/dispatcher.h"
#include "services/events/application_events.h"
#include "services/events/panel_events.h"
#include "telemetry/providers/mission_provider.h"

namespace Corvendale::Hud {

namespace {

// Changes within one period appear together, at the next composition.
constexpr Duration kComposePeriod = 100ms;
constexpr Duration kAgeingPeriod = 5s;
// Both limits count from the entry's time stamp and are checked at each ageing: one not heard from
// again turns faint at 30 to about 35 seconds and goes at 100 to about 105.
constexpr Duration kFaintAfter = 30s;
constexpr Duration kGoneAfter = 100s;
constexpr int kFarthestAircraftMetres = 3000;

// Low has to come last: the icon manager hides the low icon whenever a graver one changes, and
// shows it only while neither of those is up.
constexpr std::array kLevelsGravestFirst{WarningType::High, WarningType::Medium, WarningType::Low};

// A level may arrive as a plain number, and it serves as an index into the audio cues, so it is
// checked before such use.
bool IsKnown(WarningType level) { return level >= WarningType::Low && level <= WarningType::High; }

DiagnosticsFilterTarget FilterOf(WarningType level) {
  if (level == WarningType::High) return DiagnosticsFilterTarget::Error;
  return level == WarningType::Medium ? DiagnosticsFilterTarget::Warning : DiagnosticsFilterTarget::Info;
}

// Not a strict order: two aircraft go by distance, any other pair by time.
bool ComesBefore(const IMessage& a, const IMessage& b) {
  // Such a cycle needs three entries of one level: aircraft A at 500 m stamped 10, aircraft B at
  // 1000 m stamped 30, and a status stamped 20. A precedes B by distance, B precedes the status by
  // time, and the status precedes A by time. std::sort must not be given this.
  if (a.Level != b.Level) return a.Level > b.Level;
  const auto* first = dynamic_cast<const AdsbMessage*>(&a);
  const auto* second = dynamic_cast<const AdsbMessage*>(&b);
  return first && second ? first->DistanceMeter() < second->DistanceMeter() : a.TimeStamp > b.TimeStamp;
}

}  // namespace

// The kind counts as well as the id, so two kinds may use the same id. The pointer leads into the
// list: do not keep it while entries are added, removed or sorted.
template <class Message>
DiagnosticsFeedManager::Entry* DiagnosticsFeedManager::Find(const std::string& id) {
  const auto found = std::ranges::find_if(entries, [&id](const Entry& entry) {
    return entry.id == id && dynamic_cast<const Message*>(entry.message.get()) != nullptr;
  });
  return found == entries.end() ? nullptr : &*found;
}

template <class Message>
void DiagnosticsFeedManager::PushOutOldest() {
  const auto isOfKind = [](const Entry& entry) { return dynamic_cast<const Message*>(entry.message.get()) != nullptr; };
  if (static_cast<std::size_t>(std::ranges::count_if(entries, isOfKind)) < kMostEntriesPerKind) return;
  auto oldest = entries.end();
  for (auto entry = entries.begin(); entry != entries.end(); ++entry) {
    // Age alone decides, whatever the entry's level. Of equally old ones the first in the list
    // goes.
    if (isOfKind(*entry) && (oldest == entries.end() || entry->message->TimeStamp < oldest->message->TimeStamp)) {
      oldest = entry;
    }
  }
  entries.erase(oldest);
  hasNewValue = true;
}

// The arguments are used only to construct a new message; an existing one just gets Update with
// the item.
template <class Message, class Item, class... Arguments>
void DiagnosticsFeedManager::Receive(const std::string& id, const Item& item, const Arguments&... arguments) {
  Entry* entry = Find<Message>(id);
  const bool isNew = entry == nullptr;
  if (isNew) {
    // Room is made before the new entry is added, so that it can neither be counted nor be pushed
    // out itself.
    PushOutOldest<Message>();
    entry = &entries.emplace_back(Entry{id, std::make_unique<Message>(arguments...)});
  }
  // A faint entry that is heard from again must be composed anew, even if its content is
  // unchanged.
  if (!std::exchange(entry->isActive, true)) hasNewValue = true;

  // The cast holds because Find has matched the kind, or the message was created as one just
  // above.
  auto& message = static_cast<Message&>(*entry->message);
  const WarningType before = message.Level;
  if (message.Update(item)) hasNewValue = true;
  const WarningType level = message.Level;
  // An entry that leaves its level, as a lost link's caution does once the link is back, may have been the last that
  // kept that level's icon up: the icon goes with it, not some seconds later at the next ageing.
  if (!isNew && level != before && IsKnown(before)) {
    // Sent before the new level's event: when a caution falls to low, the medium icon must go
    // first, or the low one would stay hidden. With another active caution in the list, the medium
    // icon remains.
    Services::Send(DiagnosticsWarningIconEvent(before, HasActiveAt(before)));
  }
  if (!IsKnown(level)) return;
  Services::Send(DiagnosticsWarningIconEvent(level, true));
  // Repeated reports at an unchanged level stay silent.
  if (isNew || level != before) InvokeMessageAudioEvent(level);
}

void DiagnosticsFeedManager::OnCreated() {
  listeners.OnEvent<StartupEvent>([this](const StartupEvent& startup) {
    // The exchange keeps a repeated event from starting a second ageing loop.
    if (startup.IsReady && !std::exchange(appIsPastStartupScreen, true)) StartTask(MessageMaturityChecker());
  });
  listeners.OnEvent<UIComponentVisibilityEvent>(
      UIComponentVisibilityEvent::When(UIComponentVisibilityTarget::ToggleMapPanel),
      [this](const UIComponentVisibilityEvent& panel) { mapPanelIsShown = panel.IsVisible; });
  ListenToSources();
  using enum DiagnosticsFilterTarget;
  for (const DiagnosticsFilterTarget target : {Error, Warning, Info, Adsb}) {
    listeners.OnEvent<DiagnosticsFilterEvent>(DiagnosticsFilterEvent::When(target),
                                              [this](const DiagnosticsFilterEvent& filter) {
                                                isVisible[static_cast<std::size_t>(filter.Target)] = filter.IsVisible;
                                                hasNewValue = true;
                                              });
  }
  StartTask(IntoFields());
}

void DiagnosticsFeedManager::ListenToSources() {
  // The text itself is the id here, so a different text becomes a separate entry.
  listeners.OnEvent<SystemStatusEvent>(
      [this](const SystemStatusEvent& status) { Receive<SystemStatusMessage>(status.Message, status); });
  listeners.OnEvent<DiagnosticsEvent>(
      [this](const DiagnosticsEvent& fault) { Receive<DiagnosticsMessage>(std::to_string(fault.Code), fault); });
  listeners.OnEvent<AdsbWarningEvent>([this](const AdsbWarningEvent& report) { OnAdsbWarningEvent(report); });
  listeners.OnEvent<StatusMessageEvent>([this](const StatusMessageEvent& status) {
    // Statuses with an id overwrite one another in a single entry; without one, only the same text
    // does.
    const bool hasSource = status.Id != StatusMessageID::None;
    Receive<StatusMessage>(hasSource ? fmt::format("StatusMessageEvent{}", status.Id) : status.Message, status);
  });
  listeners += Services::Get<Telemetry::IMissionProvider>().OnMission(
      [this](const Mission& mission) { OnMissionChange(mission); });
}

void DiagnosticsFeedManager::OnAdsbWarningEvent(const AdsbWarningEvent& report) {
  // An aircraft that flies beyond the limit is no longer updated, and its entry simply ages away.
  if (report.DistanceMeter > kFarthestAircraftMetres) return;
  // Only a new aircraft uses up a number. The 0 for a known one is never read, as Receive then
  // constructs nothing.
  const int number = Find<AdsbMessage>(report.IcaoCode) ? 0 : planeNumber++;
  Receive<AdsbMessage>(report.IcaoCode, report, adsbLimits, number);
}

void DiagnosticsFeedManager::OnMissionChange(const Mission& mission) {
  const std::string id = ToString(mission.MissionId);
  if (!Find<MissionInformation>(id)) {
    // Announced before Receive adds the mission, after which Find would know it. A mission whose
    // entry has aged away is announced again.
    Services::Send(StatusMessageEvent(
        StatusMessageID::Mission,
        fmt::format("You have new mission named: {} with {} waypoints", mission.Name, mission.Waypoints.size()),
        static_cast<int>(WarningType::Low)));
  }
  Receive<MissionInformation>(id, mission);
}

void DiagnosticsFeedManager::InvokeMessageAudioEvent(WarningType level) const {
  if (!appIsPastStartupScreen) return;
  const std::array cues{infoMessageAudioEvent, warningMessageAudioEvent, errorMessageAudioEvent};
  // The level is the index, so the caller must have checked it with IsKnown.
  cues[static_cast<std::size_t>(level)].Invoke(mapPanelIsShown ? audioEvtAssociatedObjNotMiniPanel
                                                               : audioEvtAssociatedObjObjMiniPanel);
}

Task<> DiagnosticsFeedManager::IntoFields() {
  for (;;) {
    // The flag is cleared before composing, so that a change reported meanwhile leads to another
    // round.
    if (std::exchange(hasNewValue, false)) Compose();
    co_await Delay(kComposePeriod);
  }
}

// By insertion, which stays within the list whatever the comparisons say, and is quick on one that was sorted before.
void DiagnosticsFeedManager::SortEntries() {
  const auto comesBefore = [](const Entry& a, const Entry& b) {
    // Active entries come before all faint ones, even graver ones.
    return a.isActive != b.isActive ? a.isActive : ComesBefore(*a.message, *b.message);
  };
  for (std::size_t sorted = 1; sorted < entries.size(); ++sorted) {
    for (std::size_t i = sorted; i > 0 && comesBefore(entries[i], entries[i - 1]); --i) {
      std::swap(entries[i], entries[i - 1]);
    }
  }
}

void DiagnosticsFeedManager::Compose() {
  SortEntries();
  std::string& builder = text.Builder;
  builder.clear();
  showsCaution = false;
  for (const Entry& entry : entries) {
    if (!IsNotFiltered(*entry.message)) continue;
    // Set before the text is sent, because FeedWarningsInSight asks for it on that event. Filtered
    // entries have been skipped and do not count.
    showsCaution = showsCaution || (entry.isActive && entry.message->Level >= WarningType::Medium);
    // Not closed here, but faint entries are sorted last, so no active one follows.
    if (!entry.isActive) builder += "<alpha=#49>";
    builder += "<line-height=75%>";
    entry.message->Build(builder);
    builder += "<line-height=120%>\n";
  }
  Services::Send(text);
}

bool DiagnosticsFeedManager::IsNotFiltered(const IMessage& message) const {
  const auto passes = [this](DiagnosticsFilterTarget target) { return isVisible[static_cast<std::size_t>(target)]; };
  // An aircraft has to pass two filters, its own and that of its level.
  if (dynamic_cast<const AdsbMessage*>(&message) && !passes(DiagnosticsFilterTarget::Adsb)) return false;
  return IsKnown(message.Level) && passes(FilterOf(message.Level));
}

Task<> DiagnosticsFeedManager::MessageMaturityChecker() {
  const Instant startTime = Clock::Now();
  for (;;) {
    if (!entries.empty()) AgeEntries(startTime);
    co_await Delay(kAgeingPeriod);
  }
}

void DiagnosticsFeedManager::AgeEntries(Instant startTime) {
  // Time before the loop began does not count: a report stamped 40 seconds earlier has age 0 at
  // the start and turns faint 30 seconds later.
  const auto age = [&](const Entry& entry) { return Clock::Now() - std::max(entry.message->TimeStamp, startTime); };
  // Dropping precedes fading, so an entry still active at 100 seconds is first shown faint and
  // goes one pass later.
  std::erase_if(entries, [&](const Entry& entry) { return !entry.isActive && age(entry) >= kGoneAfter; });
  for (Entry& entry : entries) {
    if (age(entry) >= kFaintAfter) entry.isActive = false;
  }
  for (const WarningType level : kLevelsGravestFirst)
    Services::Send(DiagnosticsWarningIconEvent(level, HasActiveAt(level)));
  hasNewValue = true;
}

// Filters play no part, so an icon can stay up for an entry that the feed hides.
bool DiagnosticsFeedManager::HasActiveAt(WarningType level) const {
  return std::ranges::any_of(entries,
                             [level](const Entry& entry) { return entry.isActive && entry.message->Level == level; });
}

}  // namespace Corvendale::Hud
