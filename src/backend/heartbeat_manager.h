#pragma once

#include "backend/auth/auth_token.h"
#include "backend/rpc/schemas.h"
#include "engine/scene/component.h"
#include "services/listeners.h"

namespace Corvendale::Backend {

// Tells the backend once a minute, while a user is logged in, that this device is in use and whether its drone flies.
class HeartbeatManager : public Engine::Component {
 private:
  void Start() override;
  void OnDestroyed() override { listeners.Dispose(); }

  Task<> StartSendingHeartbeat();
  Task<> SendHeartbeat(AuthToken token) const;
  Wire::UsageHeartbeat MakeUsageHeartbeat(const Guid& userId) const;

  Uuid entityId;
  bool hasDroneConnection = false;
  bool isFlying = false;
  Listeners listeners;
};

}  // namespace Corvendale::Backend
