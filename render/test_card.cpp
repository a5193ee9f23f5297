// The test card (107): dark-gray field, black disc, white grid and seven calibration bands.
//
// [SECTION] Arithmetic
// [SECTION] Plain bands: marker boxes and colour bar
// [SECTION] Patterned bands: checker row, line wedge, gray ramp, swatch row
// [SECTION] The card
#include <array>
#include <cstdint>

#include "platform/gdi_objects.h"
#include "render/band_geometry.h"
#include "render/canvas.h"

namespace render {

using namespace platform;

namespace {

// [SECTION] Arithmetic ---------------------------------------------------------------------------

// Coordinates are 16-bit: sums and products are reduced to their low 16 bits, as a signed value.
constexpr std::int16_t Coord(int v) {
    return static_cast<std::int16_t>(v);
}
// Counts, loop tests and the arithmetic on sizes are unsigned 16-bit, a WORD's.
constexpr std::uint16_t Word(int v) {
    return static_cast<std::uint16_t>(v);
}

// Squares of side h that fit in the band.
constexpr std::uint16_t Squares(const Band& b) {
    return Word(b.w / b.h);
}

// [SECTION] Plain bands: marker boxes and colour bar ---------------------------------------------

void UpperMarkerBox(const Canvas& c, const Band& b) {
    SelectObject(c.hdc, c.t.BWHT);
    SelectObject(c.hdc, c.t.PWHT);
    Rectangle(c.hdc, Coord(b.x0), b.y0, Coord(b.x0 + b.w), Coord(b.y0 + b.h));
    SelectObject(c.hdc, c.t.PBLK);
    const auto X = Coord(MarkerColumn(b));
    MoveTo(c.hdc, X, b.y0);
    LineTo(c.hdc, X, Coord(b.y0 + b.h));
}

void LowerMarkerBox(const Canvas& c, const Band& b) {
    SelectObject(c.hdc, c.t.BBLK);
    SelectObject(c.hdc, c.t.PBLK);
    Rectangle(c.hdc, Coord(b.x0), b.y0, Coord(b.x0 + b.w), Coord(b.y0 - b.h));
    SelectObject(c.hdc, c.t.PWHT);
    // The line starts on row y0 and so reaches one row below the box.
    const auto X = Coord(MarkerColumn(b));
    MoveTo(c.hdc, X, b.y0);
    LineTo(c.hdc, X, Coord(b.y0 - b.h));
}

void ColourBar(const Canvas& c, const Band& b) {
    // The red middle runs from two fifths to three fifths of the width.
    const std::uint16_t redFrom = Word(Word(2 * b.w) / 5), redTo = Word(Word(3 * b.w) / 5);
    const auto bottom = Coord(b.y0 - b.h);
    SelectObject(c.hdc, c.t.BYEL);
    SelectObject(c.hdc, c.t.PYEL);
    Rectangle(c.hdc, Coord(b.x0), b.y0, Coord(b.x0 + redFrom), bottom);
    Rectangle(c.hdc, Coord(b.x0 + redTo), b.y0, Coord(b.x0 + b.w), bottom);
    SelectObject(c.hdc, c.t.BRED);
    SelectObject(c.hdc, c.t.PRED);
    Rectangle(c.hdc, Coord(b.x0 + redFrom), b.y0, Coord(b.x0 + redTo), bottom);
}

// [SECTION] Patterned bands: checker row, line wedge, gray ramp, swatch row ----------------------

void CheckerRow(const Canvas& c, const Band& b) {
    SelectObject(c.hdc, c.t.BBLK);
    SelectObject(c.hdc, c.t.PBLK);
    Rectangle(c.hdc, Coord(b.x0), b.y0, Coord(b.x0 + b.w), Coord(b.y0 + b.h));
    SelectObject(c.hdc, c.t.PLTG);
    SelectObject(c.hdc, c.t.BLTG);
    for (std::uint16_t i = 0; i < Squares(b); ++i) {
        if (i % 2 != 0) continue;
        Rectangle(c.hdc, Coord(b.x0 + b.h * i), b.y0, Coord(b.x0 + b.h * (i + 1)),
                  Coord(b.y0 + b.h));
    }
}

void LineWedge(const Canvas& c, const Band& b) {
    SelectObject(c.hdc, c.t.BBLK);
    SelectObject(c.hdc, c.t.PBLK);
    Rectangle(c.hdc, Coord(b.x0), b.y0, Coord(b.x0 + b.w), Coord(b.y0 + b.h));
    SelectObject(c.hdc, c.t.PWHT);
    SelectObject(c.hdc, c.t.BNUL);
    const std::uint16_t n = Squares(b);
    const std::uint16_t cells = Word(n - 1);
    const auto x1 = Coord(Word(b.w - cells * b.h) >> 1);
    for (std::uint16_t i = 0; i < cells; ++i) {
        const bool horizontal = i < n / 2;
        // Lines come in groups of k: k black, k white, and so on; k is at least 1.
        const std::uint16_t k = horizontal ? Word(i + 1) : Word(n - 1 - i);
        const auto left = Coord(b.x0 + x1 + b.h * i);
        bool white = true;
        for (std::uint16_t j = 0; j < b.h; ++j) {
            if (j % k == 0) white = !white;
            if (!white) continue;
            if (horizontal) {
                MoveTo(c.hdc, left, Coord(b.y0 + j));
                LineTo(c.hdc, Coord(left + b.h), Coord(b.y0 + j));
            } else {
                MoveTo(c.hdc, Coord(left + j), b.y0);
                LineTo(c.hdc, Coord(left + j), Coord(b.y0 + b.h));
            }
        }
    }
    SelectObject(c.hdc, c.t.PWHT);
    SelectObject(c.hdc, c.t.BWHT);
    Rectangle(c.hdc, Coord(b.x0 + x1 + cells * b.h), b.y0, Coord(b.x0 + b.w), Coord(b.y0 + b.h));
    Rectangle(c.hdc, Coord(b.x0), b.y0, Coord(b.x0 + x1), Coord(b.y0 + b.h));
}

void GrayRamp(const Canvas& c, const Band& b) {
    for (std::uint16_t i = 0; i < b.w; ++i) {
        // trunc(i * 255 / w) in extended precision: the quotient never lies close enough below
        // an integer to round up to it, so it is the integer quotient.
        const auto v = static_cast<std::uint8_t>(std::uint32_t{i} * 255 / b.w);
        const Pen tp{CreatePen(PS_SOLID, 1, RGB(v, v, v))};
        SelectObject(c.hdc, tp.get());
        MoveTo(c.hdc, Coord(b.x0 + i), b.y0);
        LineTo(c.hdc, Coord(b.x0 + i), Coord(b.y0 - b.h));
        SelectObject(c.hdc, c.t.PBLK);  // then tp is deleted
    }
}

struct Swatch {
    bool solid;           // a square of `colour` drawn with its own pen and brush
    COLORREF colour;      // 0xBBGGRR
    const char* pattern;  // a pattern brush over the inner or the whole square, or null
    bool patternFillsSquare;
};

constexpr std::array<Swatch, 10> kSwatches{{
    {true, 0xFFFFFF, nullptr, false},
    {true, 0x0000FF, nullptr, false},
    {true, 0x00FF00, nullptr, false},
    {true, 0xFF0000, nullptr, false},
    {true, 0x808080, "DIBP_GRAY1", false},
    {true, 0x000080, "DIBP_RED", false},
    {true, 0x008000, "DIBP_GREEN", false},
    {true, 0x800000, "DIBP_BLUE", false},
    {false, 0, "DIBP_GRAY1", true},
    {false, 0, "DIBP_GRAY2", true},
}};

void SwatchRow(const Canvas& c, const Band& b) {
    SelectObject(c.hdc, c.t.BBLK);
    SelectObject(c.hdc, c.t.PBLK);
    Rectangle(c.hdc, Coord(b.x0), b.y0, Coord(b.x0 + b.w), Coord(b.y0 - b.h));
    const std::uint16_t q = b.h >> 2;
    // Positions past the table show only the black strip.
    for (std::uint16_t i = 0; i < Squares(b); ++i) {
        const auto x1 = Coord(b.x0 + b.h * i);
        const std::int16_t y1 = b.y0;
        const bool listed = i < kSwatches.size();
        // Deleted after the position's last selections, the pen before the brush: declared the
        // other way round.
        Brush tb;
        Pen tp;
        if (listed) {
            const Swatch& s = kSwatches[i];
            if (s.solid) {
                tp = Pen{CreatePen(PS_SOLID, 1, s.colour)};
                tb = Brush{CreateSolidBrush(s.colour)};
                SelectObject(c.hdc, tp.get());
                SelectObject(c.hdc, tb.get());
                Rectangle(c.hdc, x1, y1, Coord(x1 + b.h), Coord(y1 - b.h));
            }
            if (s.pattern) {
                const PatternBrush hb(c, s.pattern);
                if (s.patternFillsSquare)
                    Rectangle(c.hdc, x1, y1, Coord(x1 + b.h), Coord(y1 - b.h));
                else
                    Rectangle(c.hdc, Coord(x1 + q), Coord(y1 - q), Coord(x1 + b.h - q),
                              Coord(y1 - b.h + q));
            }
        }
        SelectObject(c.hdc, c.t.PBLK);
        SelectObject(c.hdc, c.t.BBLK);
    }
}

}  // namespace

// [SECTION] The card ------------------------------------------------------------------------------

void DrawTestCard(const Canvas& c) {
    const std::uint16_t halfW = c.W >> 1, halfH = c.H >> 1;

    SelectObject(c.hdc, c.t.BDKG);
    SelectObject(c.hdc, c.t.PWHT);
    Rectangle(c.hdc, 0, 0, Coord(Word(c.W - 2)), Coord(Word(c.H - 2)));

    SelectObject(c.hdc, c.t.BBLK);
    SelectObject(c.hdc, c.t.PWHT);
    const std::uint16_t R = DiscRadius(c.H);
    Ellipse(c.hdc, Coord(Word(halfW - R)), Coord(Word(halfH - R)), Coord(Word(halfW + R)),
            Coord(Word(halfH + R)));

    SelectObject(c.hdc, c.t.BNUL);
    SelectObject(c.hdc, c.t.PWHT);
    DrawGridLines(c, GridCellRule(c.W, c.H));

    // Below 20 pixels across the band height is 0 and the patterned bands would divide by it:
    // such a screen shows the field, the disc and the grid only.
    if (BandGeometry(BandName::UpperMarkerBox, c.W, c.H).h == 0) return;

    const auto band = [&c](BandName name) { return BandGeometry(name, c.W, c.H); };
    UpperMarkerBox(c, band(BandName::UpperMarkerBox));
    CheckerRow(c, band(BandName::CheckerRow));
    LineWedge(c, band(BandName::LineWedge));
    GrayRamp(c, band(BandName::GrayRamp));
    SwatchRow(c, band(BandName::SwatchRow));
    LowerMarkerBox(c, band(BandName::LowerMarkerBox));
    ColourBar(c, band(BandName::ColourBar));
}

}  // namespace render
