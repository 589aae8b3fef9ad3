#pragma once

#include <map>
#include <memory>
#include <optional>

#include "core/async/signal.h"
#include "engine/scene/object.h"

namespace Corvendale::Audio {

// Sound content is shared and constant; its identity is its address.
template <class T>
using Asset = std::shared_ptr<const T>;

using ObjectRef = Engine::Ref<Engine::Object>;

// A number that the scene sets and playing sounds follow, such as a rotor speed.
struct AudioDynamicFloat {
  float defaultValue = 0;
};

enum class DynamicFloatValueType { GlobalValue, ForAssociatedObject };

// The present values of the dynamic floats, for all objects or for one.
class DynamicFloatStore {
 public:
  // The object's own value if it has one, else the global value, else the default.
  float Get(const Asset<AudioDynamicFloat>& dynamicFloat, const ObjectRef& object = {}) const;
  // A global value replaces those of all objects.
  void Set(const Asset<AudioDynamicFloat>& dynamicFloat, float value, DynamicFloatValueType type,
           const ObjectRef& object);
  Subscription OnChanged(const Asset<AudioDynamicFloat>& dynamicFloat, std::function<void()> callback);
  void ForgetDestroyedObjects();

 private:
  struct Entry {
    std::optional<float> global;
    std::map<ObjectRef, float> perObject;
    Signal<> changed;
  };

  std::map<Asset<AudioDynamicFloat>, Entry> entries;
};

}  // namespace Corvendale::Audio
