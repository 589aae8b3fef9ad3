/*
 * Puts a status's icon and colour on up to two images, applies it again from a polled field about
 * once a second, and shows or hides a warning text as airspace events arrive.
 */
#include "ui/behaviours/status_icons.h"

#include "core/logging/engine_log.h"
#include "engine/render/renderers.h"
#include "services/events/airspace_events.h"

namespace Corvendale::Ui {

using namespace Engine;

void StatusIcons::SetStatus(Status newStatus) {
  EngineLog::Info(ToString(newStatus) + " is the new statusssssssss");
  const auto index = static_cast<std::size_t>(newStatus);
  // A status with no entry in the pack leaves both images as they were.
  if (index >= statusIconPack.size()) return;
  for (Image* image : {imageOpen.Get(), imageClosed.Get()}) {
    if (image == nullptr) continue;
    image->icon = statusIconPack[index].icon;
    image->color = statusIconPack[index].color;
  }
}

void CheckStatus::Update() {
  timePassed += Time::Delta();
  if (timePassed <= 1) return;
  // The remainder is dropped: at 0.4 s a frame this applies at 1.2 s, not at 1.
  timePassed = 0;
  statusIcons->SetStatus(status);
}

void AirspaceWarningController::Start() {
  const Ref<Text> warningText = Owner().Get<Text>();
  listeners.OnEvent<AirspaceLoadingFinishedEvent>([warningText](const AirspaceLoadingFinishedEvent& event) {
    if (!event.HadLoadingErrors) return;
    warningText->Set("Warning: Some data could not be loaded");
    warningText->SetEnabled(true);
  });
  listeners.OnEvent<AirspaceToggleEvent>([warningText](const AirspaceToggleEvent& event) {
    if (!event.Enabled) warningText->SetEnabled(false);
  });
}

}  // namespace Corvendale::Ui
