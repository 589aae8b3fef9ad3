#pragma once

#include "engine/math/color.h"

// The colours of every panel, pointer and mark: one cool accent, amber for caution and red for warning. The sizes that
// go with them are in widgets/theme.h.

namespace Corvendale::Engine::Theme {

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

}  // namespace Corvendale::Engine::Theme
