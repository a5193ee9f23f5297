// Where patches land and in which codes, and what painting them leaves on a screen. Expected
// rectangles and codes are worked out by hand from the rounding rules.
#include <gtest/gtest.h>

#include <string>

#include "platform/desktop.h"
#include "platform/surface.h"
#include "shell/calibration/layout.h"
#include "support/image_compare.h"

namespace {

using namespace calibration;
using namespace platform;

// Checks the way from a parsed colour and geometry to pixels. ScaleValue and Edge give single
// numbers, Place joins edges into a rectangle, LayOut gives codes and rectangles for a whole
// PatchSet, and PaintLayout draws them on an in-memory surface. D turns text into a Decimal, so
// that a fraction such as 0.3 reaches the rounding exactly. ExpectPainted compares with rectangles
// written by hand and not with those in the Layout, so a painting mistake cannot hide in its own
// expectation.
Decimal D(std::string_view text) {
    Decimal d;
    std::string error;
    EXPECT_TRUE(Decimal::Parse(text, d, error)) << text;
    return d;
}

TEST(LayoutTest, ScalesValuesByTheRoundingRule) {
    // The rule is v times the largest code at depth, divided by the largest at bits, plus 1/2,
    // rounded down. For 2 of 3 bits at depth 8 that is 2 * 255 / 7 = 72.857, with 1/2 added
    // 73.357, so 73.
    struct Row {
        std::uint32_t v;
        int bits, depth;
        std::uint16_t expected;
    } rows[] = {
        {0, 8, 8, 0},        {128, 8, 8, 128},    {255, 8, 8, 255},  {1023, 10, 8, 255},
        {512, 10, 8, 128},                                            // 127.62 + 0.5
        {511, 10, 8, 127},                                            // 127.38 + 0.5
        {2, 10, 8, 0},                                                // 0.4985 + 0.5, just below 1
        {65535, 16, 8, 255}, {32768, 16, 8, 128},                     // 127.502
        {32767, 16, 8, 127},                                          // 127.498
        {1, 1, 8, 255},      {0, 1, 8, 0},        {128, 8, 10, 514},  // 513.506 + 0.5
        {1, 8, 10, 4},                                                // 4.0118
        {512, 10, 10, 512},  {255, 8, 10, 1023},  {3, 2, 8, 255},    {1, 2, 8, 85},  // 85 exactly
        {2, 3, 8, 73},                                                               // 72.857
    };
    for (const Row& r : rows) {
        EXPECT_EQ(ScaleValue(r.v, r.bits, r.depth), r.expected)
            << r.v << " of " << r.bits << " bits at " << r.depth;
    }
}

TEST(LayoutTest, PlacesEdgesByTheRoundingRule) {
    // An edge is fraction * size + 1/2 rounded down, then held to size. 0.7 of 5 is 3.5 and
    // becomes exactly 4 with the 1/2, so a product that fell even slightly short of the tie would
    // give 3.
    struct Row {
        const char* fraction;
        int size;
        std::int32_t expected;
    } rows[] = {
        {"0.45", 1920, 864},
        {"0.45", 1366, 615},        // 614.7
        {"0.55", 1366, 751},        // 751.3
        {"0.3", 5, 2},              // 1.5: the tie rounds up
        {"0.1", 5, 1},              // 0.5
        {"0.7", 5, 4},              // 3.5
        {"0.29999", 5, 1},          // 1.49995
        {"0.5", 32767, 16384},      // 16383.5
        {"0.49998", 32767, 16383},  // 16382.84
        {"1", 1080, 1080},
        {"1.5", 1080, 1080},  // clipped
        {"0", 1080, 0},
        {"0.0001", 1, 0},
        {"0.5", 1, 1},
    };
    for (const Row& r : rows)
        EXPECT_EQ(Edge(D(r.fraction), r.size), r.expected) << r.fraction << " of " << r.size;
}

TEST(LayoutTest, PlacesPatchesOnTheScreen) {
    // The two edges are rounded, not the width or height. On 768 rows 0.45 and 0.55 give 345.6 and
    // 422.4, so 346 and 422: that is 76 rows, where rounding 76.8 by itself would give 77. Patches
    // that share an edge therefore meet without a gap or an overlap.
    struct Row {
        const char *x, *y, *cx, *cy;
        int W, H;
        // Right and bottom are exclusive, so {100, 0, 100, 100} covers no pixel.
        DeviceRect expected;
    } rows[] = {
        {"0", "0", "1", "1", 1920, 1080, {0, 0, 1920, 1080}},               // full field
        {"0.45", "0.45", "0.1", "0.1", 1920, 1080, {864, 486, 1056, 594}},  // 10 % window
        {"0.45", "0.45", "0.1", "0.1", 1366, 768, {615, 346, 751, 422}},    // 345.6, 422.4
        {"0", "0", "0.1", "0.1", 1920, 1080, {0, 0, 192, 108}},             // corners
        {"0.9", "0", "0.1", "0.1", 1920, 1080, {1728, 0, 1920, 108}},
        {"0", "0.9", "0.1", "0.1", 1920, 1080, {0, 972, 192, 1080}},
        {"0.9", "0.9", "0.1", "0.1", 1920, 1080, {1728, 972, 1920, 1080}},
        {"0.1", "0.1", "0.2", "0.2", 5, 5, {1, 1, 2, 2}},              // 0.5 and 1.5
        {"0.5", "0.5", "0.75", "0.75", 100, 100, {50, 50, 100, 100}},  // clipped
        {"1", "0", "1", "1", 100, 100, {100, 0, 100, 100}},            // off screen
        {"0.25", "0.25", "0", "0.5", 100, 100, {25, 25, 25, 75}},      // no width
    };
    for (const Row& r : rows) {
        const Geometry g{D(r.x), D(r.y), D(r.cx), D(r.cy)};
        EXPECT_EQ(Place(g, r.W, r.H), r.expected)
            << r.x << " " << r.y << " " << r.cx << " " << r.cy << " on " << r.W << "x" << r.H;
    }
}

TEST(LayoutTest, LaysOutEveryPatchAtTheDepthAsked) {
    // The background carries 10 bits and the patch below 8, so each colour has to be scaled from
    // its own bits.
    PatchSet set{Dialect::Single, {1023, 0, 512, 10}, {}};
    set.patches.push_back({{255, 128, 0, 8}, {D("0.45"), D("0.45"), D("0.1"), D("0.1")}});
    const Layout at8 = LayOut(set, 1920, 1080, 8);
    EXPECT_EQ(at8.background, (Code{255, 0, 128}));
    // patches[0] is read next, so an empty list must stop the test.
    ASSERT_EQ(at8.patches.size(), 1u);
    EXPECT_EQ(at8.patches[0], (PlacedPatch{{864, 486, 1056, 594}, {255, 128, 0}}));
    const Layout at10 = LayOut(set, 1920, 1080, 10);
    // The codes come from the set again and not from the 8-bit layout: 512 had become 128 there,
    // which would scale back to 514.
    EXPECT_EQ(at10.background, (Code{1023, 0, 512}));
    EXPECT_EQ(at10.patches[0].code, (Code{1023, 514, 0}));
    EXPECT_NE(Describe(set, at8).find("Pixels 864,486 to 1056,594 (192 x 108)"), std::string::npos)
        << Describe(set, at8);
}

// Paints on a headless screen and compares every pixel with rectangles given by hand.
struct Expected {
    DeviceRect rect;
    COLORREF colour;
};
// Rectangles are listed in painting order, and where they overlap the later one counts. A failed
// ASSERT leaves this helper but not the test that called it.
void ExpectPainted(const Layout& layout, std::initializer_list<Expected> rects, COLORREF background,
                   const std::string& name) {
    // The fill differs from the backgrounds the tests pass in, so a pixel that PaintLayout leaves
    // out shows up in the comparison.
    Surface screen(layout.width, layout.height, RGB(1, 2, 3), LayoutForDepth(layout.depth));
    // Counted once the Surface exists and compared after SurfaceDC has gone, so that what these
    // two hold does not look like a leak.
    const int objectsBefore = LiveObjectCount();
    // Clears misuses counted earlier, since the check below wants exactly 0 for this paint.
    ResetDiagnostics();
    {
        SurfaceDC dc(screen);
        const HGDIOBJ pen = SelectObject(dc.get(), GetStockObject(BLACK_PEN));
        ASSERT_TRUE(PaintLayout(dc.get(), layout));
        // SelectObject returns the pen selected until now, so one call puts the first pen back and
        // shows that PaintLayout left BLACK_PEN selected.
        EXPECT_EQ(SelectObject(dc.get(), pen), GetStockObject(BLACK_PEN)) << "pen restored";
    }
    EXPECT_EQ(LiveObjectCount(), objectsBefore) << name;
    EXPECT_EQ(GetDiagnostics().misuses, 0) << name;

    EXPECT_TRUE(kxtest::PixelsMatch(kxtest::ImageOf(screen), name, [&](int x, int y) {
        COLORREF want = background;
        for (const Expected& e : rects)
            if (x >= e.rect.left && x < e.rect.right && y >= e.rect.top && y < e.rect.bottom)
                want = e.colour;
        return want;
    }));
}

TEST(PaintTest, PaintsTheBackgroundThenEachPatchExactly) {
    Layout l{23, 11, 8, {10, 20, 30}, {}};
    // The first patch covers the whole screen, so the background colour must show nowhere. {9, 4,
    // 9, 10} has equal left and right and is missing from the expected list for that reason.
    l.patches = {{{0, 0, 23, 11}, {40, 40, 40}},  // a shapes background
                 {{5, 2, 6, 3}, {255, 0, 0}},     // one pixel
                 {{20, 0, 23, 11}, {0, 255, 0}},  // on the right edge
                 {{9, 4, 9, 10}, {0, 0, 255}},    // empty: nothing
                 {{0, 10, 23, 11}, {1, 1, 1}}};   // the bottom row
    ExpectPainted(l,
                  {{{0, 0, 23, 11}, RGB(40, 40, 40)},
                   {{5, 2, 6, 3}, RGB(255, 0, 0)},
                   {{20, 0, 23, 11}, RGB(0, 255, 0)},
                   {{0, 10, 23, 11}, RGB(1, 1, 1)}},
                  RGB(10, 20, 30), "shapes");
}

TEST(PaintTest, ReachesTheLastColumnOfTheWidestScreen) {
    // The right edge equals kMaxSide, one past the last column, and the patch lies in the lower of
    // the two rows.
    Layout l{kMaxSide, 2, 8, {0, 0, 0}, {{{kMaxSide - 2, 1, kMaxSide, 2}, {255, 255, 255}}}};
    ExpectPainted(l, {{{kMaxSide - 2, 1, kMaxSide, 2}, RGB(255, 255, 255)}}, RGB(0, 0, 0),
                  "widest");
}

// On a 10-bit screen every 10-bit code is shown as it is, not through 8 bits.
TEST(PaintTest, PaintsTenBitCodesOnATenBitScreen) {
    Layout l{9, 5, 10, {1, 2, 3}, {}};
    // 513 would not survive a trip through 8 bits: it scales to 128, and 128 scales back to 514.
    l.patches = {{{2, 1, 7, 4}, {1023, 513, 4}}, {{8, 0, 9, 5}, {511, 0, 1022}}};
    ExpectPainted(l, {{{2, 1, 7, 4}, RGB10(1023, 513, 4)}, {{8, 0, 9, 5}, RGB10(511, 0, 1022)}},
                  RGB10(1, 2, 3), "ten-bits");
}

TEST(PaintTest, RefusesALayoutOfAnotherDepthThanTheSurface) {
    Surface screen(4, 4, RGB(1, 2, 3));
    SurfaceDC dc(screen);
    // The refusal has to come before anything is drawn, so the pixel read below still has the fill
    // colour.
    EXPECT_FALSE(PaintLayout(dc.get(), Layout{4, 4, 10, {1023, 0, 0}, {}}));
    EXPECT_EQ(screen.PixelAt(0, 0), RGB(1, 2, 3));
    Surface deep(4, 4, RGB(1, 2, 3), LayoutForDepth(10));
    SurfaceDC deepDc(deep);
    EXPECT_FALSE(PaintLayout(deepDc.get(), Layout{4, 4, 8, {255, 0, 0}, {}}));
    // The 8-bit fill is held in 10-bit codes here: 3 * 1023 / 255 is 12.04, so 12.
    EXPECT_EQ(deep.PixelAt(0, 0), RGB10(4, 8, 12));
}

}  // namespace
