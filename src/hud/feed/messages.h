#pragma once

#include <string>

#include "core/async/clock.h"
#include "core/records/mission.h"
#include "services/events/alarm_events.h"
#include "services/events/status_events.h"

namespace Corvendale::Hud {

// The sprites that the feed's text refers to by number.
enum class FeedSprite { Error, Info, Aircraft, Warning };

// One entry of the message feed. Each kind takes its source's items through an `Update`, which says whether the feed
// must be composed again.
class IMessage {
 public:
  virtual ~IMessage() = default;

  Instant TimeStamp;  // of the last item
  WarningType Level = WarningType::Low;

  // Appends the entry as rich text, without a line end. Whatever came from outside shows as it is.
  void Build(std::string& builder) const;

 protected:
  void Stamp(WarningType level);
  // Stamps the entry, and makes this plain text all that follows its icon.
  bool Take(WarningType level, std::string_view plainText);

  std::string body;  // rich text
};

// A line from within the program.
class StatusMessage : public IMessage {
 public:
  bool Update(const StatusMessageEvent& event);
};

// The drone's status text.
class SystemStatusMessage : public IMessage {
 public:
  bool Update(const SystemStatusEvent& event);
};

// A fault of the drone, with its remedy.
class DiagnosticsMessage : public IMessage {
 public:
  bool Update(const DiagnosticsEvent& event);
};

// A mission's name and state.
class MissionInformation : public IMessage {
 public:
  bool Update(const Mission& mission);
};

// By how much an aircraft's report must differ from the one shown to replace it.
struct AdsbLimits {
  int DegLimit = 3;
  float DistLimitSoft = 500;  // metres, from HardLimit outwards
  float DistLimitHard = 10;   // metres, within HardLimit
  float HardLimit = 900;      // metres
};

// One aircraft. Its line stands still until a report differs enough to be worth reading.
class AdsbMessage : public IMessage {
 public:
  AdsbMessage(const AdsbLimits& limits, int planeNumber) : limits(limits), planeNumber(planeNumber) {}

  bool Update(const AdsbWarningEvent& report);
  // Of the report shown; one whose distance is unknown counts as the farthest.
  int DistanceMeter() const;

 private:
  bool OverThreshold(const AdsbWarningEvent& report) const;

  AdsbLimits limits;
  int planeNumber;
  AdsbWarningEvent shown;
};

}  // namespace Corvendale::Hud
