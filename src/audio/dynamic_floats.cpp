/*
 * Stores one entry per dynamic float, created by the first Set or OnChanged; Get creates none.
 */
#include "audio/dynamic_floats.h"

namespace Corvendale::Audio {

float DynamicFloatStore::Get(const Asset<AudioDynamicFloat>& dynamicFloat, const ObjectRef& object) const {
  const auto found = entries.find(dynamicFloat);
  if (found == entries.end()) return dynamicFloat->defaultValue;
  const Entry& entry = found->second;
  // With a global 0.5 and an own value of 0.8, this object gets 0.8 and others get 0.5.
  if (const auto own = entry.perObject.find(object); object && own != entry.perObject.end()) return own->second;
  return entry.global.value_or(dynamicFloat->defaultValue);
}

void DynamicFloatStore::Set(const Asset<AudioDynamicFloat>& dynamicFloat, float value, DynamicFloatValueType type,
                            const ObjectRef& object) {
  Entry& entry = entries[dynamicFloat];
  if (type == DynamicFloatValueType::GlobalValue) {
    entry.global = value;
    entry.perObject.clear();
  } else if (object) {
    entry.perObject[object] = value;
  }
  // Sent after storing, so callbacks that call Get see the new value.
  entry.changed.Send();
}

Subscription DynamicFloatStore::OnChanged(const Asset<AudioDynamicFloat>& dynamicFloat,
                                          std::function<void()> callback) {
  return entries[dynamicFloat].changed.Subscribe(std::move(callback));
}

void DynamicFloatStore::ForgetDestroyedObjects() {
  for (auto& [dynamicFloat, entry] : entries) {
    // A reference to a destroyed object tests false but stays in the map as a key until erased
    // here.
    std::erase_if(entry.perObject, [](const auto& value) { return !value.first; });
  }
}

}  // namespace Corvendale::Audio
