#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/records/record.h"

namespace Corvendale {

struct Constants {
  static constexpr std::string_view Appname = "Orvane";
};

ORVANE_ENUM(PeerDiscoveryMethod, UdpBroadcast, P2PMdns, All);

// The value of the CMake option ORVANE_DISCOVERY_METHOD.
PeerDiscoveryMethod CompiledInDiscoveryMethod();

// The compiled-in configuration. The service container hands out copies.
struct AppConfig {
  static constexpr bool kCopyOnly = true;

  int peerDiscoveryServerPort = 50020;  // answers arrive on the next port
  int telemetryLocalPort = 50002;
  int webRtcSignalLocalPort = 50004;  // signals are sent to the next port
  PeerDiscoveryMethod peerDiscoveryMethod = CompiledInDiscoveryMethod();
  std::optional<std::string> groundServerHostname;  // discovery broadcasts without one
  int remoteLoggerUdpServerPort = 50006;
  std::optional<std::string> remoteLoggerUdpServerHostname;
  bool autoSetInitialHeadingAndPosition = false;
  std::string simulatorHost = "192.168.1.100";
  int simulatorPort = 50040;
  int numOfSatellites = 20;

  // The backend's host name, without scheme or port; empty when the program runs offline.
  std::string BackendApiURL() const;
  AppConfig Clone() const { return *this; }
  std::string ToIndentedJson() const;

  ORVANE_RECORD(AppConfig, peerDiscoveryServerPort, telemetryLocalPort, webRtcSignalLocalPort, peerDiscoveryMethod,
                groundServerHostname, remoteLoggerUdpServerPort, remoteLoggerUdpServerHostname,
                autoSetInitialHeadingAndPosition, simulatorHost, simulatorPort, numOfSatellites);
};

// A smaller configuration with two developer switches. The program itself runs on AppConfig.
struct MainConfig {
  static constexpr bool kCopyOnly = true;

  int peerDiscoveryServerPort = 50020;
  int telemetryLocalPort = 50002;
  int webRtcSignalLocalPort = 50004;
  std::optional<std::string> groundServerHostname;
  int remoteLoggerUdpServerPort = 50006;
  std::optional<std::string> remoteLoggerUdpServerHostname;
  bool testMissionData = false;
  bool logEvents = false;
  bool autoSetInitialHeadingAndPosition = false;

  MainConfig Clone() const { return *this; }
};

}  // namespace Corvendale
