/*
 * Maps a value in a chosen range to a widget's 0 to 1 travel and back. Setters store the setting,
 * refresh the texts and, for the value or its range, move the widget; a drag comes back through
 * OnSliderValueUpdated, which stores the value, announces it and may tick. The isMovingWidget flag
 * separates the two directions. Configuration and test code use the same setters, range before
 * value.
 */
#include "ui/behaviours/slider_handler.h"

#include <algorithm>

#include "core/logging/engine_log.h"
#include "core/tools/number_format.h"
#include "services/events/view_events.h"

namespace Corvendale::Ui {

using namespace Engine;

namespace {

// Lets steps that are each exactly one tick long tick every time, however they are rounded.
constexpr float kTravelTolerance = 1e-5F;

// Hidden fields keep their old text, which does no harm because turning a setting on refreshes the
// texts again.
void ShowField(const Ref<Text>& field, bool show, std::string_view text) {
  if (!field) return;
  field->SetEnabled(show);
  if (show) field->Set(text);
}

}  // namespace

// The settings are validated before anything is computed from them, and the widget takes its first
// position before the subscriptions exist, so that move is not taken for a user's.
void SliderHandler::OnCreated() {
  Validate();
  RefreshTexts();
  UpdateSliderPosition();
  // Four divisions give a tick at every 0.25 of travel.
  if (alignWithStepSlider && slider->stepDivisions > 0) tickEvery = 1.0F / static_cast<float>(slider->stepDivisions);

  subscriptions +=
      slider->OnValueUpdated.Subscribe([this](const Slider::Change& change) { OnSliderValueUpdated(change); });
  subscriptions += slider->OnInteractionStarted.Subscribe([this](const Slider::Change&) {
    isInteracting = true;
    interactionStartedEvent.Invoke(slider->Owner());
  });
  subscriptions += slider->OnInteractionEnded.Subscribe([this](const Slider::Change&) {
    isInteracting = false;
    interactionEndedEvent.Invoke(slider->Owner());
  });
}

void SliderHandler::LogError(std::string_view problem) const {
  EngineLog::Error(
      fmt::format("Corvendale.UI.Behaviour.SliderHandler on Game Object '{}'': {}", Owner().Name(), problem));
}

// The range is put in order first, because std::clamp requires the lower bound not to exceed the
// upper.
void SliderHandler::Validate() {
  if (settings.minValue > settings.maxValue) {
    LogError("maxValue is smaller than minValue. Setting maxValue to the same as minValue.");
    settings.maxValue = settings.minValue;
  }
  const float clamped = std::clamp(settings.currentValue, settings.minValue, settings.maxValue);
  // The exchange stores the clamped value and returns the old one; a difference means it was out
  // of range.
  if (std::exchange(settings.currentValue, clamped) != clamped) {
    LogError("currentValue is outside range of minValue-maxValue. It will be clamped to fit in range.");
  }
}

void SliderHandler::SetCurrentValue(float value, bool dispatchOnValueChanged) {
  const float clamped = std::clamp(value, settings.minValue, settings.maxValue);
  if (clamped != value) {
    LogError(
        "Value is outside min-max range. It will be clamped to fit. Remember to set min and max values appropriately "
        "before setting current value.");
  }
  // Compared after clamping, so asking for 5 when the value already sits at a maximum of 1 logs
  // the problem but changes and announces nothing.
  if (Approximately(clamped, settings.currentValue)) return;
  Change(settings.currentValue, clamped);
  UpdateSliderPosition();
  if (dispatchOnValueChanged) DispatchValueChangedEvent();
}

// With a range of 0 to 1, a minimum of 3 lifts the maximum to 3, and SetRange then clamps the
// value to 3.
void SliderHandler::SetMinValue(float value, bool dispatchOnValueChanged) {
  if (!Approximately(value, settings.minValue))
    SetRange(value, std::max(value, settings.maxValue), dispatchOnValueChanged);
}

void SliderHandler::SetMaxValue(float value, bool dispatchOnValueChanged) {
  if (!Approximately(value, settings.maxValue))
    SetRange(std::min(value, settings.minValue), value, dispatchOnValueChanged);
}

// Expects min not to exceed max, which both callers ensure. The widget must be moved here because
// SetCurrentValue returns early for an unchanged value, although its place may differ: 5 is
// halfway in 0 to 10 but a quarter of the way in 0 to 20. Clamping beforehand avoids the
// out-of-range log.
void SliderHandler::SetRange(float min, float max, bool dispatch) {
  settings.minValue = min;
  settings.maxValue = max;
  RefreshTexts();
  UpdateSliderPosition();
  SetCurrentValue(std::clamp(settings.currentValue, min, max), dispatch);
}

void SliderHandler::RefreshTexts() const {
  ShowField(nameField, settings.showSliderName, settings.sliderName);
  ShowField(valueField, settings.showCurrentValue, FormatNumbers(settings.currentValueFormat, {settings.currentValue}));
  ShowField(minValueField, settings.showMinMaxValue, FormatNumbers(settings.minMaxValueFormat, {settings.minValue}));
  ShowField(maxValueField, settings.showMinMaxValue, FormatNumbers(settings.minMaxValueFormat, {settings.maxValue}));
}

void SliderHandler::UpdateSliderPosition() {
  isMovingWidget = true;
  // Lowers the flag on every way out, including an exception; left raised, it would make the
  // handler ignore all later drags.
  const Finally done([this] { isMovingWidget = false; });
  slider->SetValue(InverseLerp(settings.minValue, settings.maxValue, settings.currentValue));
}

// In a range of 10 to 30, a widget value of 0.25 becomes 15. Updates caused by
// UpdateSliderPosition are dropped, so a value set in code is neither overwritten nor announced
// from here.
void SliderHandler::OnSliderValueUpdated(const Slider::Change& change) {
  const float value = Lerp(settings.minValue, settings.maxValue, change.newValue);
  if (isMovingWidget || Approximately(value, settings.currentValue)) return;
  Change(settings.currentValue, value);
  DispatchValueChangedEvent();
  HandleTicking(change);
}

void SliderHandler::HandleTicking(const Slider::Change& change) {
  if (!sliderTickEvent || (onlyTickIfInteracting && !isInteracting)) return;
  // Travel counts in both directions, so moving back and forth also adds up to a tick.
  travelSinceTick += std::abs(change.newValue - change.oldValue);
  // Both conditions must hold, and travel is kept while the time is too short. With tickEvery at
  // 0.1, three moves of 0.04 tick on the third, after which the count restarts at 0, not at the
  // surplus 0.02.
  if (travelSinceTick < tickEvery - kTravelTolerance || Time::Now() - lastTickTime <= minSecondsBetweenTicks) return;
  sliderTickEvent.InvokeWithValue(change.newValue, slider->Owner());
  travelSinceTick = 0;
  lastTickTime = Time::Now();
}

// The range goes in before the value, which would otherwise be clamped to the old range: 50 would
// become 1 if 0 to 1 were still in force. The setters stay silent so that listeners never see the
// values in between.
void SliderConfiguration::ApplyConfiguration(SliderHandler& handler) const {
  const float before = handler.CurrentValue();
  if (ShowSliderName) handler.SetShowSliderName(*ShowSliderName);
  if (SliderName) handler.SetName(*SliderName);
  if (MinValue) handler.SetMinValue(*MinValue, false);
  if (MaxValue) handler.SetMaxValue(*MaxValue, false);
  if (ShowMinMaxValues) handler.SetShowMinMaxValue(*ShowMinMaxValues);
  if (MinMaxValueFormat) handler.SetMinMaxValueFormat(*MinMaxValueFormat);
  if (CurrentValue) handler.SetCurrentValue(*CurrentValue, false);
  if (ShowCurrentValue) handler.SetShowCurrentValue(*ShowCurrentValue);
  if (CurrentValueFormat) handler.SetCurrentValueFormat(*CurrentValueFormat);
  if (!Approximately(handler.CurrentValue(), before)) handler.DispatchValueChangedEvent();
}

void PassthroughDimmingControlPanel::Start() {
  // Applied before subscribing, so the starting value is not sent out as a dimming event.
  sliderConfiguration.ApplyConfiguration(*slider);
  listeners += slider->ValueChangedEvent.Subscribe([](float value) { Services::Send(PassthroughDimmingEvent(value)); });
  // Setting the value without dispatching stops an event from causing another one through the
  // subscription above.
  listeners.OnEvent<PassthroughDimmingEvent>(
      [this](const PassthroughDimmingEvent& event) { slider->SetCurrentValue(event.Dimming, false); });
}

// The comparison is with what was last passed on, not with the slider itself, so a drag is not
// undone. At first that record holds the defaults, so only settings that differ from them are
// passed on.
void SliderHandlerTester::Update() {
  SliderHandler& handler = *sliderHandler;
  const auto mirror = [&](auto field, std::string_view name, auto setter, auto... dispatch) {
    if (settings.*field == applied.*field) return;
    applied.*field = settings.*field;
    (handler.*setter)(settings.*field, dispatch...);
    EngineLog::Info(fmt::format("Setting {} to {}", name, ToString(settings.*field)));
  };
  // The ends are mirrored before the value, so a value changed in the same frame is clamped to the
  // new range.
  mirror(&SliderSettings::minValue, "min value", &SliderHandler::SetMinValue, false);
  mirror(&SliderSettings::maxValue, "max value", &SliderHandler::SetMaxValue, false);
  mirror(&SliderSettings::currentValue, "current value", &SliderHandler::SetCurrentValue, false);
  mirror(&SliderSettings::showSliderName, "show slider name", &SliderHandler::SetShowSliderName);
  mirror(&SliderSettings::sliderName, "slider name", &SliderHandler::SetName);
  mirror(&SliderSettings::showCurrentValue, "show current value", &SliderHandler::SetShowCurrentValue);
  mirror(&SliderSettings::currentValueFormat, "current value format", &SliderHandler::SetCurrentValueFormat);
  mirror(&SliderSettings::showMinMaxValue, "show min max value", &SliderHandler::SetShowMinMaxValue);
  mirror(&SliderSettings::minMaxValueFormat, "min max format", &SliderHandler::SetMinMaxValueFormat);
}

}  // namespace Corvendale::Ui
