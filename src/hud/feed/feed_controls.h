#pragma once

#include <array>
#include <string>

#include "engine/animation/tween.h"
#include "engine/text/text.h"
#include "services/events/status_events.h"
#include "services/listeners.h"
#include "ui/buttons/button_controller.h"

namespace Corvendale::Ui {
class HudArea;
}  // namespace Corvendale::Ui

namespace Corvendale::Hud {

class DiagnosticsFeedManager;

// Owns the feed's four filter buttons. The feed shows nothing until this has published their states.
class DiagnosticsFilterManager : public Engine::Component {
 private:
  struct Filter {
    DiagnosticsFilterTarget target;
    Ui::ButtonController button;
  };

  void Start() override;

  std::array<Filter, 4> filters{{
      {DiagnosticsFilterTarget::Error, {ButtonTarget::ErrorFilterBtn, true, true, {"Alerts"}}},
      {DiagnosticsFilterTarget::Warning, {ButtonTarget::WarningFilterBtn, true, true, {"Warnings"}}},
      {DiagnosticsFilterTarget::Info, {ButtonTarget::InfoFilterBtn, true, true, {"Info"}}},
      {DiagnosticsFilterTarget::Adsb, {ButtonTarget::AdsbFilterBtn, true, true, {"ADS-B"}}},
  }};
  Listeners listeners;
};

// Shows which levels have an active entry in the feed. High and medium blink; low shows only while they do not.
class DiagnosticsWarningIconManager : public Engine::Component {
 public:
  Engine::Ref<Engine::Renderer> WarningIconHigh;
  Engine::Ref<Engine::Renderer> WarningIconMed;
  Engine::Ref<Engine::Renderer> WarningIconLow;

 private:
  void Start() override;
  void SetBlinking(Engine::Renderer& icon, Engine::Tween& blink, bool state);
  void LowWarning(bool state);

  Engine::Tween highBlink;
  Engine::Tween mediumBlink;
  Listeners listeners;
};

// Keeps the feed whole while it shows an active caution or warning, even where the drone's panel covers its column. A
// level that is still active but filtered out of the feed, or an entry that has come down to information, does not.
class FeedWarningsInSight : public Engine::Component {
 public:
  Engine::Ref<DiagnosticsFeedManager> source;
  Engine::Ref<Ui::HudArea> column;
  Engine::Ref<Engine::Object> feed;  // in the column

 private:
  void Start() override;

  bool isKept = false;
  Listeners listeners;
};

// Shows the feed in the text on its object, whose layout element it makes as high as the text needs. The feed is
// told again and again as its entries are heard from; one that is told as it was, to a text that shows what it was
// given and looks as it did, is not measured again.
class FeedOverlay : public Engine::Component {
 public:
  Engine::Vec2 largestSize{};  // what does not fit, the least grave, is cut off
  Engine::Ref<Engine::Object> hiddenWhenEmpty;

 private:
  void Start() override;
  void Show(std::string_view feed);

  // What the last feed was fitted to, and what came of it.
  std::string fittedFeed;
  Engine::Vec2 fittedSize{};
  Engine::TextStyle fittedStyle;
  std::string fittedText;
  float fittedHeight = 0;
  bool hasFitted = false;
  Listeners listeners;
};

}  // namespace Corvendale::Hud
