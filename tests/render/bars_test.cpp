// The colour bars: eight full-height bars at full level, white to black.
#include <gtest/gtest.h>

#include "branch_calls.h"
#include "support/screen.h"

using namespace platform;
using kxtest::PixelsMatch;

namespace {

class ColourBars : public ::testing::TestWithParam<kxtest::ScreenSize> {};

TEST_P(ColourBars, EightBarsOverEveryRow) {
    const auto [W, H] = GetParam();
    // A COLORREF keeps red in the low byte, so 0x00FFFF is yellow and 0xFF0000 is blue. The order
    // is white, yellow, cyan, green, magenta, red, blue, black.
    constexpr COLORREF kBars[] = {0xFFFFFF, 0x00FFFF, 0xFFFF00, 0x00FF00,
                                  0xFF00FF, 0x0000FF, 0xFF0000, 0x000000};
    const auto shot = kxtest::PaintPattern(201, W, H);
    // The row is ignored, so each bar must run the full height. At W = 17 the first seven bars are
    // 2 columns wide and the last is 3.
    EXPECT_TRUE(PixelsMatch(shot, "colour-bars",
                            [&](int x, int) { return kBars[kxtest::PartOf(x, 8, W)]; }));
}

INSTANTIATE_TEST_SUITE_P(Screens, ColourBars, ::testing::ValuesIn(kxtest::kFractionSizes),
                         kxtest::SizeName());

TEST(ColourBars, EdgesAt1366x768) {
    // 1366 / 8 leaves 6: the bars are 170 and 171 columns wide.
    const auto shot = kxtest::PaintPattern(201, 1366, 768);
    struct Probe {
        int x;
        COLORREF colour;
    };
    // The probes sit on both sides of an edge at i * 1366 / 8 rounded down: 170, 341, 683 and
    // 1195. Being written out, they don't depend on PartOf.
    for (const Probe p : {Probe{169, 0xFFFFFF}, Probe{170, 0x00FFFF}, Probe{340, 0x00FFFF},
                          Probe{341, 0xFFFF00}, Probe{682, 0x00FF00}, Probe{683, 0xFF00FF},
                          Probe{1194, 0xFF0000}, Probe{1195, 0x000000}, Probe{1365, 0x000000}})
        for (int y : {0, 767}) EXPECT_EQ(shot.at(p.x, y), p.colour) << p.x << ", " << y;
}

}  // namespace
