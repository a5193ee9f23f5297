// The line rasters (117 "Horiz", 118 "Vert", 120 "Both"): white lines on the odd rows, columns or
// both over a black screen; and the white bands (119): three white bands over a dark-gray grid.
#include "render/canvas.h"

namespace render {

using namespace platform;

void DrawLineRaster(const Canvas& c) {
    const bool rows = c.id == 117 || c.id == 120;
    const bool columns = c.id == 118 || c.id == 120;

    SelectObject(c.hdc, c.t.BBLK);
    SelectObject(c.hdc, c.t.PBLK);
    Rectangle(c.hdc, 0, 0, std::int16_t(c.W), std::int16_t(c.H));
    SelectObject(c.hdc, c.t.PWHT);
    SelectObject(c.hdc, c.t.BNUL);

    if (rows) {
        for (std::uint16_t i = 0; i < c.H; ++i) {
            if (i % 2 == 0) continue;
            MoveTo(c.hdc, 0, std::int16_t(i));
            LineTo(c.hdc, std::int16_t(c.W), std::int16_t(i));
        }
    }
    if (columns) {
        for (std::uint16_t i = 0; i < c.W; ++i) {
            if (i % 2 == 0) continue;
            MoveTo(c.hdc, std::int16_t(i), 0);
            LineTo(c.hdc, std::int16_t(i), std::int16_t(c.H));
        }
    }
}

void DrawWhiteBands(const Canvas& c) {
    SelectObject(c.hdc, c.t.BBLK);
    SelectObject(c.hdc, c.t.PDKG);
    Rectangle(c.hdc, 0, 0, std::int16_t(c.W - 2), std::int16_t(c.H - 2));
    SelectObject(c.hdc, c.t.BNUL);
    DrawGridLines(c, GridCellRule(c.W, c.H));

    SelectObject(c.hdc, c.t.BWHT);
    SelectObject(c.hdc, c.t.PWHT);
    const auto dh = std::uint16_t(c.H / 6);
    // Four fifths of W, truncated, as W x 0.8 in floating point gives it. The product 4 W needs
    // more than 16 bits for W above 16383.
    const auto dw = std::uint16_t(std::uint32_t(4) * c.W / 5);
    const auto woff = std::uint16_t((c.W - dw) / 2);
    const auto hoff = std::uint16_t(dh / 2);
    const auto left = std::int16_t(woff);
    const auto right = std::int16_t(woff + dw);
    for (std::uint16_t band = 0; band < 3; ++band) {
        const auto top = std::uint16_t(hoff + 2 * band * dh);
        Rectangle(c.hdc, left, std::int16_t(top), right, std::int16_t(top + dh));
    }
}

}  // namespace render
