#pragma once

#include <array>

#include "core/records/enum.h"
#include "engine/text/text.h"
#include "services/listeners.h"

namespace Corvendale::Engine {
class Image;
}

namespace Corvendale::Ui {

// Shows a status on a panel and on its closed form.
class StatusIcons : public Engine::Component {
 public:
  ORVANE_NESTED_ENUM(Status, Ok, Notification, Warning, Error, Blank);

  struct Look {
    Engine::Icon icon = Engine::Icon::None;
    Engine::Color color = Engine::kClear;
  };

  std::array<Look, 5> statusIconPack;  // by Status
  Engine::Ref<Engine::Image> imageOpen;
  Engine::Ref<Engine::Image> imageClosed;  // optional

  void SetStatus(Status newStatus);
};

// Applies its status once a second.
class CheckStatus : public Engine::Component {
 public:
  Engine::Ref<StatusIcons> statusIcons;
  StatusIcons::Status status{};

 private:
  void Update() override;

  float timePassed = 0;
};

// Shows the text on its object from an airspace load that had errors until airspaces are switched off.
class AirspaceWarningController : public Engine::Component {
 private:
  void Start() override;

  Listeners listeners;
};

}  // namespace Corvendale::Ui
