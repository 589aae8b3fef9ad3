/*
 * Keeps track of four links, namely the controller, the drone, the local network and the internet,
 * and shows the state of each. One component gathers discovery callbacks, telemetry and the
 * probe's answers, and sends state events; a second listens to these and turns them into icons,
 * alert texts and lines of the feed; a third shows the alert text of one link. They share no data
 * and meet only through the events. Two states lean on others: losing the controller takes the
 * drone down with it, and the internet is pinged only while there is a network.
 */
#include "hud/monitors/connections.h"

#include "core/async/completion.h"
#include "core/async/dispatcher.h"
#include "core/logging/logger.h"
#include "core/records/entities.h"
#include "core/tools/strings.h"
#include "engine/scene/object.h"
#include "links/discovery/peer_discovery.h"
#include "services/events/panel_events.h"

namespace Corvendale::Hud {

namespace {

const Logger kLog("ConnectionsManager");

constexpr Duration kDroneCheckPeriod = 500ms;
// Tested every 500 ms, so silence from the drone counts as a loss some 6 to 6.5 seconds after its
// last telemetry.
constexpr Duration kDroneHeartbeatLimit = 6s;
constexpr Duration kNetworkCheckPeriod = 5s;
constexpr Duration kNetworkWaitPeriod = 500ms;
constexpr Duration kPingPause = 5s;
constexpr Duration kPingTimeout = 9s;
// With timeouts the loss shows after about 23 seconds: 9 for the first ping, a pause of 5, and 9
// for the second.
constexpr int kPingFailsForInternetLoss = 2;
constexpr Duration kResolveTimeout = 20s;
constexpr Duration kResolvePause = 5s;

constexpr Duration kIndicatorDelay = 200ms;
constexpr int kSomeLagMilliseconds = 400;
constexpr int kHighLagMilliseconds = 900;

// A link's icon and alert text.
struct Link {
  UIComponentStateTarget icon;
  ConnectionAlertTarget alert;
};
constexpr Link kTransmitter{UIComponentStateTarget::TransmitterConnection, ConnectionAlertTarget::Transmitter};
constexpr Link kDrone{UIComponentStateTarget::DroneConnection, ConnectionAlertTarget::Drone};
constexpr Link kNetwork{UIComponentStateTarget::NetworkStatus, ConnectionAlertTarget::Network};
constexpr Link kInternet{UIComponentStateTarget::InternetStatus, ConnectionAlertTarget::Internet};

int Milliseconds(Duration duration) { return static_cast<int>(duration / 1ms); }

void Report(StatusMessageID id, std::string message, WarningType level) {
  Services::Send(StatusMessageEvent(id, std::move(message), static_cast<int>(level)));
}

void ShowUp(const Link& link) {
  Services::Send(UIComponentStatusEvent(link.icon, ComponentStatusState::Ok));
  // A lone space counts as blank: the reactor trims it and hides its object.
  Services::Send(ConnectionAlertTextEvent(link.alert, " "));
}

// Without an alert, the one that is shown stays.
void ShowDown(const Link& link, std::string alert = {}) {
  Services::Send(UIComponentStatusEvent(link.icon, ComponentStatusState::Error));
  if (!alert.empty()) Services::Send(ConnectionAlertTextEvent(link.alert, std::move(alert)));
}

void ShowState(const Link& link, ConnectionStates state) {
  if (state == ConnectionStates::Connected) return ShowUp(link);
  ShowDown(link, state == ConnectionStates::Disconnected ? "Connection lost!" : "");
}

}  // namespace

void ConnectionsManager::Start() {
  kLog.Debug("Starting");
  auto& discovery = Services::Get<Links::IPeerDiscovery>();
  listeners += discovery.OnPeerFound.Subscribe(
      [this](const Links::PeerInfo&) { SetControllerConnectionState(ConnectionStates::Connected); });
  listeners += discovery.OnPeerLost.Subscribe(
      [this](const std::string&) { SetControllerConnectionState(ConnectionStates::Disconnected); });
  listeners.OnTelemetry<VehicleEntity>([this] {
    lastVehicleEntityReceptionTime = Clock::Now();
    SetDroneConnectionState(ConnectionStates::Connected);
  });
  StartTask(DroneHeartbeatCheckRoutine());
  // Made before the routine that dereferences it is started. The job has its own share of the
  // probe, so the probe lives for as long as the job does.
  networkCheck.emplace([probe = probe] { return probe->IsNetworkPresent(); });
  StartTask(NetworkCheckRoutine());
  if (!pingHost.empty()) StartTask(InternetCheckRoutine());
}

void ConnectionsManager::SetControllerConnectionState(ConnectionStates next) {
  // The state starts as disconnected, so a loss reported before the first connection is silent, as
  // is any repeat.
  if (std::exchange(controllerConnection, next) == next) return;
  kLog.Info("New controller connection state: {}", next);
  Services::Send(TransmitterConnectionStateEvent(next));
  if (next == ConnectionStates::Connected) {
    return Report(StatusMessageID::Controller, "Controller connected successfully", WarningType::Low);
  }
  Report(StatusMessageID::Controller, "CAUTION! Controller connection lost!", WarningType::High);
  // The drone goes at once rather than after its 6 seconds of silence; telemetry that still
  // arrives brings it back.
  SetDroneConnectionState(ConnectionStates::Disconnected);
}

void ConnectionsManager::SetDroneConnectionState(ConnectionStates next) {
  if (std::exchange(droneConnection, next) == next) return;
  kLog.Info("New drone connection state: {}", next);
  Services::Send(DroneConnectionStateEvent(next));
  if (next == ConnectionStates::Connected) {
    return Report(StatusMessageID::Drone, "Drone has been connected successfully", WarningType::Low);
  }
  Report(StatusMessageID::Drone, "CAUTION! Drone connection lost!", WarningType::High);
}

Task<> ConnectionsManager::DroneHeartbeatCheckRoutine() {
  for (;;) {
    co_await Delay(kDroneCheckPeriod);
    if (Clock::Now() - lastVehicleEntityReceptionTime > kDroneHeartbeatLimit) {
      SetDroneConnectionState(ConnectionStates::Disconnected);
    }
  }
}

Task<> ConnectionsManager::NetworkCheckRoutine() {
  for (;;) {
    try {
      if (probe->AnswersAtOnce()) {
        SetNetworkPresent(probe->IsNetworkPresent());
      } else {
        SetNetworkPresent(co_await networkCheck->Run());
      }
    } catch (const std::exception& failure) {
      kLog.Error("Exception caught while checking network connection: {}", failure.what());
    }
    // Outside the try, so that a probe that keeps throwing also gets its pause of 5 seconds. After
    // a throw the last known state stands.
    co_await Delay(kNetworkCheckPeriod);
  }
}

void ConnectionsManager::SetNetworkPresent(bool isPresent) {
  if (std::exchange(isConnectedToNetwork, isPresent) == isPresent) return;
  // Cleared here as the pings stop without a network; the next answered one then logs the
  // connection anew.
  hasInternetConnection = false;
  Services::Send(NetworkReachabilityEvent(isPresent));
  kLog.Debug("{} network connection", isPresent ? "Got" : "Lost");
}

Task<> ConnectionsManager::InternetCheckRoutine() {
  while (!isConnectedToNetwork) co_await Delay(kNetworkWaitPeriod);
  const IpAddress address = co_await GetInternetPingIPAddress();
  for (;;) {
    try {
      if (isConnectedToNetwork) co_await PingInternet(address);
    } catch (const PingNotPermitted& failure) {
      kLog.Warning("The internet connection is not checked, since ICMP is not permitted: {}", failure.what());
      // Ends the checks for good, where other failures only wait for the next round. Those neither
      // count as a failed ping nor reset the count.
      co_return;
    } catch (const std::exception& failure) {
      kLog.Error("Caught exception while trying to ping internet: {}", failure.what());
    }
    co_await Delay(kPingPause);
  }
}

Task<IpAddress> ConnectionsManager::GetInternetPingIPAddress() {
  for (;;) {
    kLog.Debug("Attempting to resolve internet ping ip address");
    try {
      Task<IpAddress> lookup = probe->Resolve(pingHost);
      const std::optional<IpAddress> address = co_await WithTimeout(std::move(lookup), kResolveTimeout);
      if (address) {
        kLog.Debug("Successfully resolved internet ping ip address into {}", address->ToString());
        co_return *address;
      }
      kLog.Debug("Timeout in attempt to resolve internet ping ip address.");
    } catch (const std::exception& failure) {
      kLog.Debug("Exception caught while trying to resolve internet ping ip address: {}", failure.what());
    }
    kLog.Debug(
        "Attempt to resolve internet ping ip address was not successful. Waiting a little while before trying to "
        "resolve internet ping ip again");
    co_await Delay(kResolvePause);
  }
}

Task<> ConnectionsManager::PingInternet(IpAddress address) {
  const Instant start = Clock::Now();
  // The ping sets itself no limit, so the timeout ends the wait. The outer optional is empty on a
  // timeout, the inner one when the echo failed; only with both filled is there a round trip.
  const auto finished = co_await WithTimeout(probe->Ping(address), kPingTimeout);
  // The network may have gone during the wait. Both outcomes can send an event that says it is
  // there, so a late result is dropped.
  if (!isConnectedToNetwork) co_return;
  if (finished && *finished) co_return OnPingAnswered(**finished);
  OnPingFailed();
  if (finished) {
    kLog.Debug("Internet ping failed");
  } else {
    kLog.Debug("Internet ping timed out after {}ms.", Milliseconds(Clock::Now() - start));
  }
}

void ConnectionsManager::OnPingAnswered(Duration roundTrip) {
  if (!std::exchange(hasInternetConnection, true)) kLog.Info("Got internet connection");
  failedPings = 0;
  // Sent for each answer, even if nothing changed; the indicator manager picks out the changes.
  Services::Send(NetworkReachabilityEvent(true, true, Milliseconds(roundTrip)));
  kLog.Debug("Internet ping successful with a ping time of {}ms", Milliseconds(roundTrip));
}

void ConnectionsManager::OnPingFailed() {
  // Only an answer resets the count. The first failure in a row returns here, while the second and
  // each later one send the event again.
  if (++failedPings < kPingFailsForInternetLoss) return;
  if (std::exchange(hasInternetConnection, false)) kLog.Info("Lost internet connection");
  Services::Send(NetworkReachabilityEvent(true));
}

Task<> ConnectionIndicatorManager::Initialize() {
  co_await Delay(kIndicatorDelay);
  listeners.OnEvent<TransmitterConnectionStateEvent>(
      [](const TransmitterConnectionStateEvent& link) { ShowState(kTransmitter, link.State); });
  listeners.OnEvent<DroneConnectionStateEvent>(
      [](const DroneConnectionStateEvent& link) { ShowState(kDrone, link.State); });
  listeners.OnEvent<NetworkReachabilityEvent>([this](const NetworkReachabilityEvent& event) { OnReachability(event); });
}

void ConnectionIndicatorManager::OnReachability(const NetworkReachabilityEvent& reachability) {
  if (std::exchange(hasNetwork, reachability.IsConnectedToNetwork) != reachability.IsConnectedToNetwork) {
    if (hasNetwork) {
      ShowUp(kNetwork);
      Report(StatusMessageID::Network, "Is Connected to a network", WarningType::Low);
    } else {
      ShowDown(kNetwork, "Not connected");
      Report(StatusMessageID::Network, "No network connection", WarningType::High);
    }
  }
  // Comes after the network, since the words for a lost internet depend on the new hasNetwork:
  // both gone at once reads "Not connected", a failed ping alone "Connection timed out!".
  if (std::exchange(hasInternet, reachability.IsInternetPingSuccess) != reachability.IsInternetPingSuccess) {
    ReportInternet(reachability.PingTime);
  }
}

void ConnectionIndicatorManager::ReportInternet(int pingTime) const {
  constexpr StatusMessageID kId = StatusMessageID::Internet;
  if (!hasInternet) {
    ShowDown(kInternet, hasNetwork ? "Connection timed out!" : "Not connected");
    return Report(kId, hasNetwork ? "Internet connection timed out!" : "Not connected to Internet", WarningType::High);
  }
  ShowUp(kInternet);
  Report(kId, "Has Internet connection", WarningType::Low);
  // Lag is judged only when the internet comes up, by that first ping: 950 ms reads as high, 400
  // as some, and 399 adds no line. A slower ping later on, while the connection holds, reports
  // nothing.
  if (pingTime >= kHighLagMilliseconds) {
    Report(kId, "Experiencing high lag in internet connection", WarningType::High);
  } else if (pingTime >= kSomeLagMilliseconds) {
    Report(kId, "Experiencing some lag in internet connection", WarningType::Medium);
  }
}

void ConnectionAlertTextReactor::Start() {
  // Blank from the start, which also hides the optional object until an alert with visible text
  // arrives.
  Show({});
  listeners.OnEvent<ConnectionAlertTextEvent>(ConnectionAlertTextEvent::When(target),
                                              [this](const ConnectionAlertTextEvent& alert) { Show(alert.Message); });
}

void ConnectionAlertTextReactor::Show(std::string_view message) const {
  text->Set(message);
  if (hiddenWhenBlank) hiddenWhenBlank->SetActive(!Trim(message).empty());
}

}  // namespace Corvendale::Hud
