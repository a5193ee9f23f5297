// Levels of N steps a channel, and the one place where a level becomes the colour that shows it.
// A pattern that works in levels takes N from its canvas and never writes a code itself.
#pragma once

#include <cstdint>

#include "platform/gdi.h"

namespace render {

// The levels a channel has on an 8-bit surface.
constexpr std::uint32_t kLevels8 = 256;

// The colour that shows levels r, g and b (each below N) as exactly those codes.
constexpr platform::COLORREF LevelColor(std::uint32_t N, std::uint32_t r, std::uint32_t g,
                                        std::uint32_t b) {
    // FIXME: 8-bit surfaces only, where a level is its own code. A deeper surface needs a colour
    // value with wider codes from the drawing layer; then N picks the one or the other here.
    (void)N;
    return platform::RGB(std::uint8_t(r), std::uint8_t(g), std::uint8_t(b));
}

constexpr platform::COLORREF GrayLevel(std::uint32_t N, std::uint32_t level) {
    return LevelColor(N, level, level, level);
}

}  // namespace render
