// The ramps: gray, red, green and blue quarters, the level of column x being (x * 256) / W.
#include <gtest/gtest.h>

#include <set>

#include "branch_calls.h"
#include "support/screen.h"

using namespace platform;
using kxtest::PixelsMatch;

namespace {

// Checks the ramp pattern against a model that turns a column into a level and masks it to the
// channels of the row's quarter. The parameterised test compares whole screens with the model. The
// other test counts the distinct grays on a wide and a narrow screen and probes hand-worked points
// at the quarter boundaries, without using the model.
COLORREF RampColour(int x, int y, int W, int H) {
    // The largest column is W - 1, so the quotient stays below 256 and the casts to a byte lose
    // nothing.
    const int level = int(std::int64_t(x) * 256 / W);
    constexpr COLORREF kChannels[] = {0xFFFFFF, 0x0000FF, 0x00FF00, 0xFF0000};
    return kChannels[kxtest::PartOf(y, 4, H)] &
           RGB(std::uint8_t(level), std::uint8_t(level), std::uint8_t(level));
}

class Ramps : public ::testing::TestWithParam<kxtest::ScreenSize> {};

TEST_P(Ramps, EachQuarterRampsItsChannels) {
    const auto [W, H] = GetParam();
    const auto shot = kxtest::PaintPattern(204, W, H);
    EXPECT_TRUE(PixelsMatch(shot, "ramps", [&](int x, int y) { return RampColour(x, y, W, H); }));
}

INSTANTIATE_TEST_SUITE_P(Screens, Ramps, ::testing::ValuesIn(kxtest::kFractionSizes),
                         kxtest::SizeName());

TEST(Ramps, EveryLevelOnceOnAWideScreenAndSomeSkippedOnANarrowOne) {
    struct Case {
        int W, levels, last;
    };
    // At 1366 columns a step is under one level, so none is skipped. At 17 each column adds about
    // 15, ending at 16 * 256 / 17 = 240.
    for (const Case k : {Case{1366, 256, 255}, Case{17, 17, 240}}) {
        const auto shot = kxtest::PaintPattern(204, k.W, 8);
        std::set<COLORREF> grays;
        // Row 0 lies in the gray quarter.
        for (int x = 0; x < k.W; ++x) grays.insert(shot.at(x, 0));
        EXPECT_EQ(int(grays.size()), k.levels) << k.W;
        const auto last = std::uint8_t(k.last);
        EXPECT_EQ(shot.at(k.W - 1, 0), RGB(last, last, last)) << k.W;
    }
    // The bands of 1023 x 767: rows 0-190 gray, 191-382 red, 383-574 green, 575-766 blue.
    const auto shot = kxtest::PaintPattern(204, 1023, 767);
    EXPECT_EQ(shot.at(1022, 190), 0xFFFFFFu);
    EXPECT_EQ(shot.at(1022, 191), 0x0000FFu);
    EXPECT_EQ(shot.at(1022, 382), 0x0000FFu);
    EXPECT_EQ(shot.at(1022, 383), 0x00FF00u);
    EXPECT_EQ(shot.at(1022, 575), 0xFF0000u);
    EXPECT_EQ(shot.at(4, 766), 0x010000u) << "4 * 256 / 1023 = 1";
}

}  // namespace
