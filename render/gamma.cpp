// The gamma pattern (102): four half-level squares, gray, red, green and blue, on a black field,
// each with a checker of its full colour and black in the middle.
#include <array>

#include "platform/gdi_objects.h"
#include "render/canvas.h"

namespace render {

using namespace platform;

namespace {

struct Square {
    COLORREF colour;
    const char* bitmap;
};

constexpr std::array<Square, 4> kSquares{{
    {0x808080, "DIBP_GRAY1"},
    {0x000080, "DIBP_RED"},
    {0x008000, "DIBP_GREEN"},
    {0x800000, "DIBP_BLUE"},
}};

}  // namespace

void DrawGamma(const Canvas& c) {
    SelectObject(c.hdc, c.t.BBLK);
    SelectObject(c.hdc, c.t.PNUL);
    Rectangle(c.hdc, 0, 0, std::int16_t(c.W - 1), std::int16_t(c.H - 1));

    // On a screen more than four times as wide as high, H - h would go negative and y1 would wrap
    // far below the screen. There the squares shrink to the full height instead, still side by
    // side from the left, and the columns to their right stay black.
    std::int16_t h = std::int16_t(c.W / 4);
    if (h > std::int16_t(c.H)) h = std::int16_t(c.H);
    const auto y1 = std::int16_t(h + std::uint16_t(c.H - h) / 2);
    const auto q = std::int16_t(h / 4);

    for (std::size_t k = 0; k < kSquares.size(); ++k) {
        const Square& s = kSquares[k];
        const auto x1 = std::int16_t(std::int16_t(k) * h);

        // The brush is made after the pen but deleted after it too, so it is declared first.
        Brush tb;
        const Pen tp{CreatePen(PS_SOLID, 1, s.colour)};
        SelectObject(c.hdc, tp.get());
        tb = Brush{CreateSolidBrush(s.colour)};
        SelectObject(c.hdc, tb.get());
        // Bottom edge before top edge: the corners are ordered by the drawing layer.
        Rectangle(c.hdc, x1, y1, std::int16_t(x1 + h), std::int16_t(y1 - h));

        const PatternBrush checker(c, s.bitmap);
        Rectangle(c.hdc, std::int16_t(x1 + q), std::int16_t(y1 - q), std::int16_t(x1 + h - q),
                  std::int16_t(y1 - h + q));
        // Here BBLK takes the checker's place; then its bitmap, the checker, tp and tb go.
    }
}

}  // namespace render
