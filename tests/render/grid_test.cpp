// The grid cell rule, the Grid pattern and the renderer's spine around every pattern.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "branch_calls.h"
#include "platform/desktop.h"
#include "render/canvas.h"
#include "render/render.h"
#include "support/screen.h"

using namespace platform;
using render::GridCells;

namespace {

// Checks the arithmetic of the grid first, with render::MCD and render::GridCellRule run against
// tables of worked values, and then what a paint makes of it in pixels and in recorded calls. The
// call-based tests read the recorded list by position or by pairs of MoveTo and LineTo, so they
// depend on the order in which the renderer works. The remaining tests cover what surrounds a
// pattern: creating and releasing the tools, repainting, unknown ids, screens that cannot be drawn
// on, and the lookup table of patterns.
struct GridRow {
    std::uint16_t W, H, mcd;
    GridCells cells;
};

// gtest finds this overload through the type's namespace and uses it in failure messages; without
// it the row would be printed as raw bytes.
void PrintTo(const GridRow& row, std::ostream* os) {
    *os << row.W << "x" << row.H;
}

class GridCellTable : public ::testing::TestWithParam<GridRow> {};

TEST_P(GridCellTable, MatchesTheWorkedValues) {
    const GridRow row = GetParam();
    // The divisor is checked apart from the cell side L, as the two often differ. For 600 x 450
    // the divisor is 150, and halving it twice in integers gives L = 37; 16 such cells cover 592
    // columns and leave dw = 8.
    EXPECT_EQ(render::MCD(row.W, row.H), row.mcd);
    const GridCells g = render::GridCellRule(row.W, row.H);
    EXPECT_EQ(g.L, row.cells.L);
    EXPECT_EQ(g.w, row.cells.w);
    EXPECT_EQ(g.h, row.cells.h);
    EXPECT_EQ(g.dw, row.cells.dw);
    EXPECT_EQ(g.dh, row.cells.dh);
    // An offset is half the remainder, rounded down: 1366 x 768 has dh = 3 and hoff = 1, and a
    // remainder of 1 gives an offset of 0.
    EXPECT_EQ(g.woff, row.cells.woff);
    EXPECT_EQ(g.hoff, row.cells.hoff);
}

// W, H, MCD, then L, w, h, dw, dh, woff, hoff.
INSTANTIATE_TEST_SUITE_P(CommonScreens, GridCellTable,
                         ::testing::Values(GridRow{640, 480, 160, {40, 16, 12, 0, 0, 0, 0}},
                                           GridRow{800, 600, 200, {50, 16, 12, 0, 0, 0, 0}},
                                           GridRow{1024, 768, 256, {64, 16, 12, 0, 0, 0, 0}},
                                           GridRow{1280, 1024, 256, {64, 20, 16, 0, 0, 0, 0}},
                                           GridRow{600, 450, 150, {37, 16, 12, 8, 6, 4, 3}},
                                           GridRow{1920, 1080, 120, {120, 16, 9, 0, 0, 0, 0}},
                                           GridRow{2560, 1440, 160, {160, 16, 9, 0, 0, 0, 0}},
                                           GridRow{3840, 2160, 240, {240, 16, 9, 0, 0, 0, 0}},
                                           // A divisor of exactly 8 is kept.
                                           GridRow{1024, 600, 8, {8, 128, 75, 0, 0, 0, 0}},
                                           // Narrower than 128 the halving's 1 stands.
                                           GridRow{10, 10, 10, {1, 10, 10, 0, 0, 0, 0}},
                                           GridRow{127, 95, 1, {1, 127, 95, 0, 0, 0, 0}}),
                         kxtest::SizeName());

// Where the halving ends below 8 on a screen 128 or more wide, the side is W / 16 and the
// counts, remainders and offsets follow from it.
INSTANTIATE_TEST_SUITE_P(SmallDivisors, GridCellTable,
                         ::testing::Values(GridRow{1366, 768, 2, {85, 16, 9, 6, 3, 3, 1}},
                                           GridRow{1023, 767, 1, {63, 16, 12, 15, 11, 7, 5}},
                                           GridRow{768, 1366, 2, {48, 16, 28, 0, 22, 0, 11}},
                                           GridRow{129, 97, 1, {8, 16, 12, 1, 1, 0, 0}},
                                           GridRow{128, 97, 1, {8, 16, 12, 0, 1, 0, 0}}),
                         kxtest::SizeName());

TEST(MCD, SubtractsUntilBothSidesAgree) {
    // No count can be -1, so a call that failed to write its steps would show. The equal sides
    // below must likewise replace the 3 with 0.
    int steps = -1;
    EXPECT_EQ(render::MCD(640, 480, &steps), 160);
    EXPECT_EQ(steps, 3);  // 640 - 480, 480 - 160, 320 - 160
    EXPECT_EQ(render::MCD(10, 10, &steps), 10);
    EXPECT_EQ(steps, 0);
    // Zero would never be subtracted away.
    EXPECT_EQ(render::MCD(0, 7), 7);
    // With a zero on either side the other side comes back, so the subtraction loop is never
    // entered with a zero.
    EXPECT_EQ(render::MCD(7, 0), 7);
    EXPECT_EQ(render::GridCellRule(0, 480).L, 0);
    // L = 0 stands for "no grid". It is returned for a zero width and also for 40000, which fits
    // the unsigned parameter but is beyond the 32767 of a signed 16-bit coordinate.
    EXPECT_EQ(render::GridCellRule(40000, 480).L, 0);
}

// The offsets come before the cell counts here, the reverse of the GridCells rows above, so values
// cannot be copied across in the same order.
struct GridScreen {
    int W, H, L, woff, hoff, w, h;
};

void PrintTo(const GridScreen& s, std::ostream* os) {
    *os << s.W << "x" << s.H;
}

class GridPixels : public ::testing::TestWithParam<GridScreen> {};

TEST_P(GridPixels, LinesOverTheFieldAndItsOutline) {
    const GridScreen s = GetParam();
    const auto shot = kxtest::PaintPattern(101, s.W, s.H);
    auto onLine = [&](int v, int off, int n) {
        // n cells have n + 1 lines, hence the <=. At 1366 wide, with off = 3, L = 85 and n = 16,
        // the last line is at 3 + 1360 = 1363; at 640 wide it would be column 640, just off the
        // screen.
        return v >= off && (v - off) % s.L == 0 && (v - off) / s.L <= n;
    };
    EXPECT_TRUE(
        kxtest::PixelsMatch(shot, "grid-" + std::to_string(s.W), [&](int x, int y) -> COLORREF {
            // Grid lines cross everything, the last two columns and rows too.
            if (onLine(x, s.woff, s.w) || onLine(y, s.hoff, s.h)) return 0xFFFFFF;
            // The field is drawn with a white pen and right and bottom arguments of W - 2 and H -
            // 2, which Rectangle leaves out. Its outline therefore lies on column W - 3 and row H
            // - 3, that is 637 and 477 at 640 x 480.
            if (x < s.W - 2 && y < s.H - 2)
                return (x == 0 || y == 0 || x == s.W - 3 || y == s.H - 3) ? 0xFFFFFF : 0x404040;
            return kxtest::Wiped(x, y, s.W, s.H);
        }));
    // Lines that fall just outside the screen are still drawn, so 640 x 480 has 13 + 17 = 30 of
    // them, although row 480 and column 640 show nothing.
    EXPECT_EQ(shot.Named("MoveTo").size(), std::size_t(s.h + 1 + s.w + 1));
}

// W, H, then L, woff, hoff and the numbers of whole cells across and down.
INSTANTIATE_TEST_SUITE_P(DivisorOf8OrMore, GridPixels,
                         ::testing::Values(GridScreen{640, 480, 40, 0, 0, 16, 12},
                                           GridScreen{1024, 768, 64, 0, 0, 16, 12},
                                           GridScreen{1280, 1024, 64, 0, 0, 20, 16},
                                           GridScreen{1920, 1080, 120, 0, 0, 16, 9},
                                           GridScreen{2560, 1440, 160, 0, 0, 16, 9},
                                           GridScreen{3840, 2160, 240, 0, 0, 16, 9}),
                         kxtest::SizeName());
// Here the cells do not fill the screen evenly: 1023 / 16 is 63, 16 cells cover 1008 columns, and
// of the 15 left over 7 go before the first line.
INSTANTIATE_TEST_SUITE_P(SmallDivisors, GridPixels,
                         ::testing::Values(GridScreen{1366, 768, 85, 3, 1, 16, 9},
                                           GridScreen{1023, 767, 63, 7, 5, 16, 12},
                                           GridScreen{768, 1366, 48, 0, 11, 16, 28},
                                           GridScreen{129, 97, 8, 0, 0, 16, 12}),
                         kxtest::SizeName());

// The grid lines of a paint: each MoveTo(0, y) followed by LineTo(W, y) gives a y, each
// MoveTo(x, 0) followed by LineTo(x, H) an x.
struct GridLines {
    // Both lists keep the order of drawing and are not sorted, so comparing them checks the order
    // as well.
    std::vector<int> ys, xs;
};
GridLines GridLinesOf(const kxtest::Screenshot& shot) {
    GridLines g;
    const auto& c = shot.calls;
    // Written as i + 1 < size because size - 1 would wrap round to a huge number for an empty
    // list.
    for (std::size_t i = 0; i + 1 < c.size(); ++i) {
        if (c[i].op != "MoveTo" || c[i + 1].op != "LineTo") continue;
        const auto& a = c[i].args;
        const auto& b = c[i + 1].args;
        // args[0] is the device context, so x is args[1] and y is args[2]. Only a straight line
        // across the full width or height counts; shorter or slanted lines that a pattern draws
        // for other purposes are passed over.
        if (a[1] == 0 && b[1] == shot.W && a[2] == b[2]) g.ys.push_back(a[2]);
        if (a[2] == 0 && b[2] == shot.H && a[1] == b[1]) g.xs.push_back(a[1]);
    }
    return g;
}

TEST(GridRule, TestCardAndWhiteBandsLayTheSameGridAsTheGridPattern) {
    // 1366 x 768: L = 85, horizontal lines from y = 1, vertical ones from x = 3.
    std::vector<int> ys, xs;
    // 768 is 9 * 85 + 3, so there are ten horizontal lines, the last at 1 + 765 = 766; 1366 is 16
    // * 85 + 6, which gives seventeen vertical ones, ending at 1363.
    for (int i = 0; i <= 9; ++i) ys.push_back(1 + 85 * i);
    for (int i = 0; i <= 16; ++i) xs.push_back(3 + 85 * i);
    for (std::uint16_t id : {101, 107, 119}) {
        const GridLines g = GridLinesOf(kxtest::PaintPattern(id, 1366, 768));
        EXPECT_EQ(g.ys, ys) << id;
        EXPECT_EQ(g.xs, xs) << id;
    }
}

TEST(GridPattern, CallsFollowTheOrderOfThePaint) {
    const auto shot = kxtest::PaintPattern(101, 640, 480);
    const auto& c = shot.calls;
    // Stops the test before the fixed indexes below could run past the end of a short list.
    ASSERT_GE(c.size(), 30u);
    std::vector<std::string> head;
    // The positions in this list are used again below: 2 is GetDC, 5 to 7 the brushes, 16 to 20
    // the pens and 24 the field's Rectangle. A call added or removed at the front shifts them all.
    for (std::size_t i = 0; i < 29; ++i) head.push_back(c[i].op);
    const std::vector<std::string> want = {"GetDesktopWindow",
                                           "GetWindowRect",
                                           "GetDC",
                                           "Rectangle",
                                           "ReleaseDC",
                                           "CreateSolidBrush",
                                           "CreateSolidBrush",
                                           "CreateSolidBrush",
                                           "GetStockObject",
                                           "GetStockObject",
                                           "GetStockObject",
                                           "GetStockObject",
                                           "SelectObject",
                                           "GetStockObject",
                                           "GetStockObject",
                                           "GetStockObject",
                                           "CreatePen",
                                           "CreatePen",
                                           "CreatePen",
                                           "CreatePen",
                                           "CreatePen",
                                           "SelectObject",
                                           "SelectObject",
                                           "SelectObject",
                                           "Rectangle",
                                           "SelectObject",
                                           "MoveTo",
                                           "LineTo",
                                           "MoveTo"};
    EXPECT_EQ(head, want);
    // The wipe covers the screen; the field stops two short.
    EXPECT_EQ(c[3].args, (std::vector<std::int32_t>{c[2].result, 0, 0, 640, 480}));
    EXPECT_EQ(c[24].args[3], 638);
    EXPECT_EQ(c[24].args[4], 478);
    // The created pens in their order and colours.
    const std::vector<std::int32_t> pens = {0xC0C0C0, 0x404040, 0x808080, 0x00FFFF, 0x0000FF};
    // CreatePen takes style, width and colour and no context, so the colour is args[2].
    for (std::size_t i = 0; i < 5; ++i) EXPECT_EQ(c[16 + i].args[2], pens[i]);
    // The release: old brush, old pen, then BBLK, BYEL, BRED, PLTG, PYEL, PRED, PDKG, PGRY.
    const std::size_t n = c.size();
    // The last ten calls are two selects and eight deletes. The selects come first so that the
    // created tools are out of the context before they are deleted.
    ASSERT_EQ(c[n - 10].op, "SelectObject");
    ASSERT_EQ(c[n - 9].op, "SelectObject");
    // Handles are taken from the results of the creating calls, which ties each delete to one
    // particular tool. The order is not that of creation: the yellow and red pens, 19 and 20, go
    // before the two grays, 17 and 18.
    const std::vector<std::int32_t> order = {c[5].result,  c[6].result,  c[7].result,
                                             c[16].result, c[19].result, c[20].result,
                                             c[17].result, c[18].result};
    for (std::size_t i = 0; i < 8; ++i) {
        EXPECT_EQ(c[n - 8 + i].op, "DeleteObject");
        EXPECT_EQ(c[n - 8 + i].args[0], order[i]) << i;
    }
}

// Nothing carries over from one paint to the next: each repaint, at the same size or after
// another, draws the lines of the worked grid values for its own screen.
TEST(Paint, EachRepaintLaysItsGridFromItsOwnScreen) {
    struct Screen {
        int W, H, L, w, h, woff, hoff;
    };
    constexpr Screen k600{600, 450, 37, 16, 12, 4, 3}, k640{640, 480, 40, 16, 12, 0, 0};
    // If offsets were added to those of the paint before, the second 600 x 450 would start its
    // rows at 6 instead of 3; the last one follows a screen whose offsets are 0.
    for (const Screen& s : {k600, k600, k640, k600}) {
        // {0, x, y} for MoveTo(x, y), {1, x, y} for LineTo(x, y).
        std::vector<std::vector<std::int32_t>> want;
        // Horizontal lines come first, from top to bottom, then the vertical ones from left to
        // right; both loops include the closing line.
        for (int i = 0; i <= s.h; ++i) {
            want.push_back({0, 0, i * s.L + s.hoff});
            want.push_back({1, s.W, i * s.L + s.hoff});
        }
        for (int i = 0; i <= s.w; ++i) {
            want.push_back({0, i * s.L + s.woff, 0});
            want.push_back({1, i * s.L + s.woff, s.H});
        }
        std::vector<std::vector<std::int32_t>> got;
        // The first element is the comparison's result, 0 for MoveTo and 1 for LineTo, matching
        // the tags in want.
        for (const Call& c : kxtest::PaintPattern(101, s.W, s.H).calls)
            if (c.op == "MoveTo" || c.op == "LineTo")
                got.push_back({c.op == "LineTo", c.args[1], c.args[2]});
        EXPECT_EQ(got, want) << s.W << " x " << s.H;
    }
}

TEST(Paint, UnknownIdsOnlyWipeAndStillReleaseTheirTools) {
    // 106 and 108 are gaps between known ids, and 0 and 65535 are the ends of the id's type.
    for (std::uint16_t id : {0, 100, 106, 108, 121, 65535}) {
        const auto shot = kxtest::PaintPattern(id, 50, 30);
        EXPECT_EQ(shot.Named("Rectangle").size(), 1u) << id;
        // The tools are made whatever the id is: five pens here, and three brushes besides, which
        // together make the eight deletes. The single Rectangle is the wipe's.
        EXPECT_EQ(shot.Named("CreatePen").size(), 5u);
        EXPECT_EQ(shot.Named("DeleteObject").size(), 8u);
        EXPECT_EQ(shot.liveObjects, 0);
        EXPECT_EQ(shot.liveContexts, 0);
        EXPECT_EQ(shot.misuses, 0);
        EXPECT_TRUE(shot.toolsRestored);
        // The wipe leaves a black frame around a white interior, seen here at the corner and the
        // centre.
        EXPECT_EQ(shot.at(0, 0), 0x000000u);
        EXPECT_EQ(shot.at(25, 15), 0xFFFFFFu);
    }
}

TEST(Paint, NoScreenOrNoScreenSizeDrawsNothingAndReturns) {
    {
        // No desktop at all: the desktop rectangle is empty.
        Surface elsewhere(8, 8, 0x123456);
        // No DesktopScope exists in this block, so the context is valid but there is no desktop to
        // measure.
        SurfaceDC dc(elsewhere);
        // It has to be alive before Paint runs in order to record the calls.
        CallRecorder recorder;
        render::Paint(dc.get(), 101, 0);
        EXPECT_EQ(recorder.CallsNamed("Rectangle").size(), 0u);
        EXPECT_EQ(recorder.CallsNamed("CreatePen").size(), 0u);
        EXPECT_EQ(elsewhere.PixelAt(3, 3), 0x123456u);
    }
    {
        // Wider than 16-bit coordinates reach.
        Surface wide(40000, 1, 0x123456);
        // This time there is a desktop with a size, so the width of 40000 is what keeps Paint from
        // drawing. The surface's starting colour survives at (0, 0), so not even the wipe has run.
        DesktopScope desktop(wide);
        SurfaceDC dc(wide);
        render::Paint(dc.get(), 101, 0);
        EXPECT_EQ(wide.PixelAt(0, 0), 0x123456u);
    }
}

TEST(Patterns, DistinctIdsWithNamesAndSlugs) {
    const auto patterns = render::Patterns();
    // 18 patterns up to id 200 and nine from 201 on; a new pattern changes one of these two
    // numbers.
    ASSERT_EQ(patterns.size(), 18u + 9u);
    for (std::size_t i = 0; i < patterns.size(); ++i) {
        EXPECT_FALSE(patterns[i].menuText.empty());
        EXPECT_FALSE(patterns[i].slug.empty());
        if (i) {
            // Strictly rising ids rule out duplicates and fix the order of the table at the same
            // time.
            EXPECT_LT(patterns[i - 1].id, patterns[i].id);
        }
        // Addresses are compared, not contents: FindPattern has to point into the very storage
        // that Patterns() shows, so returning a copy would fail.
        EXPECT_EQ(render::FindPattern(patterns[i].id), &patterns[i]);
    }
    EXPECT_EQ(render::FindPattern(106), nullptr);
    EXPECT_EQ(render::FindPattern(107)->menuText, "Karolux");
    EXPECT_EQ(render::FindPattern(111)->slug, "gray-0-25");
    // 200 and 210 lie just outside the second group, which runs from 201 to 209.
    EXPECT_EQ(render::FindPattern(200), nullptr);
    EXPECT_EQ(render::FindPattern(210), nullptr);
    // The "More patterns" submenu's, from 201 on.
    struct Row {
        std::uint16_t id;
        const char* text;
        const char* slug;
    };
    for (const Row r :
         {Row{201, "Colour bars", "colour-bars"}, Row{202, "Black level", "black-level"},
          Row{203, "White level", "white-level"}, Row{204, "Ramps", "ramps"},
          Row{205, "Gray steps", "gray-steps"}, Row{206, "Cyan", "cyan"},
          Row{207, "Magenta", "magenta"}, Row{208, "Yellow", "yellow"},
          Row{209, "Zone plate", "zone-plate"}}) {
        const render::PatternInfo* p = render::FindPattern(r.id);
        // An assertion that ends the test, since the lines after it dereference p.
        ASSERT_NE(p, nullptr) << r.id;
        EXPECT_EQ(p->menuText, r.text);
        EXPECT_EQ(p->slug, r.slug);
    }
}

}  // namespace
