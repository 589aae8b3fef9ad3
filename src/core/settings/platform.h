#pragma once

#include "core/records/enum.h"

namespace Corvendale {

// Wherever behaviour depends on the platform, Linux behaves as Quest, apart from its video decoders.
ORVANE_ENUM(Platform, None, HoloLens, Quest, MagicLeap, Linux);
ORVANE_ENUM(AppType, None, Ops, SimVR);

// What this build is made for.
struct PlatformTools {
  static constexpr Platform CurrentPlatform() { return Platform::Linux; }
  static constexpr AppType CurrentAppType() { return AppType::Ops; }

  // Whether what is meant for `platform` applies to this build.
  static constexpr bool BehavesAs(Platform platform) {
    return platform == CurrentPlatform() || (CurrentPlatform() == Platform::Linux && platform == Platform::Quest);
  }
};

}  // namespace Corvendale
