#pragma once

#include <optional>
#include <string>

#include "audio/audio_event.h"
#include "engine/widgets/controls.h"
#include "services/listeners.h"

namespace Corvendale::Ui {

// What a slider shows and ranges over. The formats are those of FormatNumbers.
struct SliderSettings {
  float minValue = 0;
  float maxValue = 1;
  float currentValue = 0.5F;
  bool showSliderName = true;
  std::string sliderName = "Slider";
  bool showCurrentValue = true;
  std::string currentValueFormat = "{0:0.##}";
  bool showMinMaxValue = true;
  std::string minMaxValueFormat = "{0:0.##}";
};

// Makes a slider over any range of a widget that runs from 0 to 1, with texts and sounds, all of them optional.
class SliderHandler : public Engine::Component {
 public:
  explicit SliderHandler(SliderSettings settings = {}) : settings(std::move(settings)) {}

  Engine::Ref<Engine::Slider> slider;
  Engine::Ref<Engine::Text> nameField;
  Engine::Ref<Engine::Text> valueField;
  Engine::Ref<Engine::Text> minValueField;
  Engine::Ref<Engine::Text> maxValueField;
  Audio::AudioEvent interactionStartedEvent;
  Audio::AudioEvent interactionEndedEvent;
  Audio::AudioEvent sliderTickEvent;
  bool onlyTickIfInteracting = true;
  float tickEvery = 0.1F;           // of the widget's travel
  bool alignWithStepSlider = true;  // a stepped widget ticks at each step instead
  float minSecondsBetweenTicks = 0.01F;

  Signal<float> ValueChangedEvent;

  float CurrentValue() const { return settings.currentValue; }
  // A value outside the range is logged and clamped.
  void SetCurrentValue(float value, bool dispatchOnValueChanged);
  // Each pushes the other end, and the value, ahead of it.
  void SetMinValue(float value, bool dispatchOnValueChanged);
  void SetMaxValue(float value, bool dispatchOnValueChanged);
  void SetShowSliderName(bool show) { Change(settings.showSliderName, show); }
  void SetShowCurrentValue(bool show) { Change(settings.showCurrentValue, show); }
  void SetShowMinMaxValue(bool show) { Change(settings.showMinMaxValue, show); }
  void SetName(std::string name) { Change(settings.sliderName, std::move(name)); }
  void SetCurrentValueFormat(std::string format) { Change(settings.currentValueFormat, std::move(format)); }
  void SetMinMaxValueFormat(std::string format) { Change(settings.minMaxValueFormat, std::move(format)); }
  void DispatchValueChangedEvent() const { ValueChangedEvent.Send(settings.currentValue); }

 private:
  void OnCreated() override;

  template <class T>
  void Change(T& setting, T value) {
    setting = std::move(value);
    RefreshTexts();
  }
  void Validate();
  void SetRange(float min, float max, bool dispatch);
  void RefreshTexts() const;
  void UpdateSliderPosition();
  void OnSliderValueUpdated(const Engine::Slider::Change& change);
  void HandleTicking(const Engine::Slider::Change& change);
  void LogError(std::string_view problem) const;

  SliderSettings settings;
  bool isMovingWidget = false;
  bool isInteracting = false;
  float travelSinceTick = 0;
  double lastTickTime = 0;
  Subscriptions subscriptions;
};

// Settings to apply to a slider in one go. An empty one is left as it is.
struct SliderConfiguration {
  std::optional<bool> ShowSliderName = true;
  std::optional<std::string> SliderName = "Slider";
  std::optional<float> MinValue = 0;
  std::optional<float> MaxValue = 1;
  std::optional<bool> ShowMinMaxValues = true;
  std::optional<std::string> MinMaxValueFormat = "{0:0.##}";
  std::optional<float> CurrentValue = 0.5F;
  std::optional<bool> ShowCurrentValue = true;
  std::optional<std::string> CurrentValueFormat = "{0:0.##}";

  // Announces the value once, if it has changed.
  void ApplyConfiguration(SliderHandler& handler) const;
};

// Lets a slider set, and show, how much the surroundings are dimmed.
class PassthroughDimmingControlPanel : public Engine::Component {
 public:
  Engine::Ref<SliderHandler> slider;
  SliderConfiguration sliderConfiguration;

  void ToggleActive() { Owner().SetActive(!Owner().IsActiveSelf()); }

 private:
  void Start() override;

  Listeners listeners;
};

// Passes each change of its own settings on to a slider, for trying one out in a test scene.
class SliderHandlerTester : public Engine::Component {
 public:
  Engine::Ref<SliderHandler> sliderHandler;
  SliderSettings settings;

 private:
  void Update() override;

  SliderSettings applied;
};

}  // namespace Corvendale::Ui
