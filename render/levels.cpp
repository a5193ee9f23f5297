// Patterns of a few gray levels: the black level and white level strips (202, 203), sixteen
// steps just above black or just below white across the middle third, and the gray steps (205),
// eleven full-height steps from black to white.
#include "render/canvas.h"

namespace render {

using namespace platform;

void DrawLevelStrips(const Canvas& c) {
    const bool black = c.id == 202;
    // The steps of an 8-bit code, in levels of N: 1 at 8 bits, 4 at 10.
    const std::uint32_t step = c.N / kLevels8;
    SelectObject(c.hdc, black ? c.t.BBLK : c.t.BWHT);
    SelectObject(c.hdc, black ? c.t.PBLK : c.t.PWHT);
    Rectangle(c.hdc, 0, 0, std::int16_t(c.W), std::int16_t(c.H));
    const auto top = std::int16_t(c.H / 3), bottom = std::int16_t(2 * std::uint32_t(c.H) / 3);
    for (std::uint32_t i = 0; i < 16; ++i) {
        const auto left = std::int16_t(i * c.W / 16), right = std::int16_t((i + 1) * c.W / 16);
        if (left == right || top == bottom) continue;
        const std::uint32_t level = black ? step * (i + 1) : c.N - 2 - step * i;
        SolidBox(c, left, top, right, bottom, GrayLevel(c.N, level));
    }
}

void DrawGraySteps(const Canvas& c) {
    for (std::uint32_t i = 0; i < 11; ++i) {
        const auto left = std::int16_t(i * c.W / 11), right = std::int16_t((i + 1) * c.W / 11);
        if (left == right) continue;
        SolidBox(c, left, 0, right, std::int16_t(c.H), GrayLevel(c.N, (i * (c.N - 1) + 5) / 10));
    }
}

}  // namespace render
