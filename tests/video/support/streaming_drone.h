#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "core/geo/location.h"
#include "core/records/enum.h"

namespace Corvendale::Testing {

ORVANE_ENUM(DroneKind, Mavic2, Mavic3, Parrot, NordicDrones, DeltaQuad, DroneLab, Herelink, Tak);

// A drone of one kind with all that it says on the network: discovery, telemetry and the test card as its video. Link
// and stream last as long as it does.
class StreamingDrone {
 public:
  // Every kind reports it, each in its own way.
  static constexpr Location kLocation{60.5, 24.25};
  // The Mavic 3's video account. The password needs escaping in a URL.
  static constexpr const char* kUser = "pilot";
  static constexpr const char* kPassword = "t0psecret@/ !";

  // Without its camera, only the link speaks until the camera is switched on.
  explicit StreamingDrone(DroneKind kind, bool cameraOn = true);
  // The link goes first.
  ~StreamingDrone();

  // The camera's server or sender stops, or starts again, while the link goes on.
  void SetCamera(bool on);

 private:
  template <class Peer, class... Args>
  Peer& Add(Args&&... args);
  template <class Camera, class... Args>
  void AddCamera(Args... args);
  void AddRelay(const char* type);
  void AddParrot();
  void AddTak();

  std::function<std::shared_ptr<void>()> makeCamera;
  std::shared_ptr<void> camera;
  std::vector<std::shared_ptr<void>> peers;
};

}  // namespace Corvendale::Testing
