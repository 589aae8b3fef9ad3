#pragma once

#include <memory>
#include <string>
#include <vector>

#include "services/events/button_events.h"
#include "ui/buttons/controllable.h"

namespace Corvendale::Ui {

// The model of one logical button. It publishes its state under its target, and every widget bound to that target
// shows it, however late the widget is made.
//
//   ButtonController zoomInBtn{ButtonTarget::ZoomInBtn, false, {"Zoom In"}};
//   listeners += zoomInBtn.OnClicked.Subscribe([this] { ZoomIn(); });
//   zoomInBtn.Init();
class ButtonController final : public IToggleButtonControllable {
 public:
  using Labels = std::vector<std::string>;

  // None of them sends anything.
  ButtonController(ButtonTarget target, bool isSelectable, bool isToggled, bool isVisible, Labels labelTexts);
  ButtonController(ButtonTarget target, bool isSelectable, bool isToggled, Labels labelTexts)
      : ButtonController(target, isSelectable, isToggled, true, std::move(labelTexts)) {}
  ButtonController(ButtonTarget target, bool isSelectable, Labels labelTexts)
      : ButtonController(target, isSelectable, false, std::move(labelTexts)) {}

  ButtonTarget Target() const { return target; }
  bool IsSelectable() const { return isSelectable; }
  bool IsVisible() const { return isVisible; }
  bool IsToggled() const override { return isToggled; }
  const Labels& LabelTexts() const { return labelTexts; }
  // The state that a click asks for. Changes nothing.
  bool SwitchToggle() const { return !isToggled; }

  // Publishes the whole state, with the first label unless a text was already set.
  ButtonController& Init();

  // These two send only a change; the others always send.
  ButtonController& SetSelectability(bool value) override;
  ButtonController& SetVisibility(bool value) override;
  ButtonController& SetToggle(bool value) override;
  // Throws std::out_of_range if there is no such label.
  ButtonController& SetText(int textIndex) override;
  ButtonController& SetText(std::string_view text) override;
  ButtonController& SetSpriteIcon(Engine::Icon icon) override;
  ButtonController& SendIcon(std::shared_ptr<Engine::Texture> image);

  ButtonController& Selectable() { return SetSelectability(true); }
  ButtonController& Unselectable() { return SetSelectability(false); }
  ButtonController& Show() { return SetVisibility(true); }
  ButtonController& Hide() { return SetVisibility(false); }
  ButtonController& On() { return SetToggle(true); }
  ButtonController& Off() { return SetToggle(false); }

  void Dispose() override { clicks.Dispose(); }

 private:
  ButtonTarget target;
  bool isSelectable;
  bool isToggled;
  bool isVisible;
  Labels labelTexts;
  bool textWasSet = false;
  Subscription clicks;
};

}  // namespace Corvendale::Ui
