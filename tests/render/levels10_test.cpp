// The patterns that work in levels, on a screen of 10 bits a channel: N = 1024, and every level is
// shown as exactly that 10-bit code. Expected codes come from the rules with N = 1024.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <optional>

#include "branch_calls.h"
#include "support/screen.h"

using namespace platform;
using kxtest::PartOf;

namespace {

constexpr int N = 1024, kFull = N - 1;

COLORREF Gray(int v) {
    return RGB10(std::uint16_t(v), std::uint16_t(v), std::uint16_t(v));
}
// Full level in the channels of a 0x00BBGGRR mask, 0 in the others.
COLORREF Full(COLORREF mask) {
    return RGB10(GetRValue(mask) ? kFull : 0, GetGValue(mask) ? kFull : 0,
                 GetBValue(mask) ? kFull : 0);
}

struct Rule {
    std::uint16_t id;
    std::function<COLORREF(int x, int y, int W, int H)> code;
};

const Rule kRules[] = {
    {201,
     [](int x, int, int W, int) {
         constexpr COLORREF kBars[] = {0xFFFFFF, 0x00FFFF, 0xFFFF00, 0x00FF00,
                                       0xFF00FF, 0x0000FF, 0xFF0000, 0x000000};
         return Full(kBars[PartOf(x, 8, W)]);
     }},
    {202,
     [](int x, int y, int W, int H) {
         return y >= H / 3 && y < 2 * H / 3 ? Gray(4 * (PartOf(x, 16, W) + 1)) : Gray(0);
     }},
    {203,
     [](int x, int y, int W, int H) {
         return y >= H / 3 && y < 2 * H / 3 ? Gray(1022 - 4 * PartOf(x, 16, W)) : Gray(kFull);
     }},
    {204,
     [](int x, int y, int W, int H) {
         const int level = int(std::int64_t(x) * N / W);
         constexpr COLORREF kChannels[] = {0xFFFFFF, 0x0000FF, 0x00FF00, 0xFF0000};
         const COLORREF mask = kChannels[PartOf(y, 4, H)];
         return RGB10(GetRValue(mask) ? level : 0, GetGValue(mask) ? level : 0,
                      GetBValue(mask) ? level : 0);
     }},
    {205, [](int x, int, int W, int) { return Gray((PartOf(x, 11, W) * kFull + 5) / 10); }},
    {206, [](int, int, int, int) { return Full(0xFFFF00); }},
    {207, [](int, int, int, int) { return Full(0xFF00FF); }},
    {208, [](int, int, int, int) { return Full(0x00FFFF); }},
};

class LevelsAtTenBits : public ::testing::TestWithParam<kxtest::ScreenSize> {};

TEST_P(LevelsAtTenBits, EveryPixelIsItsCode) {
    const auto [W, H] = GetParam();
    for (const Rule& rule : kRules) {
        SCOPED_TRACE(rule.id);
        const auto shot = kxtest::PaintPattern(rule.id, W, H, 10);
        EXPECT_EQ(shot.misuses, 0);
        EXPECT_EQ(shot.liveObjects, 0);
        EXPECT_TRUE(kxtest::PixelsMatch(shot, std::to_string(rule.id),
                                        [&](int x, int y) { return rule.code(x, y, W, H); }));
    }
}

// The zone plate with N = 1024; where the value to round lies on a half within rounding error,
// one more or less is as right.
TEST_P(LevelsAtTenBits, ZonePlateFollowsTheFormula) {
    const auto [W, H] = GetParam();
    const auto shot = kxtest::PaintPattern(209, W, H, 10);
    EXPECT_TRUE(
        kxtest::PixelsMatch(shot, "zone-plate", [&](int x, int y) -> std::optional<COLORREF> {
            const std::int64_t R = std::min(W, H) / 2, dx = x - W / 2, dy = y - H / 2;
            const double s = double(dx * dx + dy * dy);
            const double v =
                double(kFull) * (1.0 + std::cos(std::numbers::pi * s / (2.0 * double(R)))) / 2.0 +
                0.5;
            const int level = int(std::floor(v));
            const COLORREF got = shot.at(x, y);
            if (std::abs(v - std::round(v)) < 1e-6 && IsRGB10(got) &&
                GetR10Value(got) == GetG10Value(got) && GetG10Value(got) == GetB10Value(got) &&
                std::abs(GetR10Value(got) - level) == 1)
                return std::nullopt;
            return Gray(level);
        }));
}

INSTANTIATE_TEST_SUITE_P(Screens, LevelsAtTenBits, ::testing::ValuesIn(kxtest::kFractionSizes),
                         kxtest::SizeName());

// Named codes at 640 x 480, worked out by hand.
TEST(LevelsAtTenBits, NamedCodesAt640x480) {
    // Black level: strips of 40 columns over rows 160 to 319, 4 to 64.
    const auto black = kxtest::PaintPattern(202, 640, 480, 10);
    EXPECT_EQ(black.at(0, 160), Gray(4));
    EXPECT_EQ(black.at(639, 319), Gray(64));
    // White level: 1022 down to 962.
    const auto white = kxtest::PaintPattern(203, 640, 480, 10);
    EXPECT_EQ(white.at(0, 200), Gray(1022));
    EXPECT_EQ(white.at(639, 200), Gray(962));
    // Gray steps of 58 columns: (i * 1023 + 5) / 10 = 0, 102, 205, ..., 1023.
    const auto steps = kxtest::PaintPattern(205, 640, 480, 10);
    EXPECT_EQ(steps.at(57, 0), Gray(0));
    EXPECT_EQ(steps.at(58, 0), Gray(102));
    EXPECT_EQ(steps.at(116, 0), Gray(205));
    EXPECT_EQ(steps.at(290, 0), Gray(512));
    EXPECT_EQ(steps.at(639, 0), Gray(1023));
    // Ramps: x * 1024 / 640, every 5 columns 8 levels; column 639 is 1022.
    const auto ramps = kxtest::PaintPattern(204, 640, 480, 10);
    EXPECT_EQ(ramps.at(1, 0), Gray(1));
    EXPECT_EQ(ramps.at(5, 0), Gray(8));
    EXPECT_EQ(ramps.at(639, 479), RGB10(0, 0, 1022));
    // Zone plate: full white at the centre, where s = 0.
    EXPECT_EQ(kxtest::PaintPattern(209, 640, 480, 10).at(320, 240), Gray(1023));
}

}  // namespace
