// The eighteen patterns on a screen of 10 bits a channel: the same calls, and every pixel the
// 8-bit one's colour with each code scaled by v * 1023 / 255, rounded.
#include <gtest/gtest.h>

#include <cmath>

#include "render/render.h"
#include "support/screen.h"

using namespace platform;

namespace {

COLORREF Converted(COLORREF c) {
    auto to10 = [](std::uint8_t v) {
        return std::uint16_t(std::lround(double(v) * 1023.0 / 255.0));
    };
    return RGB10(to10(GetRValue(c)), to10(GetGValue(c)), to10(GetBValue(c)));
}

struct Case {
    int W, H;
};

class Eighteen : public ::testing::TestWithParam<Case> {};

TEST_P(Eighteen, ShowTheirColoursConvertedAtTenBits) {
    const auto [W, H] = GetParam();
    for (const render::PatternInfo& p : render::Patterns()) {
        if (p.id > 120) continue;  // the eighteen; the others work in levels of their own
        SCOPED_TRACE(p.id);
        const kxtest::Screenshot at8 = kxtest::PaintPattern(p.id, W, H, 8);
        const kxtest::Screenshot at10 = kxtest::PaintPattern(p.id, W, H, 10);
        EXPECT_EQ(kxtest::Normalised(at10.calls), kxtest::Normalised(at8.calls));
        EXPECT_EQ(at10.misuses, 0);
        EXPECT_TRUE(kxtest::PixelsMatch(at10, std::to_string(p.id),
                                        [&](int x, int y) { return Converted(at8.at(x, y)); }));
    }
}

INSTANTIATE_TEST_SUITE_P(Sizes, Eighteen,
                         ::testing::Values(Case{640, 480}, Case{1023, 767}, Case{17, 5}),
                         kxtest::SizeName{});

// Named points of the test card worked out by hand: the dark-gray field 0x404040 and the white
// grid.
TEST(TestCardAtTenBits, CodesAtNamedPoints) {
    const kxtest::Screenshot card = kxtest::PaintPattern(107, 640, 480, 10);
    EXPECT_EQ(card.at(1, 1), RGB10(257, 257, 257));
    EXPECT_EQ(card.at(0, 0), RGB10(1023, 1023, 1023));
}

}  // namespace
