// The grid cell rule, the Grid pattern and the renderer's spine around every pattern.
#include <gtest/gtest.h>

#include "platform/desktop.h"
#include "render/canvas.h"
#include "render/render.h"
#include "support/screen.h"

using namespace platform;
using render::GridCells;

namespace {

struct GridRow {
    std::uint16_t W, H, mcd;
    GridCells cells;
};

class GridCellTable : public ::testing::TestWithParam<GridRow> {};

TEST_P(GridCellTable, MatchesTheWorkedValues) {
    const GridRow row = GetParam();
    EXPECT_EQ(render::MCD(row.W, row.H), row.mcd);
    const GridCells g = render::GridCellRule(row.W, row.H);
    EXPECT_EQ(g.L, row.cells.L);
    EXPECT_EQ(g.w, row.cells.w);
    EXPECT_EQ(g.h, row.cells.h);
    EXPECT_EQ(g.dw, row.cells.dw);
    EXPECT_EQ(g.dh, row.cells.dh);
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
                                           GridRow{1366, 768, 2, {2, 683, 384, 0, 0, 0, 0}},
                                           GridRow{10, 10, 10, {1, 10, 10, 0, 0, 0, 0}}),
                         kxtest::SizeName());

TEST(MCD, SubtractsUntilBothSidesAgree) {
    int steps = -1;
    EXPECT_EQ(render::MCD(640, 480, &steps), 160);
    EXPECT_EQ(steps, 3);  // 640 - 480, 480 - 160, 320 - 160
    EXPECT_EQ(render::MCD(10, 10, &steps), 10);
    EXPECT_EQ(steps, 0);
    // Zero would never be subtracted away.
    EXPECT_EQ(render::MCD(0, 7), 7);
    EXPECT_EQ(render::MCD(7, 0), 7);
    EXPECT_EQ(render::GridCellRule(0, 480).L, 0);
    EXPECT_EQ(render::GridCellRule(40000, 480).L, 0);
}

TEST(GridPattern, PixelsAt640x480) {
    const auto shot = kxtest::PaintPattern(101, 640, 480);
    auto onLine = [](int v) { return v % 40 == 0; };
    EXPECT_TRUE(kxtest::PixelsMatch(shot, "grid", [&](int x, int y) -> COLORREF {
        if (onLine(x) || onLine(y))
            return 0xFFFFFF;  // grid lines cross everything, the last two columns and rows too
        if (x < 638 && y < 478)
            return (x == 637 || y == 477) ? 0xFFFFFF : 0x404040;  // field and its outline
        return (x == 639 || y == 479) ? 0x000000 : 0xFFFFFF;      // the wipe's frame and field
    }));
    EXPECT_EQ(shot.Named("MoveTo").size(), 13u + 17u);
}

TEST(GridPattern, CallsFollowTheOrderOfThePaint) {
    const auto shot = kxtest::PaintPattern(101, 640, 480);
    const auto& c = shot.calls;
    ASSERT_GE(c.size(), 30u);
    std::vector<std::string> head;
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
    for (std::size_t i = 0; i < 5; ++i) EXPECT_EQ(c[16 + i].args[2], pens[i]);
    // The release: old brush, old pen, then BBLK, BYEL, BRED, PLTG, PYEL, PRED, PDKG, PGRY.
    const std::size_t n = c.size();
    ASSERT_EQ(c[n - 10].op, "SelectObject");
    ASSERT_EQ(c[n - 9].op, "SelectObject");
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
    for (const Screen& s : {k600, k600, k640, k600}) {
        // {0, x, y} for MoveTo(x, y), {1, x, y} for LineTo(x, y).
        std::vector<std::vector<std::int32_t>> want;
        for (int i = 0; i <= s.h; ++i) {
            want.push_back({0, 0, i * s.L + s.hoff});
            want.push_back({1, s.W, i * s.L + s.hoff});
        }
        for (int i = 0; i <= s.w; ++i) {
            want.push_back({0, i * s.L + s.woff, 0});
            want.push_back({1, i * s.L + s.woff, s.H});
        }
        std::vector<std::vector<std::int32_t>> got;
        for (const Call& c : kxtest::PaintPattern(101, s.W, s.H).calls)
            if (c.op == "MoveTo" || c.op == "LineTo")
                got.push_back({c.op == "LineTo", c.args[1], c.args[2]});
        EXPECT_EQ(got, want) << s.W << " x " << s.H;
    }
}

TEST(Paint, UnknownIdsOnlyWipeAndStillReleaseTheirTools) {
    for (std::uint16_t id : {0, 100, 106, 108, 121, 65535}) {
        const auto shot = kxtest::PaintPattern(id, 50, 30);
        EXPECT_EQ(shot.Named("Rectangle").size(), 1u) << id;
        EXPECT_EQ(shot.Named("CreatePen").size(), 5u);
        EXPECT_EQ(shot.Named("DeleteObject").size(), 8u);
        EXPECT_EQ(shot.liveObjects, 0);
        EXPECT_EQ(shot.liveContexts, 0);
        EXPECT_EQ(shot.misuses, 0);
        EXPECT_TRUE(shot.toolsRestored);
        EXPECT_EQ(shot.at(0, 0), 0x000000u);
        EXPECT_EQ(shot.at(25, 15), 0xFFFFFFu);
    }
}

TEST(Paint, NoScreenOrNoScreenSizeDrawsNothingAndReturns) {
    {
        // No desktop at all: the desktop rectangle is empty.
        Surface elsewhere(8, 8, 0x123456);
        SurfaceDC dc(elsewhere);
        CallRecorder recorder;
        render::Paint(dc.get(), 101, 0);
        EXPECT_EQ(recorder.CallsNamed("Rectangle").size(), 0u);
        EXPECT_EQ(recorder.CallsNamed("CreatePen").size(), 0u);
        EXPECT_EQ(elsewhere.PixelAt(3, 3), 0x123456u);
    }
    {
        // Wider than 16-bit coordinates reach.
        Surface wide(40000, 1, 0x123456);
        DesktopScope desktop(wide);
        SurfaceDC dc(wide);
        render::Paint(dc.get(), 101, 0);
        EXPECT_EQ(wide.PixelAt(0, 0), 0x123456u);
    }
}

TEST(Patterns, EighteenDistinctIdsWithNamesAndSlugs) {
    const auto patterns = render::Patterns();
    ASSERT_EQ(patterns.size(), 18u);
    for (std::size_t i = 0; i < patterns.size(); ++i) {
        EXPECT_FALSE(patterns[i].menuText.empty());
        EXPECT_FALSE(patterns[i].slug.empty());
        if (i) {
            EXPECT_LT(patterns[i - 1].id, patterns[i].id);
        }
        EXPECT_EQ(render::FindPattern(patterns[i].id), &patterns[i]);
    }
    EXPECT_EQ(render::FindPattern(106), nullptr);
    EXPECT_EQ(render::FindPattern(107)->menuText, "Karolux");
    EXPECT_EQ(render::FindPattern(111)->slug, "gray-0-25");
}

}  // namespace
