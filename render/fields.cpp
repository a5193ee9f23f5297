// Solid fields (104, 110 to 116) and the two fine checkerboards (105, 109): one rectangle with one
// brush and the null pen, x = 0 to W - 3 and y = 0 to H - 3. And the full fields of cyan, magenta
// and yellow (206 to 208), which cover the whole screen.
#include <array>

#include "platform/gdi_objects.h"
#include "render/canvas.h"

namespace render {

using namespace platform;

namespace {

enum class Fill { White, Black, Made };

struct SolidField {
    std::uint16_t id;
    Fill fill;
    COLORREF colour;  // for a brush the branch makes
};

constexpr std::array<SolidField, 8> kSolidFields{{
    {104, Fill::White, 0xFFFFFF},
    {110, Fill::Black, 0x000000},
    {111, Fill::Made, 0x404040},
    {112, Fill::Made, 0x808080},
    {113, Fill::Made, 0xC0C0C0},
    {114, Fill::Made, 0x0000FF},
    {115, Fill::Made, 0x00FF00},
    {116, Fill::Made, 0xFF0000},
}};

struct Checker {
    std::uint16_t id;
    const char* bitmap;
};

struct FullField {
    std::uint16_t id;
    bool r, g, b;  // the channels at full level
};

constexpr std::array<FullField, 3> kFullFields{{
    {206, false, true, true},  // cyan
    {207, true, false, true},  // magenta
    {208, true, true, false},  // yellow
}};

constexpr std::array<Checker, 2> kCheckers{{
    {105, "DIBP_GRAY1"},
    {109, "DIBP_GRAY2"},
}};

void FillField(const Canvas& c) {
    Rectangle(c.hdc, 0, 0, std::int16_t(c.W - 1), std::int16_t(c.H - 1));
}

}  // namespace

void DrawSolidField(const Canvas& c) {
    for (const SolidField& f : kSolidFields) {
        if (f.id != c.id) continue;
        Brush made;  // deleted on leaving, after BBLK has taken its place
        HBRUSH fill = c.t.BBLK;
        if (f.fill == Fill::White) fill = c.t.BWHT;
        if (f.fill == Fill::Made) {
            made = Brush{CreateSolidBrush(f.colour)};
            fill = made.get();
        }
        SelectObject(c.hdc, fill);
        SelectObject(c.hdc, c.t.PNUL);
        FillField(c);
        if (f.fill != Fill::Black) SelectObject(c.hdc, c.t.BBLK);
    }
}

void DrawChecker(const Canvas& c) {
    for (const Checker& k : kCheckers) {
        if (k.id != c.id) continue;
        const PatternBrush brush(c, k.bitmap);
        FillField(c);
    }
}

void DrawFullField(const Canvas& c) {
    const std::uint32_t full = c.N - 1;
    for (const FullField& f : kFullFields)
        if (f.id == c.id)
            SolidBox(c, 0, 0, std::int16_t(c.W), std::int16_t(c.H),
                     LevelColor(c.N, f.r ? full : 0, f.g ? full : 0, f.b ? full : 0));
}

}  // namespace render
