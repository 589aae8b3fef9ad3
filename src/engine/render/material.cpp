/*
 * Keeps shader values in a vector searched linearly; Set overwrites a known name in place, so each
 * name occurs once.
 */
#include "engine/render/material.h"

namespace Corvendale::Engine {

void ShaderValues::Set(std::string_view name, Value value) {
  for (auto& [known, held] : values) {
    if (known != name) continue;
    held = std::move(value);
    return;
  }
  values.emplace_back(name, std::move(value));
}

// The pointer may dangle once Set adds a new name.
const ShaderValues::Value* ShaderValues::Find(std::string_view name) const {
  for (const auto& [known, held] : values) {
    if (known == name) return &held;
  }
  return nullptr;
}

ShaderValues& GlobalShaderValues() {
  static ShaderValues values;
  return values;
}

}  // namespace Corvendale::Engine
