#pragma once

#include <string>
#include <string_view>
#include <variant>

#include "engine/scene/ref.h"

namespace Corvendale::Engine {
class Object;
}

namespace Corvendale::Audio {

// What an event may carry: nothing, a number, or a text to speak.
using EventValue = std::variant<std::monostate, float, std::string>;

// Names a cue. What it sounds like is up to the loaded packages; one without a name is no cue and does nothing.
// The sound follows the associated object, and can stop with it.
struct AudioEvent {
  std::string_view name;  // a literal

  void Invoke(const Engine::Ref<Engine::Object>& associatedObject = {}) const;
  void InvokeWithValue(const EventValue& value, const Engine::Ref<Engine::Object>& associatedObject = {}) const;

  explicit operator bool() const { return !name.empty(); }
  auto operator<=>(const AudioEvent&) const = default;
};

}  // namespace Corvendale::Audio
