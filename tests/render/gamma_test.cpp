// The gamma pattern: half-level squares with full-colour checkers, on a black field.
#include <gtest/gtest.h>

#include <array>

#include "branch_calls.h"
#include "support/screen.h"

using namespace platform;
using kxtest::PixelsMatch;
using kxtest::Wiped;

namespace {

// Compares pattern 102 with layouts written out as plain numbers, one GammaLayout for each screen
// size. Expected looks a pixel up in the layout's spans, from the innermost shape outwards, and
// falls back to Wiped outside them. Two more tests stay at 640 x 480: one probes single pixels for
// the phase of the checkers, the other compares the whole script of drawing calls, including the
// numbering and release of the objects made for each square.
struct Span {
    int lo, hi;  // inclusive
    // Both ends count, so {40, 118} holds 79 columns: 118 is inside and 119 is not.
    bool has(int v) const { return lo <= v && v <= hi; }
};

// One screen: where the field, the squares and the checkers lie, as worked out by hand.
struct GammaLayout {
    int W, H;
    Span fieldX, fieldY;
    Span squareY;
    // Index k means the same square here, in checkerX, in kHalf and in CheckerAt; reordering one
    // of them means reordering all.
    std::array<Span, 4> squareX;
    Span checkerY;
    std::array<Span, 4> checkerX;
};

// Gray, red, green and blue at half level; the red byte is the lowest in a COLORREF, so 0x000080
// is red.
constexpr std::array<COLORREF, 4> kHalf = {0x808080, 0x000080, 0x008000, 0x800000};

// Inside a checker the gray square shows white where x + y is odd, the colour squares their full
// colour where x + y is even; the rest is black.
COLORREF CheckerAt(int k, int x, int y) {
    constexpr std::array<COLORREF, 4> kFull = {0xFFFFFF, 0x0000FF, 0x00FF00, 0xFF0000};
    const bool odd = (x + y) % 2 == 1;
    // At (41, 200) the sum 241 is odd, so the gray square's checker is white there; at (200, 200)
    // the sum is even, so the red square's checker is full red.
    return (k == 0 ? odd : !odd) ? kFull[k] : 0x000000;
}

COLORREF Expected(const GammaLayout& g, int x, int y) {
    for (int k = 0; k < 4; ++k) {
        // The checker lies inside its square and has to be asked first, or the square's half level
        // would hide it.
        if (g.checkerX[k].has(x) && g.checkerY.has(y)) return CheckerAt(k, x, y);
        if (g.squareX[k].has(x) && g.squareY.has(y)) return kHalf[k];
    }
    // Squares are tested before the field because they overlap it and may reach past it: at 640
    // wide the last square runs to column 639, the field only to 637.
    if (g.fieldX.has(x) && g.fieldY.has(y)) return 0x000000;
    return Wiped(x, y, g.W, g.H);
}

class GammaPixels : public ::testing::TestWithParam<GammaLayout> {};

TEST_P(GammaPixels, SquaresAndCheckersWhereWorkedOut) {
    const GammaLayout g = GetParam();
    const auto shot = kxtest::PaintPattern(102, g.W, g.H);
    EXPECT_TRUE(PixelsMatch(shot, "gamma-" + std::to_string(g.W) + "x" + std::to_string(g.H),
                            [&](int x, int y) { return Expected(g, x, y); }));
}

// In these layouts a square's side is the smaller of W / 4 and H, and the row of squares is
// centred vertically. A checker starts a quarter of the side in and spans one pixel less than half
// of it: side 160 gives an inset of 40 and 79 columns, 40 to 118.
INSTANTIATE_TEST_SUITE_P(
    Screens, GammaPixels,
    ::testing::Values(
        GammaLayout{640,
                    480,
                    {0, 637},
                    {0, 477},
                    {160, 319},
                    {{{0, 159}, {160, 319}, {320, 479}, {480, 639}}},
                    {200, 278},
                    {{{40, 118}, {200, 278}, {360, 438}, {520, 598}}}},
        GammaLayout{1024,
                    768,
                    {0, 1021},
                    {0, 765},
                    {256, 511},
                    {{{0, 255}, {256, 511}, {512, 767}, {768, 1023}}},
                    {320, 446},
                    {{{64, 190}, {320, 446}, {576, 702}, {832, 958}}}},
        // Not a multiple of 4: column 640 stays black from top to bottom.
        GammaLayout{643,
                    481,
                    {0, 640},
                    {0, 478},
                    {160, 319},
                    {{{0, 159}, {160, 319}, {320, 479}, {480, 639}}},
                    {200, 278},
                    {{{40, 118}, {200, 278}, {360, 438}, {520, 598}}}},
        // More than four times as wide as high: squares of the full height, from the left.
        GammaLayout{2000,
                    100,
                    {0, 1997},
                    {0, 97},
                    {0, 99},
                    {{{0, 99}, {100, 199}, {200, 299}, {300, 399}}},
                    {25, 73},
                    {{{25, 73}, {125, 173}, {225, 273}, {325, 373}}}}),
    [](const auto& info) {
        // Only the size goes into the name, so two layouts for one size would collide.
        return std::to_string(info.param.W) + "x" + std::to_string(info.param.H);
    });

TEST(Gamma, CheckerPhasesAt640x480) {
    const auto shot = kxtest::PaintPattern(102, 640, 480);
    struct Probe {
        int x, y;
        COLORREF want;
    };
    // Neighbouring probes pin the phase: 40 and 41 differ in colour on the same row, and column 39
    // is the last one of the plain gray square before its checker starts.
    for (const Probe p :
         {Probe{40, 200, 0x000000}, Probe{41, 200, 0xFFFFFF}, Probe{200, 200, 0x0000FF},
          Probe{201, 200, 0x000000}, Probe{360, 200, 0x00FF00}, Probe{520, 201, 0x000000},
          Probe{521, 201, 0xFF0000}, Probe{39, 200, 0x808080}})
        EXPECT_EQ(shot.at(p.x, p.y), p.want) << "(" << p.x << ", " << p.y << ")";
}

TEST(Gamma, CallsAt640x480) {
    const auto shot = kxtest::PaintPattern(102, 640, 480);
    struct Square {
        const char* colour;
        const char* square;
        const char* checker;
    };
    // The larger y comes first in these rectangles; GDI accepts the corners in either order. The
    // square is drawn with a pen of its own colour and covers columns 0 to 159, while the checker
    // has the null pen and so ends at 118, not 119.
    const Square squares[] = {
        {"0x808080", "Rectangle(0, 320, 160, 160)", "Rectangle(40, 280, 120, 200)"},
        {"0x000080", "Rectangle(160, 320, 320, 160)", "Rectangle(200, 280, 280, 200)"},
        {"0x008000", "Rectangle(320, 320, 480, 160)", "Rectangle(360, 280, 440, 200)"},
        {"0x800000", "Rectangle(480, 320, 640, 160)", "Rectangle(520, 280, 600, 200)"},
    };
    std::vector<std::string> want = {"SelectObject(BBLK)", "SelectObject(PNUL)",
                                     "Rectangle(0, 0, 639, 479)"};
    int n = 0;
    for (const Square& s : squares) {
        const auto tp = "#" + std::to_string(n + 1), tb = "#" + std::to_string(n + 2);
        const auto bmp = "#" + std::to_string(n + 3), hb = "#" + std::to_string(n + 4);
        // Each square creates four objects, so the first uses #1 to #4 and the second starts at
        // #5.
        n += 4;
        // By the time of the deletes nothing created here is still selected: PNUL has replaced the
        // pen, the pattern brush has replaced the solid one, and BBLK has replaced the pattern
        // brush.
        const std::vector<std::string> lines = {
            "CreatePen(0, 1, " + std::string(s.colour) + ") -> " + tp,
            "SelectObject(" + tp + ")",
            "CreateSolidBrush(" + std::string(s.colour) + ") -> " + tb,
            "SelectObject(" + tb + ")",
            s.square,
            "LoadBitmap() -> " + bmp,
            "CreateBrushIndirect(3, " + bmp + ") -> " + hb,
            "SelectObject(" + hb + ")",
            "SelectObject(PNUL)",
            s.checker,
            "SelectObject(BBLK)",
            "DeleteObject(" + bmp + ")",
            "DeleteObject(" + hb + ")",
            "DeleteObject(" + tp + ")",
            "DeleteObject(" + tb + ")",
        };
        want.insert(want.end(), lines.begin(), lines.end());
    }
    EXPECT_EQ(kxtest::BranchScript(shot), want);
    // The bitmap is loaded afresh for each square rather than shared among the four.
    EXPECT_EQ(shot.Named("LoadBitmap").size(), 4u);
}

}  // namespace
