// The line rasters ("Horiz", "Vert", "Both") and the white bands.
#include <gtest/gtest.h>

#include "branch_calls.h"
#include "support/screen.h"

using namespace platform;
using kxtest::PixelsMatch;
using kxtest::Wiped;

namespace {

// Checks the line rasters and the white bands twice over, by their pixels and by the calls that
// draw them. For the rasters, both the colour rule and the expected script are derived from two
// flags, rows and columns, so one table drives all three ids. For the bands, each table row holds
// hand-worked rectangles and grid positions, which are compared with the recorded Rectangle calls
// and then used to model the whole screen.
struct Raster {
    std::uint16_t id;
    bool rows, columns;
};
constexpr Raster kRasters[] = {{117, true, false}, {118, false, true}, {120, true, true}};

TEST(LineRasters, WhiteOnTheOddRowsOrColumnsOverAWholeBlackScreen) {
    for (const Raster r : kRasters)
        for (const auto& [W, H] : {std::pair{640, 480}, std::pair{9, 7}, std::pair{1, 4}}) {
            const auto shot = kxtest::PaintPattern(r.id, W, H);
            EXPECT_TRUE(PixelsMatch(shot, "raster-" + std::to_string(r.id),
                                    [&](int x, int y) {
                                        // With both flags set, one odd coordinate is enough, so
                                        // only pixels with x and y both even stay black. At 1 x 4
                                        // there is no odd column, and the columns-only raster is
                                        // wholly black.
                                        const bool white =
                                            (r.rows && y % 2) || (r.columns && x % 2);
                                        return white ? 0xFFFFFFu : 0x000000u;
                                    }))
                << r.id << " at " << W << " x " << H;
        }
}

// The calls the rule gives, written out independently of the branch.
std::vector<std::string> RasterScript(const Raster& r, int W, int H) {
    // LineTo leaves out its end point, so a line drawn to W or H still ends on the last pixel
    // inside the screen.
    auto s = [](int v) { return std::to_string(v); };
    std::vector<std::string> out = {"SelectObject(BBLK)", "SelectObject(PBLK)",
                                    "Rectangle(0, 0, " + s(W) + ", " + s(H) + ")",
                                    "SelectObject(PWHT)", "SelectObject(BNUL)"};
    if (r.rows)
        for (int y = 1; y < H; y += 2) {
            out.push_back("MoveTo(0, " + s(y) + ")");
            out.push_back("LineTo(" + s(W) + ", " + s(y) + ")");
        }
    if (r.columns)
        for (int x = 1; x < W; x += 2) {
            out.push_back("MoveTo(" + s(x) + ", 0)");
            out.push_back("LineTo(" + s(x) + ", " + s(H) + ")");
        }
    return out;
}

TEST(LineRasters, RowsFirstThenColumns) {
    for (const Raster r : kRasters)
        for (const auto& [W, H] : {std::pair{640, 480}, std::pair{9, 7}}) {
            const auto shot = kxtest::PaintPattern(r.id, W, H);
            EXPECT_EQ(kxtest::BranchScript(shot), RasterScript(r, W, H)) << r.id;
        }
    // 240 rows, 320 columns at 640 x 480.
    EXPECT_EQ(kxtest::PaintPattern(117, 640, 480).Named("LineTo").size(), 240u);
    EXPECT_EQ(kxtest::PaintPattern(118, 640, 480).Named("LineTo").size(), 320u);
    EXPECT_EQ(kxtest::PaintPattern(120, 640, 480).Named("LineTo").size(), 560u);
}

struct Band {
    int left, top, right, bottom;  // right and bottom not painted
};

// The band values follow from the size. The width is 4 W / 5, centred: 1024 gives 819, left (1024
// - 819) / 2 = 102 and right 921. The height is H / 6, the first top is half of that and the tops
// are two heights apart: 1024 rows give 170, then tops 85, 425 and 765. Every division truncates.
struct BandsRow {
    int W, H;
    int L;  // the grid's cell
    Band bands[3];
    int woff = 0, hoff = 0;  // the first vertical and horizontal grid lines
};

class WhiteBands : public ::testing::TestWithParam<BandsRow> {};

TEST_P(WhiteBands, ThreeBandsOverADarkGrayGrid) {
    const BandsRow row = GetParam();
    const int W = row.W, H = row.H;
    const auto shot = kxtest::PaintPattern(119, W, H);

    const auto rects = shot.Named("Rectangle");
    // A fatal check, since the lines below index the rectangles up to the fifth.
    ASSERT_EQ(rects.size(), 5u);  // the wipe, the field, the bands
    // The first argument is the device context, which differs from paint to paint; it is compared
    // with itself so that only the coordinates count.
    EXPECT_EQ(rects[1].args, (std::vector<std::int32_t>{rects[1].args[0], 0, 0, W - 2, H - 2}));
    for (int b = 0; b < 3; ++b) {
        const Band& band = row.bands[b];
        EXPECT_EQ(rects[2 + b].args, (std::vector<std::int32_t>{rects[2 + b].args[0], band.left,
                                                                band.top, band.right, band.bottom}))
            << "band " << b;
    }

    // The tests run from the topmost layer down: bands, grid, field, wipe. The lambda has no
    // declared return type, so its returns must all deduce the same one, hence the u suffixes.
    EXPECT_TRUE(PixelsMatch(shot, "white-bands-" + std::to_string(W), [&](int x, int y) {
        for (const Band& band : row.bands)
            if (band.left <= x && x < band.right && band.top <= y && y < band.bottom)
                return 0xFFFFFFu;
        // With a cell of 1, as at 10 x 5, every pixel is on a line and the whole screen is dark
        // gray.
        const bool onLine = (x >= row.woff && (x - row.woff) % row.L == 0) ||
                            (y >= row.hoff && (y - row.hoff) % row.L == 0);
        if (onLine) return 0x404040u;  // grid lines reach the edges
        // The field excludes its right and bottom edges, so at 640 wide its frame is column 637,
        // and columns 638 and 639 keep the wipe wherever no grid line crosses.
        if (x < W - 2 && y < H - 2)
            return x == 0 || y == 0 || x == W - 3 || y == H - 3 ? 0x404040u : 0x000000u;
        return Wiped(x, y, W, H);
    }));
}

INSTANTIATE_TEST_SUITE_P(
    Screens, WhiteBands,
    ::testing::Values(
        BandsRow{640, 480, 40, {{64, 40, 576, 120}, {64, 200, 576, 280}, {64, 360, 576, 440}}},
        BandsRow{800, 600, 50, {{80, 50, 720, 150}, {80, 250, 720, 350}, {80, 450, 720, 550}}},
        BandsRow{1024, 768, 64, {{102, 64, 921, 192}, {102, 320, 921, 448}, {102, 576, 921, 704}}},
        BandsRow{
            1280, 1024, 64, {{128, 85, 1152, 255}, {128, 425, 1152, 595}, {128, 765, 1152, 935}}},
        // 4 W needs more than 16 bits: four fifths of 32767 is 26213. The divisor is 1, so the
        // cell is 32767 / 16 = 2047: 16 across with 15 left over, none down with 6 left over.
        BandsRow{
            32767, 6, 2047, {{3277, 0, 29490, 1}, {3277, 2, 29490, 3}, {3277, 4, 29490, 5}}, 7, 3},
        // Below six rows the bands have no height.
        BandsRow{10, 5, 1, {{1, 0, 9, 0}, {1, 0, 9, 0}, {1, 0, 9, 0}}}),
    [](const auto& info) {
        return std::to_string(info.param.W) + "x" + std::to_string(info.param.H);
    });

TEST(WhiteBands, GridDrawnWithTheDarkGrayPenBeforeTheBands) {
    const auto script = kxtest::BranchScript(kxtest::PaintPattern(119, 640, 480));
    // Four calls up to the null brush, a MoveTo and LineTo for each of 13 horizontal and 17
    // vertical lines, two selections and three bands: 69. Both line counts include the one at the
    // far edge, row 480 or column 640, which lies just off the screen.
    ASSERT_EQ(script.size(), 4u + 2 * (13 + 17) + 2 + 3);
    const std::vector<std::string> head(script.begin(), script.begin() + 6);
    EXPECT_EQ(head, (std::vector<std::string>{"SelectObject(BBLK)", "SelectObject(PDKG)",
                                              "Rectangle(0, 0, 638, 478)", "SelectObject(BNUL)",
                                              "MoveTo(0, 0)", "LineTo(640, 0)"}));
    const std::vector<std::string> tail(script.end() - 6, script.end());
    EXPECT_EQ(tail, (std::vector<std::string>{"LineTo(640, 480)", "SelectObject(BWHT)",
                                              "SelectObject(PWHT)", "Rectangle(64, 40, 576, 120)",
                                              "Rectangle(64, 200, 576, 280)",
                                              "Rectangle(64, 360, 576, 440)"}));
}

}  // namespace
