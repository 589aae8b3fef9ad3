#pragma once

#include <vector>

#include "core/logging/engine_log.h"

namespace Corvendale::Engine {

// The base of a settings record T of which the program must hold exactly one. Main thread only.
template <class T>
class SettingsAssetSingleton {
 public:
  SettingsAssetSingleton(const SettingsAssetSingleton&) = delete;
  SettingsAssetSingleton& operator=(const SettingsAssetSingleton&) = delete;

  // Null, with an error in the engine's log, if there is none or more than one.
  static T* Instance() {
    if (Assets().size() == 1) return static_cast<T*>(Assets().front());
    EngineLog::Error(fmt::format(
        "{0} {1} object was found within a 'Resources' folder. Make sure that exactly one {1} object exists somewhere "
        "within, or within a subfolder to, a 'Resources' folder.",
        Assets().empty() ? "No" : "More than one", T::kTypeName));
    return nullptr;
  }

 protected:
  SettingsAssetSingleton() { Assets().push_back(this); }
  ~SettingsAssetSingleton() { std::erase(Assets(), this); }

 private:
  static std::vector<SettingsAssetSingleton*>& Assets() {
    static std::vector<SettingsAssetSingleton*> assets;
    return assets;
  }
};

}  // namespace Corvendale::Engine
