// The ramps (204): gray, red, green and blue, each a quarter of the rows, every level from 0 at
// the left to nearly full at the right. Columns of one level are painted as one box.
#include <algorithm>
#include <array>

#include "render/canvas.h"

namespace render {

using namespace platform;

namespace {

struct Ramp {
    bool r, g, b;  // the channels that carry the level
};

constexpr std::array<Ramp, 4> kRamps{{
    {true, true, true},
    {true, false, false},
    {false, true, false},
    {false, false, true},
}};

std::uint32_t ColumnLevel(std::uint32_t x, std::uint32_t W, std::uint32_t N) {
    return std::uint32_t(std::uint64_t(x) * N / W);
}

}  // namespace

void DrawRamps(const Canvas& c) {
    for (std::uint32_t k = 0; k < kRamps.size(); ++k) {
        const auto top = std::int16_t(k * c.H / 4), bottom = std::int16_t((k + 1) * c.H / 4);
        if (top == bottom) continue;
        const Ramp& ramp = kRamps[k];
        for (std::uint32_t x = 0; x < c.W;) {
            const std::uint32_t level = ColumnLevel(x, c.W, c.N);
            // The first column of the next level: the least x with x * N >= (level + 1) * W.
            const auto next = (std::uint64_t(level) + 1) * c.W;
            const auto end =
                std::uint32_t(std::min<std::uint64_t>((next + c.N - 1) / c.N, std::uint64_t(c.W)));
            SolidBox(c, std::int16_t(x), top, std::int16_t(end), bottom,
                     LevelColor(c.N, ramp.r ? level : 0, ramp.g ? level : 0, ramp.b ? level : 0));
            x = end;
        }
    }
}

}  // namespace render
