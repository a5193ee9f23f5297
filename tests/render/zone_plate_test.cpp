// The zone plate against its formula, worked out here pixel by pixel with the machine's cos. Where
// the value to be rounded lies within rounding error of a whole number (cos(pi s / 2R) = 0 is one
// such place) another machine's cos, or another way to the same value, may give one less or more.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "branch_calls.h"
#include "support/screen.h"

using namespace platform;

namespace {

struct Expected {
    int level;
    bool tie;  // one more or less is as right
};

Expected Formula(int x, int y, int W, int H) {
    const std::int64_t R = std::min(W, H) / 2, dx = x - W / 2, dy = y - H / 2;
    const double s = double(dx * dx + dy * dy);
    const double v = 255.0 * (1.0 + std::cos(std::numbers::pi * s / (2.0 * double(R)))) / 2.0 + 0.5;
    return {int(std::floor(v)), std::abs(v - std::round(v)) < 1e-6};
}

int GrayOf(const kxtest::Screenshot& shot, int x, int y) {
    const COLORREF c = shot.at(x, y);
    return GetRValue(c) == GetGValue(c) && GetGValue(c) == GetBValue(c) ? GetRValue(c) : -1;
}

class ZonePlate : public ::testing::TestWithParam<kxtest::ScreenSize> {};

TEST_P(ZonePlate, EveryPixelFollowsTheFormula) {
    const auto [W, H] = GetParam();
    const auto shot = kxtest::PaintPattern(209, W, H);
    long off = 0;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const int got = GrayOf(shot, x, y);
            const Expected want = Formula(x, y, W, H);
            if (got == want.level || (want.tie && got >= 0 && std::abs(got - want.level) == 1))
                continue;
            if (++off <= 5)
                ADD_FAILURE() << "(" << x << ", " << y << ") is " << got << ", not " << want.level;
        }
    EXPECT_EQ(off, 0) << "image " << kxtest::WriteFailureImage(shot, "zone-plate");
}

INSTANTIATE_TEST_SUITE_P(Screens, ZonePlate, ::testing::ValuesIn(kxtest::kFractionSizes),
                         kxtest::SizeName());

TEST(ZonePlate, NamedPointsAt640x480) {
    // R = 240, the centre at (320, 240).
    const auto shot = kxtest::PaintPattern(209, 640, 480);
    struct Probe {
        int x, y, level;
        const char* why;
    };
    for (const Probe p : {
             Probe{320, 240, 255, "the centre"},
             Probe{321, 240, 255, "s = 1: cos(pi / 480)"},
             Probe{559, 240, 0, "s = 239^2, 119 half turns and a little"},
             Probe{560, 240, 255, "s = R^2 = 60 * 4R"},
             Probe{561, 240, 0, "s = 241^2, 121 half turns and a little"},
             Probe{320, 0, 255, "dy = -R"},
             Probe{320, 1, 0, "dy = -239"},
             Probe{80, 240, 255, "dx = -R"},
             Probe{332, 264, 128, "s = 12^2 + 24^2 = 3R: cos(3 pi / 2) = 0"},
         }) {
        EXPECT_NEAR(GrayOf(shot, p.x, p.y), p.level, 1)
            << "(" << p.x << ", " << p.y << "): " << p.why;
    }
    // One cycle per two pixels at half the shorter side, along the row through the centre.
    for (int x = 556; x <= 564; ++x) EXPECT_EQ(GrayOf(shot, x, 240) > 127, x % 2 == 0) << x;
}

TEST(ZonePlate, SymmetricAboutTheCentre) {
    // An odd size puts the centre W / 2, H / 2 off the middle: mirror where both points exist.
    for (const kxtest::ScreenSize s : {kxtest::ScreenSize{1023, 767}, kxtest::ScreenSize{17, 5}}) {
        const auto shot = kxtest::PaintPattern(209, s.W, s.H);
        const int cx = s.W / 2, cy = s.H / 2;
        for (int y = 0; y < s.H; ++y)
            for (int x = 0; x < s.W; ++x) {
                const int mx = 2 * cx - x, my = 2 * cy - y;
                const COLORREF c = shot.at(x, y);
                if (mx < s.W) {
                    ASSERT_EQ(c, shot.at(mx, y)) << x << ", " << y << " across";
                }
                if (my < s.H) {
                    ASSERT_EQ(c, shot.at(x, my)) << x << ", " << y << " down";
                }
                // Across and down are alike: the level depends on dx^2 + dy^2 alone.
                const int tx = cx + (y - cy), ty = cy + (x - cx);
                if (tx >= 0 && tx < s.W && ty >= 0 && ty < s.H) {
                    ASSERT_EQ(c, shot.at(tx, ty)) << x << ", " << y << " turned";
                }
            }
    }
}

}  // namespace
