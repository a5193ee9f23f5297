// The grid cell rule, the grid lines and the Grid pattern (101).
#include "render/canvas.h"

namespace render {

using namespace platform;

std::uint16_t MCD(std::uint16_t a, std::uint16_t b, int* subtractions) {
    int steps = 0;
    if (subtractions) *subtractions = 0;
    // Subtraction never ends when one side is 0; the divisor of n and 0 is n.
    if (a == 0 || b == 0) return std::uint16_t(a | b);
    while (a != b) {
        ++steps;
        if (std::int16_t(a) > std::int16_t(b))
            a = std::uint16_t(a - b);
        else
            b = std::uint16_t(b - a);
    }
    if (subtractions) *subtractions = steps;
    return a;
}

GridCells GridCellRule(std::uint16_t W, std::uint16_t H) {
    GridCells g{};
    // Outside 1 to 32767 the signed subtraction of MCD may never settle: no grid.
    if (W == 0 || H == 0 || W > 32767 || H > 32767) return g;
    g.L = MCD(W, H);
    while (W / g.L < 16 && g.L > 1) g.L = std::uint16_t(g.L / 2);
    // Mend: where W and H share almost no factor (1366x768 gives 2, 1023x767 gives 1) the halving
    // leaves cells too small to see, so on a screen 128 or more wide a side below 8 becomes W / 16.
    // Wherever the halving ends at 8 or more the grid is what it always was.
    if (g.L < 8 && W >= 128) g.L = std::uint16_t(W / 16);
    g.w = std::uint16_t(W / g.L);
    g.h = std::uint16_t(H / g.L);
    g.dw = std::uint16_t(W - g.w * g.L);
    g.dh = std::uint16_t(H - g.h * g.L);
    g.woff = std::uint16_t(g.dw / 2);
    g.hoff = std::uint16_t(g.dh / 2);
    return g;
}

void DrawGridLines(const Canvas& c, const GridCells& g) {
    for (std::uint16_t i = 0; i <= g.h; ++i) {
        const auto y = std::int16_t(std::uint16_t(i * g.L + g.hoff));
        MoveTo(c.hdc, 0, y);
        LineTo(c.hdc, std::int16_t(c.W), y);
    }
    for (std::uint16_t i = 0; i <= g.w; ++i) {
        const auto x = std::int16_t(std::uint16_t(i * g.L + g.woff));
        MoveTo(c.hdc, x, 0);
        LineTo(c.hdc, x, std::int16_t(c.H));
    }
}

void DrawGrid(const Canvas& c) {
    SelectObject(c.hdc, c.t.BDKG);
    SelectObject(c.hdc, c.t.PWHT);
    Rectangle(c.hdc, 0, 0, std::int16_t(c.W - 2), std::int16_t(c.H - 2));
    SelectObject(c.hdc, c.t.BNUL);
    DrawGridLines(c, GridCellRule(c.W, c.H));
}

}  // namespace render
