#pragma once

#include <list>
#include <vector>

#include "engine/scene/component.h"
#include "services/events/video_events.h"
#include "services/listeners.h"
#include "ui/buttons/button_controller.h"

namespace Corvendale::Video {

// Which sources feed which receivers.
struct VideoRoutingSetting {
  struct ConnectionMapping {
    int videoSourceId = 0;
    std::vector<int> videoReceiverIds;
  };

  void Apply() const;

  bool clearOtherConnections = true;
  std::vector<ConnectionMapping> connectionMappings;
};

// The sizes of one display: `stepFactor` to the power of a step.
struct VideoDisplaySizeSetting {
  // Mends values that contradict each other.
  void Validate();

  VideoDisplayId displayId = VideoDisplayId::None;
  int minSizeStep = 0;
  int maxSizeStep = 0;
  int initialSizeStep = 0;
  float stepFactor = 1;
  ButtonTarget decreaseSizeButtonTarget{};
  ButtonTarget increaseSizeButtonTarget{};
};

// Routes the live video or the demo's to the displays, and lets the user size each display, remembering the choice.
class VideoSettingsHandler : public Engine::Component {
 public:
  VideoRoutingSetting defaultVideoRouting;
  VideoRoutingSetting demoModeVideoRouting;
  std::vector<VideoDisplaySizeSetting> videoDisplaySizeSettings;

 private:
  // The two buttons of one display.
  class SizeControl {
   public:
    // A step outside the range holds until a button is pressed.
    SizeControl(const VideoDisplaySizeSetting& setting, int step);

    VideoDisplayId DisplayId() const { return setting.displayId; }

   private:
    void Step(int by);
    void SendCurrentSizeEvent() const;

    VideoDisplaySizeSetting setting;
    int currentSizeStep;
    Ui::ButtonController decrease;
    Ui::ButtonController increase;
    Subscriptions clicks;
  };

  void Start() override;

  std::list<SizeControl> sizeControls;
  Listeners listeners;
};

}  // namespace Corvendale::Video
