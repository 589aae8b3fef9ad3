#pragma once

#include <memory>
#include <vector>

#include "core/geo/location.h"
#include "core/records/enum.h"

namespace Corvendale::Testing {

ORVANE_ENUM(DroneKind, Mavic2, Mavic3, Parrot, NordicDrones, DeltaQuad, Tak);

// A drone of one kind with all that it says on the network: discovery, telemetry and the test card as its video. Link
// and stream last as long as it does.
class StreamingDrone {
 public:
  // Every kind reports it, each in its own way.
  static constexpr Location kLocation{60.5, 24.25};
  // The Mavic 3's video account. The password needs escaping in a URL.
  static constexpr const char* kUser = "pilot";
  static constexpr const char* kPassword = "t0psecret@/ !";

  explicit StreamingDrone(DroneKind kind);
  // The link goes first.
  ~StreamingDrone();

 private:
  template <class Peer, class... Args>
  Peer& Add(Args&&... args);
  void AddRelay(const char* type);
  void AddParrot();
  void AddTak();

  std::vector<std::shared_ptr<void>> peers;
};

}  // namespace Corvendale::Testing
