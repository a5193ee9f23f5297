// Levels of N steps a channel, and the one place where a level becomes the colour that shows it.
// A pattern that works in levels takes N from its canvas and never writes a code itself.
#pragma once

#include <cstdint>

#include "platform/gdi.h"

namespace render {

// The levels a channel has on an 8-bit and on a 10-bit surface.
constexpr std::uint32_t kLevels8 = 256;
constexpr std::uint32_t kLevels10 = 1024;

// The levels of a surface with this many bits a channel (8 or 10).
constexpr std::uint32_t LevelsOf(int channelBits) {
    return channelBits == 10 ? kLevels10 : kLevels8;
}

// The colour that shows levels r, g and b (each below N) as exactly those codes: an 8-bit colour
// value on an 8-bit surface, one with 10-bit codes on a 10-bit surface.
constexpr platform::COLORREF LevelColor(std::uint32_t N, std::uint32_t r, std::uint32_t g,
                                        std::uint32_t b) {
    if (N == kLevels10)
        return platform::RGB10(std::uint16_t(r), std::uint16_t(g), std::uint16_t(b));
    return platform::RGB(std::uint8_t(r), std::uint8_t(g), std::uint8_t(b));
}

constexpr platform::COLORREF GrayLevel(std::uint32_t N, std::uint32_t level) {
    return LevelColor(N, level, level, level);
}

}  // namespace render
