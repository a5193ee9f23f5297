// The gray-shade ramp: one pen a column, left to right above, right to left below.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <map>

#include "branch_calls.h"
#include "support/screen.h"

using namespace platform;
using kxtest::PixelsMatch;
using kxtest::Wiped;

namespace {

// The level of column i by the floating-point rule, not by the integer quotient the code uses.
int Level(int i, int W) {
    return int(std::trunc(double(i) * 255.0 / double(W)));
}

COLORREF Gray(int v) {
    return RGB(std::uint8_t(v), std::uint8_t(v), std::uint8_t(v));
}

COLORREF Expected(int x, int y, int W, int H) {
    if (y < H / 2) return Gray(Level(x, W));
    if (x == 0) return Wiped(x, y, W, H);  // the line for i = 0 lies at x = W
    return Gray(Level(W - x, W));
}

struct Size {
    int W, H;
};

class GrayShadePixels : public ::testing::TestWithParam<Size> {};

TEST_P(GrayShadePixels, BothHalvesFollowTheLevelRule) {
    const auto [W, H] = GetParam();
    const auto shot = kxtest::PaintPattern(103, W, H);
    EXPECT_TRUE(PixelsMatch(shot, "gray-shades-" + std::to_string(W) + "x" + std::to_string(H),
                            [&](int x, int y) { return Expected(x, y, W, H); }));
    EXPECT_EQ(shot.Named("CreatePen").size(), 5u + W);
}

// An odd height makes the lower half one row taller; below 255 columns levels are skipped.
INSTANTIATE_TEST_SUITE_P(Screens, GrayShadePixels,
                         ::testing::Values(Size{640, 480}, Size{1024, 767}, Size{100, 7},
                                           Size{3, 3}),
                         [](const auto& info) {
                             return std::to_string(info.param.W) + "x" +
                                    std::to_string(info.param.H);
                         });

TEST(GrayShades, NamedLevelsAt640x480) {
    const auto shot = kxtest::PaintPattern(103, 640, 480);
    struct Probe {
        int x, y, level;
    };
    for (const Probe p : {Probe{0, 0, 0}, Probe{2, 239, 0}, Probe{3, 0, 1}, Probe{320, 100, 127},
                          Probe{638, 0, 254}, Probe{639, 239, 254}, Probe{1, 240, 254},
                          Probe{320, 479, 127}, Probe{639, 240, 0}})
        EXPECT_EQ(shot.at(p.x, p.y), Gray(p.level)) << "(" << p.x << ", " << p.y << ")";
    // Column 0 of the lower half is the wipe's frame.
    EXPECT_EQ(shot.at(0, 300), 0x000000u);

    // Every level 0 to 254 across the upper half, never white; 0, 1 and 127 three columns wide,
    // 254 two.
    std::map<COLORREF, int> columns;
    for (int x = 0; x < 640; ++x) ++columns[shot.at(x, 10)];
    EXPECT_EQ(columns.size(), 255u);
    EXPECT_EQ(columns.count(0xFFFFFF), 0u);
    EXPECT_EQ(columns[Gray(0)], 3);
    EXPECT_EQ(columns[Gray(1)], 3);
    EXPECT_EQ(columns[Gray(127)], 3);
    EXPECT_EQ(columns[Gray(254)], 2);
}

TEST(GrayShades, OnePenAColumnThenBackToBlack) {
    const auto shot = kxtest::PaintPattern(103, 640, 480);
    const auto script = kxtest::BranchScript(shot);
    ASSERT_EQ(script.size(), 640u * 8);
    const std::vector<std::string> first(script.begin(), script.begin() + 8);
    EXPECT_EQ(first, (std::vector<std::string>{"CreatePen(0, 1, 0x000000) -> #1",
                                               "SelectObject(#1)", "MoveTo(0, 0)", "LineTo(0, 240)",
                                               "MoveTo(640, 240)", "LineTo(640, 480)",
                                               "SelectObject(PBLK)", "DeleteObject(#1)"}));
    const std::vector<std::string> last(script.end() - 8, script.end());
    EXPECT_EQ(last, (std::vector<std::string>{
                        "CreatePen(0, 1, 0xFEFEFE) -> #640", "SelectObject(#640)", "MoveTo(639, 0)",
                        "LineTo(639, 240)", "MoveTo(1, 240)", "LineTo(1, 480)",
                        "SelectObject(PBLK)", "DeleteObject(#640)"}));
}

}  // namespace
