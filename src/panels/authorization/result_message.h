#pragma once

#include <string>

#include "engine/animation/tween.h"
#include "engine/render/renderers.h"
#include "engine/text/text.h"

namespace Corvendale::Panels {

// How an operation of the authorization panel ended. The empty message hides the one that is shown.
struct ResultMessage {
  enum class ResultType { None, Success, Error, Warning };

  ResultMessage() = default;
  ResultMessage(ResultType type, std::string mainMessage, std::string errorMessage = {});

  bool HasValue = false;
  ResultType MessageResultType = ResultType::None;
  std::string MainMessage;   // rich text
  std::string ErrorMessage;  // shown literally
  bool AutoHide = false;
};

// Shows one result message with its icon. Good news fades by itself; errors and warnings stay until they are replaced.
class AuthorizationPanelResultMessageDisplay : public Engine::Component {
 public:
  Engine::Ref<Engine::Image> iconRenderer;
  Engine::Ref<Engine::Text> messageField;

  void Initialize();
  // Throws after Dispose.
  void ShowResultMessage(const ResultMessage& message);
  void Dispose();

 private:
  void FadeOut(float seconds, float delay);
  void Hide() const;

  bool showsMessage = false;
  bool isDisposed = false;
  Engine::Tween fade;
};

}  // namespace Corvendale::Panels
