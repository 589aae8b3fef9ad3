/*
 * Declares the records in which the state of links, batteries and messages travels over the event
 * bus. They hold data only: a sender fills one and listeners read its fields. A record with a
 * Target describes one device or message class at a time, so a full picture takes several events.
 * Battery charge and its rating travel separately, and nothing here keeps the two in step.
 */
#pragma once

#include <optional>
#include <string>

#include "services/events/event.h"

// Links, batteries and the message feed.

namespace Corvendale {

// Unknown comes first, so a value-initialised State claims neither a link nor its loss.
ORVANE_ENUM(ConnectionStates, Unknown, Connected, Disconnected);
ORVANE_ENUM(ConnectionAlertTarget, None, Hololens, Network, Internet, Transmitter, Drone);
ORVANE_ENUM(BatteryLevelTarget, None, Headset, RC, Drone);
ORVANE_ENUM(BatteryLevelState, Undefined, Normal, Low, CriticallyLow, NoPower);
ORVANE_ENUM(StatusMessageID, None, Drone, Controller, Network, Internet, Mission, AppStatus, AuthService);
ORVANE_ENUM(WarningType, Low, Medium, High);
ORVANE_ENUM(DiagnosticsFilterTarget, None, Error, Warning, Info, Adsb);

struct DroneConnectionStateEvent {
  ConnectionStates State{};
  ORVANE_EVENT(DroneConnectionStateEvent, State);
};

// The link to the remote controller.
struct TransmitterConnectionStateEvent {
  ConnectionStates State{};
  ORVANE_EVENT(TransmitterConnectionStateEvent, State);
};

struct NetworkReachabilityEvent {
  static constexpr int kNoPing = -1;

  bool IsConnectedToNetwork = false;
  bool IsInternetPingSuccess = false;
  int PingTime = 0;  // milliseconds, or kNoPing
  ORVANE_EVENT(NetworkReachabilityEvent, IsConnectedToNetwork, IsInternetPingSuccess, PingTime);

  // Leaves PingTime at kNoPing even when the ping succeeded, so (true, true) carries -1. A default
  // record holds 0 instead, which is not a measured time either.
  explicit NetworkReachabilityEvent(bool isConnectedToNetwork, bool isInternetPingSuccess = false)
      : NetworkReachabilityEvent(isConnectedToNetwork, isInternetPingSuccess, kNoPing) {}
};

// The short text beside a link's icon.
struct ConnectionAlertTextEvent {
  ConnectionAlertTarget Target{};
  std::string Message;
  ORVANE_TARGETED_EVENT(ConnectionAlertTextEvent, Target, Message);
};

struct BatteryLevelEvent {
  BatteryLevelTarget Target{};
  // Being optional keeps an unknown charge apart from a real zero, so test it before reading.
  std::optional<float> BatteryLevel;  // absent while unknown
  ORVANE_TARGETED_EVENT(BatteryLevelEvent, Target, BatteryLevel);
  ORVANE_LABELS("BatteryLevel", BatteryLevel, "Target", Target);
};

struct BatteryLevelStateEvent {
  BatteryLevelTarget Target{};
  // The type is qualified because the field has the same name and hides it inside the struct.
  Corvendale::BatteryLevelState BatteryLevelState{};
  ORVANE_TARGETED_EVENT(BatteryLevelStateEvent, Target, BatteryLevelState);
  ORVANE_LABELS("BatteryLevelState", BatteryLevelState, "Target", Target);
};

// A line for the message feed.
struct StatusMessageEvent {
  StatusMessageID Id{};  // its source
  std::string Message;
  // A plain int, so a sender must convert the enum: Low is 0, Medium 1, High 2. The default
  // therefore reads as Low.
  int Level = 0;  // a WarningType
  ORVANE_EVENT(StatusMessageEvent, Id, Message, Level);
};

// Whether the feed shows a class of messages.
struct DiagnosticsFilterEvent {
  DiagnosticsFilterTarget Target{};
  bool IsVisible = false;
  ORVANE_TARGETED_EVENT(DiagnosticsFilterEvent, Target, IsVisible);
  ORVANE_LABELS("Visibility", IsVisible, "Target", Target);
};

struct DiagnosticsWarningIconEvent {
  WarningType Target{};
  bool IsActive = false;
  ORVANE_TARGETED_EVENT(DiagnosticsWarningIconEvent, Target, IsActive);
};

struct DiagnosticsPanelTextEvent {
  std::string Builder;  // the whole text of the diagnostics panel
  ORVANE_EVENT(DiagnosticsPanelTextEvent, Builder);
};

}  // namespace Corvendale
