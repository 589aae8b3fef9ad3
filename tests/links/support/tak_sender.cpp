#include "tests/links/support/tak_sender.h"

#include <fmt/format.h>

#include "proto/links/tak.pb.h"
#include "tests/links/support/repeater.h"

namespace Corvendale::Testing {
namespace {

using corvendale::proto::tak::TakMessage;

std::string MeshDatagram(const TakMessage& message) { return "\xBF\x01\xBF" + message.SerializeAsString(); }

}  // namespace

std::string TakDetailWithVideo(std::string_view url) {
  return fmt::format(R"(<vehicle isFlying="true"/><__video url="{}"/>)", url);
}

void TakSender::KeepSending(TakDrone drone) {
  sender = Repeat(200ms, [this, drone = std::move(drone)] {
    SendController();
    SendDrone(drone);
  });
}

std::string TakDetailNestedToTheBrim() {
  constexpr std::size_t kLargestDatagram = 65'507;  // of UDP over IPv4
  constexpr std::string_view kOpening = "<a>";
  const std::size_t room = kLargestDatagram - TakDroneDatagram({.xmlDetail = ""}).size() - 8;  // 8 for the lengths
  std::string detail;
  while (detail.size() + kOpening.size() <= room) detail += kOpening;
  return detail;
}

std::string TakControllerDatagram() {
  TakMessage message;
  message.mutable_cot_event()->set_type("a-f-G-U-U-M-A");
  return MeshDatagram(message);
}

std::string TakDroneDatagram(const TakDrone& drone) {
  TakMessage message;
  auto& event = *message.mutable_cot_event();
  event.set_type("a-f-A-M-H-Q");
  event.set_uid(drone.uid);
  auto& detail = *event.mutable_detail();
  detail.set_xml_detail(drone.xmlDetail);
  if (drone.callsign) detail.mutable_contact()->set_callsign(*drone.callsign);
  if (drone.statusBattery) detail.mutable_status()->set_battery(*drone.statusBattery);
  return MeshDatagram(message);
}

void TakSender::SendController() { SendDatagram(TakControllerDatagram()); }

void TakSender::SendDrone(const TakDrone& drone) { SendDatagram(TakDroneDatagram(drone)); }

void TakSender::SendDatagram(std::string_view datagram) {
  socket.SendTo({*IpAddress::Parse("239.2.3.1"), 6969}, datagram);
}

}  // namespace Corvendale::Testing
