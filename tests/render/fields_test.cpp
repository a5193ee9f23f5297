// Solid fields and the two fine checkerboards: one rectangle, one brush, the null pen. And the
// full fields of cyan, magenta and yellow.
#include <gtest/gtest.h>

#include "branch_calls.h"
#include "support/screen.h"

using namespace platform;
using kxtest::PixelsMatch;
using kxtest::Wiped;

namespace {

// Paints one pattern at a time with kxtest::PaintPattern and judges the screenshot twice: by its
// pixels, against a function of the position, and for most ids by its script of drawing calls at
// 640 x 480. The solid fields take their rows from SolidRows, while the full fields and the
// checkerboards loop over small tables of their own. Where a pattern stops short of the screen's
// edge, the expected colour comes from Wiped, so the border left by the wipe is checked along with
// the fill.
struct SolidRow {
    std::uint16_t id;
    COLORREF colour;
    std::vector<std::string> calls;  // at 640 x 480
};

// The black brush is selected before the delete because GDI must not be asked to delete a brush
// that is still selected into a context.
std::vector<std::string> MadeBrush(const std::string& colour) {
    return {"CreateSolidBrush(" + colour + ") -> #1",
            "SelectObject(#1)",
            "SelectObject(PNUL)",
            "Rectangle(0, 0, 639, 479)",
            "SelectObject(BBLK)",
            "DeleteObject(#1)"};
}

// A function-local static is built on the first call, so the table is ready whenever the suite
// below is registered. Ids 104 and 110 paint with stock brushes, hence no create or delete; 110
// also lacks the closing select, since BBLK is already in place.
const std::vector<SolidRow>& SolidRows() {
    static const std::vector<SolidRow> rows = {
        {104,
         0xFFFFFF,
         {"SelectObject(BWHT)", "SelectObject(PNUL)", "Rectangle(0, 0, 639, 479)",
          "SelectObject(BBLK)"}},
        {110, 0x000000, {"SelectObject(BBLK)", "SelectObject(PNUL)", "Rectangle(0, 0, 639, 479)"}},
        {111, 0x404040, MadeBrush("0x404040")},
        {112, 0x808080, MadeBrush("0x808080")},
        {113, 0xC0C0C0, MadeBrush("0xC0C0C0")},
        {114, 0x0000FF, MadeBrush("0x0000FF")},
        {115, 0x00FF00, MadeBrush("0x00FF00")},
        {116, 0xFF0000, MadeBrush("0xFF0000")},
    };
    return rows;
}

class SolidFields : public ::testing::TestWithParam<SolidRow> {};

TEST_P(SolidFields, FillAllButTheLastTwoColumnsAndRows) {
    const SolidRow& row = GetParam();
    for (const auto& [W, H] : {std::pair{640, 480}, std::pair{7, 5}}) {
        const auto shot = kxtest::PaintPattern(row.id, W, H);
        // Rectangle leaves out its right and bottom edges, and the null pen costs one more column
        // and row. Rectangle(0, 0, 639, 479) therefore fills columns 0 to 637 and rows 0 to 477.
        EXPECT_TRUE(PixelsMatch(
            shot, "field-" + std::to_string(row.id),
            [&](int x, int y) { return x < W - 2 && y < H - 2 ? row.colour : Wiped(x, y, W, H); }))
            << W << " x " << H;
        // The expected scripts contain literal coordinates, so the 7 x 5 paint is judged by its
        // pixels alone.
        if (W == 640) {
            EXPECT_EQ(kxtest::BranchScript(shot), row.calls);
        }
    }
}

// The id is the whole test name, and gtest wants names unique within a suite, so an id may appear
// only once in the table.
INSTANTIATE_TEST_SUITE_P(EveryId, SolidFields, ::testing::ValuesIn(SolidRows()),
                         [](const auto& info) { return std::to_string(info.param.id); });

// Unlike the eight above, these reach the last row and column.
TEST(FullFields, CoverTheWholeScreen) {
    struct Case {
        std::uint16_t id;
        COLORREF colour;
    };
    // A COLORREF is 0x00BBGGRR: 0xFFFF00 is blue plus green, which is cyan, and 0x00FFFF is
    // yellow.
    for (const Case k : {Case{206, 0xFFFF00}, Case{207, 0xFF00FF}, Case{208, 0x00FFFF}})
        for (const kxtest::ScreenSize s : kxtest::kFractionSizes) {
            const auto shot = kxtest::PaintPattern(k.id, s.W, s.H);
            EXPECT_TRUE(PixelsMatch(shot, "field-" + std::to_string(k.id),
                                    [&](int, int) { return k.colour; }))
                << k.id << " at " << kxtest::SizeText(s);
        }
}

// The bitmaps tile from the context's origin: the colour depends on the screen position alone.
COLORREF Checker1(int x, int y) {
    return (x + y) % 2 ? 0xFFFFFF : 0x000000;
}
// Integer division makes cells of 2 x 2 pixels: (2, 1) gives 1 + 0, odd and white; (3, 3) gives 1
// + 1, even and black.
COLORREF Checker2(int x, int y) {
    return (x / 2 + y / 2) % 2 ? 0xFFFFFF : 0x000000;
}

TEST(Checkerboards, TileTheFieldFromTheOrigin) {
    struct Case {
        std::uint16_t id;
        COLORREF (*cell)(int, int);
    };
    for (const Case k : {Case{105, Checker1}, Case{109, Checker2}})
        for (const auto& [W, H] : {std::pair{640, 480}, std::pair{13, 11}}) {
            const auto shot = kxtest::PaintPattern(k.id, W, H);
            EXPECT_TRUE(PixelsMatch(shot, "checker-" + std::to_string(k.id),
                                    [&](int x, int y) {
                                        return x < W - 2 && y < H - 2 ? k.cell(x, y)
                                                                      : Wiped(x, y, W, H);
                                    }))
                << k.id << " at " << W << " x " << H;
        }
}

TEST(Checkerboards, NamedPixels) {
    const auto one = kxtest::PaintPattern(105, 64, 48);
    EXPECT_EQ(one.at(0, 0), 0x000000u);
    EXPECT_EQ(one.at(1, 0), 0xFFFFFFu);
    EXPECT_EQ(one.at(0, 1), 0xFFFFFFu);
    EXPECT_EQ(one.at(1, 1), 0x000000u);
    const auto two = kxtest::PaintPattern(109, 64, 48);
    // Four by four pixels are one full period of this checker, two black and two white cells.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
            const bool white = (x >= 2) != (y >= 2);
            EXPECT_EQ(two.at(x, y), white ? 0xFFFFFFu : 0x000000u) << x << ", " << y;
        }
}

TEST(Checkerboards, BitmapGoesBeforeTheBrush) {
    for (std::uint16_t id : {105, 109}) {
        const auto shot = kxtest::PaintPattern(id, 640, 480);
        // Selecting BBLK takes brush #2 out of the context before the deletes begin.
        EXPECT_EQ(kxtest::BranchScript(shot),
                  (std::vector<std::string>{
                      "LoadBitmap() -> #1", "CreateBrushIndirect(3, #1) -> #2", "SelectObject(#2)",
                      "SelectObject(PNUL)", "Rectangle(0, 0, 639, 479)", "SelectObject(BBLK)",
                      "DeleteObject(#1)", "DeleteObject(#2)"}))
            << id;
    }
}

}  // namespace
