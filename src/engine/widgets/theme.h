#pragma once

#include "engine/style/colors.h"

// The look of every panel, with the colours of style/colors.h. Lengths are in metres, for a panel at kReadingDistance;
// one that stands further off is scaled up as a whole.

namespace Corvendale::Engine::Theme {

inline constexpr float kReadingDistance = 0.7F;

// Font sizes. A caption's capitals are just over 0.7 degrees high.
inline constexpr float kCaptionSize = 0.012F;
inline constexpr float kBodySize = 0.014F;
inline constexpr float kHeadingSize = 0.016F;
inline constexpr float kTitleSize = 0.021F;
inline constexpr float kIconSize = 0.021F;

inline constexpr float kControlHeight = 0.038F;
inline constexpr float kControlPadding = 0.013F;
inline constexpr float kControlRadius = 0.007F;
inline constexpr float kPanelPadding = 0.016F;
inline constexpr float kPanelRadius = 0.014F;
inline constexpr float kSpacing = 0.008F;
inline constexpr float kTightSpacing = 0.004F;
inline constexpr float kHairline = 0.0009F;

inline constexpr float kTransitionSeconds = 0.08F;

}  // namespace Corvendale::Engine::Theme
