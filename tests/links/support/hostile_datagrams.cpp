#include "tests/links/support/hostile_datagrams.h"

#include <array>
#include <string_view>

#include "core/settings/app_config.h"
#include "links/mavlink/families.h"
#include "links/tak/tak_source.h"

namespace Corvendale::Testing {

std::vector<Endpoint> ListeningPorts() {
  const AppConfig config;
  std::vector<Endpoint> ports;
  for (const int port : {config.telemetryLocalPort, config.peerDiscoveryServerPort, config.peerDiscoveryServerPort + 1,
                         config.webRtcSignalLocalPort, config.webRtcSignalLocalPort + 1}) {
    ports.push_back({IpAddress::Loopback(), static_cast<std::uint16_t>(port)});
  }
  for (const Links::MavlinkFamily* family :
       {&Links::kNordicDrones, &Links::kDroneLab, &Links::kDeltaQuad, &Links::kXBlade, &Links::kHerelink}) {
    ports.push_back({IpAddress::Loopback(), family->localPort});
  }
  ports.push_back(Links::TelemetrySourceTak::kGroup);
  return ports;
}

std::string GarbageDatagrams::Next() {
  const std::array<std::string_view, 5> starts{"", "\xFD", "\xFE", "\xBF\x01\xBF", "<?xml version=\"1.0\"?><event"};
  const std::size_t kind = Below(starts.size() + 1);
  if (kind == starts.size()) return good.substr(0, Below(good.size()));
  std::string datagram(starts.at(kind));
  const std::size_t length = Below(2) == 0 ? Below(16) : Below(1400);
  for (std::size_t i = 0; i < length; ++i) datagram.push_back(static_cast<char>(Below(256)));
  return datagram;
}

}  // namespace Corvendale::Testing
