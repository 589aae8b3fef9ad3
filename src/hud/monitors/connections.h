#pragma once

#include <memory>
#include <optional>

#include "core/async/background_job.h"
#include "engine/text/text.h"
#include "hud/monitors/network_probe.h"
#include "services/events/status_events.h"
#include "services/listeners.h"

namespace Corvendale::Hud {

// Decides whether the controller, the drone, the local network and the internet are there, and publishes the changes.
class ConnectionsManager : public Engine::Component {
 public:
  std::string pingHost;  // empty: the internet is not checked
  std::shared_ptr<NetworkProbe> probe = std::make_shared<NetworkProbe>();

 private:
  void Start() override;

  void SetControllerConnectionState(ConnectionStates next);
  void SetDroneConnectionState(ConnectionStates next);
  Task<> DroneHeartbeatCheckRoutine();

  Task<> NetworkCheckRoutine();
  void SetNetworkPresent(bool isPresent);

  Task<> InternetCheckRoutine();
  Task<IpAddress> GetInternetPingIPAddress();
  Task<> PingInternet(IpAddress address);
  void OnPingAnswered(Duration roundTrip);
  void OnPingFailed();

  ConnectionStates controllerConnection = ConnectionStates::Disconnected;
  ConnectionStates droneConnection = ConnectionStates::Disconnected;
  Instant lastVehicleEntityReceptionTime;
  std::optional<BackgroundJob<bool>> networkCheck;  // made at the start, with the probe chosen by then
  bool isConnectedToNetwork = false;
  bool hasInternetConnection = false;
  int failedPings = 0;  // in a row
  Listeners listeners;
};

// Turns the links' states into the states of their icons, their alert texts and lines of the feed.
class ConnectionIndicatorManager : public Engine::Component {
 private:
  void OnCreated() override { StartTask(Initialize()); }
  Task<> Initialize();
  void OnReachability(const NetworkReachabilityEvent& reachability);
  void ReportInternet(int pingTime) const;

  bool hasNetwork = false;
  bool hasInternet = false;
  Listeners listeners;
};

// Shows one link's alert text.
class ConnectionAlertTextReactor : public Engine::Component {
 public:
  ConnectionAlertTarget target{};
  Engine::Ref<Engine::Text> text;
  Engine::Ref<Engine::Object> hiddenWhenBlank;  // optional

 private:
  void Start() override;
  void Show(std::string_view message) const;

  Listeners listeners;
};

}  // namespace Corvendale::Hud
