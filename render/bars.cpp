// The colour bars (201): eight full-height bars, white to black, at full level.
#include <array>

#include "render/canvas.h"

namespace render {

using namespace platform;

namespace {

struct Bar {
    bool r, g, b;  // the channels at full level
};

constexpr std::array<Bar, 8> kBars{{
    {true, true, true},     // white
    {true, true, false},    // yellow
    {false, true, true},    // cyan
    {false, true, false},   // green
    {true, false, true},    // magenta
    {true, false, false},   // red
    {false, false, true},   // blue
    {false, false, false},  // black
}};

}  // namespace

void DrawColourBars(const Canvas& c) {
    const std::uint32_t full = c.N - 1;
    for (std::uint32_t i = 0; i < kBars.size(); ++i) {
        const auto left = std::int16_t(i * c.W / 8), right = std::int16_t((i + 1) * c.W / 8);
        if (left == right) continue;  // narrower than eight columns: some bars have none
        const Bar& bar = kBars[i];
        SolidBox(c, left, 0, right, std::int16_t(c.H),
                 LevelColor(c.N, bar.r ? full : 0, bar.g ? full : 0, bar.b ? full : 0));
    }
}

}  // namespace render
