// The one conversion between colour values and stored pixels.
#include <gtest/gtest.h>

#include "platform/surface.h"

using namespace platform;

namespace {

// Every colour value: the pixel is the 32-bit word 0xFFRRGGBB, and converts back to the value.
TEST(PixelLayout, EveryColourRoundTripsThroughItsWord) {
    ASSERT_EQ(kPixelLayout, PixelLayout::Xrgb8888);
    int wrong = 0;
    for (std::uint32_t r = 0; r < 256; ++r)
        for (std::uint32_t g = 0; g < 256; ++g)
            for (std::uint32_t b = 0; b < 256; ++b) {
                const COLORREF c = r | (g << 8) | (b << 16);
                const std::uint32_t p = PixelFromColor(c);
                wrong += p != (0xFF000000u | (r << 16) | (g << 8) | b) || ColorFromPixel(p) != c;
            }
    EXPECT_EQ(wrong, 0);
    // The high byte of a colour value is not a colour; the pixel's is not read back.
    EXPECT_EQ(PixelFromColor(0x7F0000FFu), 0xFFFF0000u);
    EXPECT_EQ(ColorFromPixel(0x00FF0000u), 0x0000FFu);
}

TEST(PixelLayout, SurfacesStoreTheWord) {
    Surface s(2, 1, RGB(0x12, 0x34, 0x56));
    EXPECT_EQ(s.Pixels()[0], 0xFF123456u);
    EXPECT_EQ(s.PixelAt(1, 0), RGB(0x12, 0x34, 0x56));
}

}  // namespace
