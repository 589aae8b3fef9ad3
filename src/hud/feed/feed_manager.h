#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <vector>

#include "audio/audio_event.h"
#include "engine/scene/object.h"
#include "hud/feed/messages.h"
#include "services/listeners.h"

namespace Corvendale::Hud {

// Gathers the messages of the whole system and publishes them as one text, the gravest first. An entry that gets no
// news turns faint, then goes. Nothing ages or sounds before the start-up screen is left. Each kind of entry holds at
// most kMostEntriesPerKind, so that a sender whose every text differs cannot grow the feed: a new one pushes out the
// entry of its kind that was updated longest ago.
class DiagnosticsFeedManager : public Engine::Component {
 public:
  static constexpr std::size_t kMostEntriesPerKind = 20;

  AdsbLimits adsbLimits;
  Audio::AudioEvent infoMessageAudioEvent;
  Audio::AudioEvent warningMessageAudioEvent;
  Audio::AudioEvent errorMessageAudioEvent;
  // Where the cues sound while the map panel is shown, and while it is not.
  Engine::Ref<Engine::Object> audioEvtAssociatedObjNotMiniPanel;
  Engine::Ref<Engine::Object> audioEvtAssociatedObjObjMiniPanel;

  // Whether the text last published holds an active caution or warning line: one that passes the filters.
  bool ShowsCaution() const { return showsCaution; }

 private:
  struct Entry {
    std::string id;  // unique among the entries of one class
    std::unique_ptr<IMessage> message;
    bool isActive = true;
  };

  void OnCreated() override;

  void ListenToSources();
  void OnAdsbWarningEvent(const AdsbWarningEvent& report);
  void OnMissionChange(const Mission& mission);
  template <class Message>
  Entry* Find(const std::string& id);
  // Makes room for one more entry of this kind.
  template <class Message>
  void PushOutOldest();
  // Updates the entry with this id, which is first made from `arguments` if there is none.
  template <class Message, class Item, class... Arguments>
  void Receive(const std::string& id, const Item& item, const Arguments&... arguments);
  void InvokeMessageAudioEvent(WarningType level) const;

  Task<> IntoFields();
  void SortEntries();
  void Compose();
  bool IsNotFiltered(const IMessage& message) const;

  Task<> MessageMaturityChecker();
  void AgeEntries(Instant startTime);
  // Whether any active entry is of `level`, as its warning icon tells.
  bool HasActiveAt(WarningType level) const;

  std::vector<Entry> entries;
  std::array<bool, 5> isVisible{};  // by DiagnosticsFilterTarget
  bool hasNewValue = false;
  bool showsCaution = false;
  bool appIsPastStartupScreen = false;
  bool mapPanelIsShown = true;
  int planeNumber = 0;
  DiagnosticsPanelTextEvent text{std::string()};
  Listeners listeners;
};

}  // namespace Corvendale::Hud
