#include "hud/feed/feed_controls.h"

#include <algorithm>

#include "core/tools/strings.h"
#include "engine/animation/fade.h"
#include "engine/scene/object.h"
#include "engine/widgets/layout.h"
#include "hud/feed/feed_manager.h"
#include "ui/behaviours/hud_area.h"

namespace Corvendale::Hud {

using namespace Engine;

namespace {

constexpr float kBlinkSeconds = 1.5F;
constexpr float kBlinkAlpha = 0.3F;
constexpr float kHeightMargin = 1e-4F;  // against rounding
constexpr float kUnbounded = 1e3F;      // a box's height that no feed reaches

}  // namespace

void DiagnosticsFilterManager::Start() {
  for (Filter& filter : filters) {
    listeners.OnEvent<DiagnosticsFilterEvent>(
        DiagnosticsFilterEvent::When(filter.target),
        [&filter](const DiagnosticsFilterEvent& event) { filter.button.SetToggle(event.IsVisible); });
    listeners += filter.button.OnClicked.Subscribe(
        [&filter] { Services::Send(DiagnosticsFilterEvent(filter.target, filter.button.SwitchToggle())); });
  }
  for (Filter& filter : filters) filter.button.Init();
  for (Filter& filter : filters) Services::Send(DiagnosticsFilterEvent(filter.target, filter.button.IsToggled()));
}

void DiagnosticsWarningIconManager::Start() {
  for (const auto& icon : {WarningIconHigh, WarningIconMed, WarningIconLow}) icon->Owner().SetActive(false);
  using Event = DiagnosticsWarningIconEvent;
  listeners.OnEvent<Event>(Event::When(WarningType::Low), [this](const Event& low) { LowWarning(low.IsActive); });
  listeners.OnEvent<Event>(Event::When(WarningType::Medium),
                           [this](const Event& medium) { SetBlinking(*WarningIconMed, mediumBlink, medium.IsActive); });
  listeners.OnEvent<Event>(Event::When(WarningType::High),
                           [this](const Event& high) { SetBlinking(*WarningIconHigh, highBlink, high.IsActive); });
}

void DiagnosticsWarningIconManager::SetBlinking(Renderer& icon, Tween& blink, bool state) {
  if (state == icon.Owner().IsActiveSelf()) return;
  icon.Owner().SetActive(state);
  icon.color.a = 1;
  blink = state ? Fade(icon, kBlinkAlpha, {.seconds = kBlinkSeconds, .loops = Timing::kForever}) : Tween();
  LowWarning(false);
}

void DiagnosticsWarningIconManager::LowWarning(bool state) {
  const bool isOutranked = WarningIconHigh->Owner().IsActiveSelf() || WarningIconMed->Owner().IsActiveSelf();
  WarningIconLow->Owner().SetActive(state && !isOutranked);
}

// The feed's text comes with each composition, after which the source says what it holds.
void FeedWarningsInSight::Start() {
  listeners.OnEvent<DiagnosticsPanelTextEvent>([this](const DiagnosticsPanelTextEvent&) {
    const bool keep = source && source->ShowsCaution();
    if (keep == std::exchange(isKept, keep) || !column || !feed) return;
    column->KeepInSight(*feed, keep);
  });
}

void FeedOverlay::Start() {
  Show({});
  listeners.OnEvent<DiagnosticsPanelTextEvent>(
      [this](const DiagnosticsPanelTextEvent& feed) { Show(Trim(feed.Builder)); });
}

void FeedOverlay::Show(std::string_view feed) {
  Text& text = *Owner().Get<Text>();
  const bool asFitted = hasFitted && feed == fittedFeed && largestSize == fittedSize && text.style == fittedStyle &&
                        text.Get() == fittedText;
  if (asFitted) {
    Owner().Get<Element>()->SetFixedSize({largestSize.x, fittedHeight});
    hiddenWhenEmpty->SetActive(!fittedText.empty());
    return;
  }
  // Only whole lines, from the gravest down: one cut short would read as if it went on. The Diagnostics page has all.
  // Lines are taken one by one while they fit, so that what is not shown is never laid out, but for the one line that
  // no longer fits. The first line is shown whatever its height.
  const Vec2 box = std::exchange(text.size, Vec2(largestSize.x, kUnbounded));
  std::string_view shown;
  float height = 0;
  for (std::size_t end = feed.find('\n');; end = feed.find('\n', end + 1)) {
    const std::string_view candidate = feed.substr(0, end);
    text.Set(candidate);
    const float candidateHeight = text.Measure().y;
    if (candidateHeight > largestSize.y && !shown.empty()) break;
    shown = candidate;
    height = candidateHeight;
    if (candidateHeight > largestSize.y || end == std::string_view::npos) break;
  }
  text.Set(shown);
  text.size = box;
  height = std::min(height, largestSize.y) + kHeightMargin;
  Owner().Get<Element>()->SetFixedSize({largestSize.x, height});
  hiddenWhenEmpty->SetActive(!shown.empty());
  fittedFeed = feed;
  fittedSize = largestSize;
  fittedStyle = text.style;
  fittedText = shown;
  fittedHeight = height;
  hasFitted = true;
}

}  // namespace Corvendale::Hud
