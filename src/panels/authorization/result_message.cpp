/*
 * Builds result messages and shows them one at a time. A message with a value replaces the shown
 * one at full opacity, and starts its own fade if it is marked AutoHide. The empty message fades
 * out what is visible. Initialize comes first and Dispose last, after which showing a message
 * throws.
 */
#include "panels/authorization/result_message.h"

#include <stdexcept>

#include <fmt/format.h>

#include "core/tools/strings.h"
#include "engine/scene/object.h"
#include "engine/widgets/theme.h"

namespace Corvendale::Panels {

using namespace Engine;
using ResultType = ResultMessage::ResultType;

namespace {

// Counted before the fade, so good news is gone after 10 + 1 = 11 seconds.
constexpr float kAutoHideDelaySeconds = 10;
constexpr float kFadeSeconds = 1;

std::pair<Icon, Color> IconOf(ResultType type) {
  switch (type) {
    case ResultType::Success:
      return {Icon::CheckCircle, Theme::kGood};
    case ResultType::Error:
      return {Icon::Error, Theme::kWarning};
    case ResultType::Warning:
      return {Icon::Warning, Theme::kCaution};
    default:
      return {Icon::None, kWhite};
  }
}

// The field's own size is set by the error detail, and is too large for the main text.
std::string TextOf(const ResultMessage& message) {
  std::string text = fmt::format("<size=85%>{}</size>", message.MainMessage);
  if (message.ErrorMessage.empty()) return text;
  return text + fmt::format("\n<size=70%><color=red>Error(s) occurred: {}</color></size>",
                            EscapeTags(Trim(message.ErrorMessage)));
}

}  // namespace

// AutoHide reads the ErrorMessage member, since the parameter has been moved from by then; this
// needs ErrorMessage to be declared before AutoHide. A success with an error text does not hide
// itself.
ResultMessage::ResultMessage(ResultType type, std::string mainMessage, std::string errorMessage)
    : HasValue(true),
      MessageResultType(type),
      MainMessage(std::move(mainMessage)),
      ErrorMessage(std::move(errorMessage)),
      AutoHide((type == ResultType::None || type == ResultType::Success) && ErrorMessage.empty()) {}

void AuthorizationPanelResultMessageDisplay::Initialize() {
  // Hidden first, so that nothing old appears when the object becomes active.
  Hide();
  Owner().SetActive(true);
}

void AuthorizationPanelResultMessageDisplay::ShowResultMessage(const ResultMessage& message) {
  if (isDisposed) throw std::logic_error("Cannot access a disposed object: AuthorizationPanelResultMessageDisplay");
  if (message.HasValue) {
    // A running fade would go on dimming the new message and hide it at its end.
    fade.Kill();
    messageField->Set(TextOf(message));
    messageField->color = kWhite;
    messageField->SetEnabled(true);
    std::tie(iconRenderer->icon, iconRenderer->color) = IconOf(message.MessageResultType);
    iconRenderer->SetEnabled(message.MessageResultType != ResultType::None);
    if (message.AutoHide) FadeOut(kFadeSeconds, kAutoHideDelaySeconds);
  } else if (showsMessage && messageField->IsEnabled()) {
    // Keeps the speed of a fade already under way: from opacity 0.4 it takes 0.4 seconds.
    FadeOut(kFadeSeconds * messageField->color.a, 0);
  }
  // A second empty message in a row therefore does not start the fade again.
  showsMessage = message.HasValue;
}

void AuthorizationPanelResultMessageDisplay::Dispose() {
  fade.Kill();
  isDisposed = true;
}

void AuthorizationPanelResultMessageDisplay::FadeOut(float seconds, float delay) {
  fade = TweenTo(
      *this, [this] { return messageField->color.a; },
      [this](float opacity) { messageField->color.a = iconRenderer->color.a = opacity; }, 0.0F,
      {.seconds = seconds, .delay = delay, .onComplete = [this] { Hide(); }});
}

// Emptied too, so that a long message gives its room back.
void AuthorizationPanelResultMessageDisplay::Hide() const {
  messageField->Set("");
  messageField->SetEnabled(false);
  iconRenderer->SetEnabled(false);
}

}  // namespace Corvendale::Panels
