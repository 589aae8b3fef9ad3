#pragma once

#include "engine/math/color.h"

// The look of every panel. Lengths are in metres, for a panel at kReadingDistance; one that stands further off is
// scaled up as a whole.

namespace Corvendale::Engine::Theme {

inline constexpr float kReadingDistance = 0.7F;

inline constexpr Color kText = kWhite;
inline constexpr Color kMutedText = Color::Hex(0xB4C2D0);
inline constexpr Color kDisabledText = Color::Hex(0x6F7C8A);
inline constexpr Color kTextOnAccent = Color::Hex(0x04141F);

inline constexpr Color kAccent = Color::Hex(0x3CC8F5);
inline constexpr Color kGood = Color::Hex(0x4ADE80);
inline constexpr Color kCaution = Color::Hex(0xFFB020);
inline constexpr Color kWarning = Color::Hex(0xFF5147);

inline constexpr Color kPanel = Color::Hex(0x0A1018, 0.9F);
inline constexpr Color kCard = Color::Hex(0x9FC4E8, 0.07F);
inline constexpr Color kOutline = Color::Hex(0x9FC4E8, 0.22F);
inline constexpr Color kWell = Color::Hex(0x02060A, 0.75F);
inline constexpr Color kControl = Color::Hex(0x223040);
inline constexpr Color kControlHovered = Color::Hex(0x33485F);
inline constexpr Color kControlPressed = Color::Hex(0x1B6C8C);
inline constexpr Color kControlDisabled = Color::Hex(0x223040, 0.35F);
inline constexpr Color kTrack = Color::Hex(0x45586C);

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
