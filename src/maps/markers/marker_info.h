#pragma once

#include <string_view>

#include "core/records/uuid.h"
#include "engine/text/text.h"
#include "maps/map_surface.h"

namespace Corvendale::Maps {

// The information panel of a marker. It shows while the map panel, the switch for all markers and the marker's own
// switch are on, and the marker is placed and on the map. A long touch flips the marker's own switch.
class MarkerInfoManager : public Engine::Component {
 public:
  MapTarget target{};
  Engine::Ref<Engine::Object> infoText;     // the panel
  Engine::Ref<Engine::Object> touchMarker;  // shrinks while a touch lasts
  Engine::Ref<Engine::Text> text;
  Guid Id;
  bool IsOnMap = false;
  bool IsActive = false;  // the marker's own switch
  bool IsMapVisible = true;

  // Hides the panel and subscribes; a further call replaces the subscriptions.
  virtual void Initialise();
  bool HasInitialised() const { return hasInitialised; }

  void SetPlaced(bool placed);
  // Shown literally.
  void SetText(std::string_view content) { text->SetLiteral(content); }
  // Shows or hides the panel, if the map panel allows. The switches stay as they are.
  void SetActive(bool show);
  // The same, but only for a marker that is placed and on the map.
  void SetInfoActivity(bool show);
  // Applies all the switches.
  void UpdateVisibility();

  // For the marker's controls.
  void ToggleVisibility() const;
  void RemoveMarker();
  void OnRemoveMarker() const;
  void OnTouch();
  void OnTouchEnd();

 protected:
  // How the touch indicator shrinks.
  struct Countdown {
    float startScale;
    float scaleStep;
    double stepSeconds;
  };

  // What every Initialise begins with.
  void Reset();
  virtual Task<> TouchAnimation();
  // Ends after a second, with the indicator hidden.
  Task<> CountDown(Countdown countdown);

  Listeners listeners;

 private:
  bool isPlaced = false;
  bool areInfosVisible = false;
  bool hasInitialised = false;
  Engine::Routine touch{*this};
};

}  // namespace Corvendale::Maps
