/*
 * Builds small composite controls for panels: a labelled slider, a dimming slider and a status
 * icon. Each function returns the component that drives its part, so the caller can go on
 * configuring it. AddDimmingControl reuses AddSlider and puts its own component on the same object
 * as the handler.
 */
#include "ui/scene/panel_parts.h"

#include "audio/cues.h"
#include "engine/widgets/widgets.h"
#include "ui/behaviours/gaze.h"

namespace Corvendale::Ui {

using namespace Engine;

namespace {

// The ends of a range step back until the slider is pointed at.
constexpr std::array kRangeAlphas{0.7F, 1.0F, 1.0F, 0.4F};

}  // namespace

SliderHandler& AddSlider(Object& parent, const SliderSettings& settings) {
  Object& column = Widgets::Column(parent, {.spacing = Theme::kTightSpacing});
  // The handler sits on the column that holds all the slider's widgets, and the fields below point
  // it to them.
  auto& handler = column.Add<SliderHandler>(settings);
  Object& top = Widgets::Row(column);
  // The name takes the spare width, which pushes the value to the right edge.
  handler.nameField = Widgets::Grow(Widgets::Label(top));
  handler.valueField = Widgets::Label(top, {}, {.bold = true});

  Object& row = Widgets::Row(column, {.across = Align::Center});
  handler.minValueField = Widgets::Caption(row);
  handler.slider = Widgets::Grow(Widgets::Slider(row, settings.sliderName));
  handler.maxValueField = Widgets::Caption(row);
  for (const Ref<Text>& end : {handler.minValueField, handler.maxValueField}) {
    auto& theme = end->Owner().Add<InteractableTextAlphaTheme>();
    // Both end labels follow the state of the slider, not their own.
    theme.control = handler.slider;
    theme.alphas = kRangeAlphas;
  }

  handler.interactionStartedEvent = Audio::Cues::kSliderGrabbed;
  handler.interactionEndedEvent = Audio::Cues::kSliderReleased;
  handler.sliderTickEvent = Audio::Cues::kSliderTick;
  return handler;
}

PassthroughDimmingControlPanel& AddDimmingControl(Object& parent) {
  const std::string name = "Dimming";
  // The percent sign multiplies by 100, so a value of 0.35 reads 35%.
  const std::string percent = "{0:0%}";
  SliderHandler& slider = AddSlider(parent, {.sliderName = name});
  auto& control = slider.Owner().Add<PassthroughDimmingControlPanel>();
  control.slider = slider;
  control.sliderConfiguration = {
      .SliderName = name, .MinMaxValueFormat = percent, .CurrentValue = 0, .CurrentValueFormat = percent};
  return control;
}

StatusIcons& AddStatusIcon(Object& parent) {
  // No icon and a clear colour keep it blank, at heading size, until a status is set.
  Image& image = Widgets::Symbol(parent, Icon::None, kClear, Theme::kHeadingSize);
  auto& icons = image.Owner().Add<StatusIcons>();
  icons.imageOpen = image;
  icons.statusIconPack = {{{Icon::CheckCircle, Theme::kGood},
                           {Icon::Info, Theme::kAccent},
                           {Icon::Warning, Theme::kCaution},
                           {Icon::Error, Theme::kWarning},
                           {}}};
  return icons;
}

}  // namespace Corvendale::Ui
