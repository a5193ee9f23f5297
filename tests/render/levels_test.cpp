// Black level, white level and gray steps: a few gray levels over fractions of the screen.
#include <gtest/gtest.h>

#include "branch_calls.h"
#include "support/screen.h"

using namespace platform;
using kxtest::PartOf;
using kxtest::PixelsMatch;

namespace {

// Checks three gray patterns pixel by pixel against levels computed from the part of the screen
// each pixel lies in. The parameterised test applies those formulas over a list of screen sizes.
// The 640 x 480 test then pins the same patterns to levels written out by hand, so a mistake in a
// formula, or in the PartOf helper it relies on, still shows.
COLORREF Gray(int v) {
    return RGB(std::uint8_t(v), std::uint8_t(v), std::uint8_t(v));
}

class LevelPatterns : public ::testing::TestWithParam<kxtest::ScreenSize> {};

TEST_P(LevelPatterns, StripsAcrossTheMiddleThirdAndStepsAcrossTheScreen) {
    const auto [W, H] = GetParam();
    auto inStrips = [&](int y) { return y >= H / 3 && y < 2 * H / 3; };
    const auto black = kxtest::PaintPattern(202, W, H);
    EXPECT_TRUE(PixelsMatch(black, "black-level", [&](int x, int y) {
        // Parts count from 0, so the strips hold levels 1 to 16 and even the first differs from
        // the black around it.
        return inStrips(y) ? Gray(PartOf(x, 16, W) + 1) : 0x000000;
    }));
    const auto white = kxtest::PaintPattern(203, W, H);
    EXPECT_TRUE(PixelsMatch(white, "white-level", [&](int x, int y) {
        return inStrips(y) ? Gray(254 - PartOf(x, 16, W)) : 0xFFFFFF;
    }));
    const auto steps = kxtest::PaintPattern(205, W, H);
    // Adding 5 before dividing by 10 rounds to nearest: part 1 gives 260 / 10 = 26, part 10 gives
    // 2555 / 10 = 255.
    EXPECT_TRUE(PixelsMatch(steps, "gray-steps",
                            [&](int x, int) { return Gray((PartOf(x, 11, W) * 255 + 5) / 10); }));
}

INSTANTIATE_TEST_SUITE_P(Screens, LevelPatterns, ::testing::ValuesIn(kxtest::kFractionSizes),
                         kxtest::SizeName());

TEST(LevelPatterns, NamedLevelsAt640x480) {
    // Strips of 40 columns over rows 160 to 319.
    const auto black = kxtest::PaintPattern(202, 640, 480);
    EXPECT_EQ(black.at(0, 159), 0x000000u);
    EXPECT_EQ(black.at(0, 160), Gray(1));
    EXPECT_EQ(black.at(39, 319), Gray(1));
    EXPECT_EQ(black.at(40, 319), Gray(2));
    EXPECT_EQ(black.at(639, 160), Gray(16));
    EXPECT_EQ(black.at(639, 320), 0x000000u);
    const auto white = kxtest::PaintPattern(203, 640, 480);
    EXPECT_EQ(white.at(0, 200), Gray(254));
    EXPECT_EQ(white.at(639, 200), Gray(239));
    EXPECT_EQ(white.at(639, 479), 0xFFFFFFu);
    // Eleven steps of 58 columns (two left over): 0, 26, 51, 77, ..., 230, 255.
    const auto steps = kxtest::PaintPattern(205, 640, 480);
    struct Probe {
        int x, level;
    };
    // Step i starts at column 640 * i / 11, truncated: the last at 6400 / 11 = 581, so column 580
    // still shows 230.
    for (const Probe p : {Probe{0, 0}, Probe{57, 0}, Probe{58, 26}, Probe{116, 51}, Probe{174, 77},
                          Probe{290, 128}, Probe{580, 230}, Probe{581, 255}, Probe{639, 255}})
        EXPECT_EQ(steps.at(p.x, 479), Gray(p.level)) << p.x;
}

}  // namespace
