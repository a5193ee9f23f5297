// Surfaces of 8 and 10 bits a channel: the conversion between colour values and pixels, and what
// pens, brushes, pattern brushes and copies paint on a surface of either depth.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/desktop.h"
#include "platform/gdi.h"
#include "platform/gdi_objects.h"
#include "platform/surface.h"

using namespace platform;

namespace {

// The rules worked out in floating point, apart from the integer forms under test.
std::uint32_t To10(std::uint32_t v) {
    return std::uint32_t(std::lround(double(v) * 1023.0 / 255.0));
}
std::uint32_t To8(std::uint32_t v) {
    return std::uint32_t(std::lround(double(v) * 255.0 / 1023.0));
}
COLORREF Deep(COLORREF c) {
    return RGB10(std::uint16_t(To10(GetRValue(c))), std::uint16_t(To10(GetGValue(c))),
                 std::uint16_t(To10(GetBValue(c))));
}

TEST(Depth, LayoutFollowsTheDepth) {
    EXPECT_EQ(LayoutForDepth(8), PixelLayout::Xrgb8888);
    EXPECT_EQ(LayoutForDepth(10), PixelLayout::Xrgb2101010);
    EXPECT_EQ(ChannelBits(PixelLayout::Xrgb8888), 8);
    EXPECT_EQ(ChannelBits(PixelLayout::Xrgb2101010), 10);
    EXPECT_EQ(Surface(1, 1, 0, LayoutForDepth(10)).ChannelBits(), 10);
    EXPECT_EQ(Surface(1, 1).ChannelBits(), 8);
}

// Every channel value in every channel, at both depths: the pixel's bits, and back.
TEST(Depth, EveryChannelValueRoundTripsAtBothDepths) {
    constexpr PixelLayout k8 = PixelLayout::Xrgb8888, k10 = PixelLayout::Xrgb2101010;
    int wrong = 0;
    for (std::uint32_t v = 0; v < 256; ++v)
        for (int channel = 0; channel < 3; ++channel) {
            const COLORREF c = v << (8 * channel) | (0x5Au << (8 * ((channel + 1) % 3)));
            const std::uint32_t p = PixelFromColor(c, k8);
            const std::uint32_t word = 0xFF000000u | std::uint32_t(GetRValue(c)) << 16 |
                                       std::uint32_t(GetGValue(c)) << 8 | GetBValue(c);
            wrong += p != word || ColorFromPixel(p, k8) != c;
            // At 10 bits: v * 1023 / 255 rounded, and back to v at 8 bits.
            const std::uint32_t q = PixelFromColor(c, k10);
            wrong += q != PixelFromColor(Deep(c), k10) || ColorFromPixel(q, k10) != Deep(c);
            wrong += PixelFromColor(ColorFromPixel(q, k10), k8) != p;
        }
    for (std::uint32_t v = 0; v < 1024; ++v)
        for (int channel = 0; channel < 3; ++channel) {
            std::uint16_t codes[3] = {0x155, 0x2AA, 0x3FF};
            codes[channel] = std::uint16_t(v);
            const COLORREF c = RGB10(codes[0], codes[1], codes[2]);
            const std::uint32_t p = PixelFromColor(c, k10);
            wrong += p != (0xC0000000u | std::uint32_t(codes[0]) << 20 |
                           std::uint32_t(codes[1]) << 10 | codes[2]);
            wrong += ColorFromPixel(p, k10) != c;
            // At 8 bits a 10-bit code is rounded to nearest.
            const COLORREF narrow = ColorFromPixel(PixelFromColor(c, k8), k8);
            wrong += narrow != RGB(std::uint8_t(To8(codes[0])), std::uint8_t(To8(codes[1])),
                                   std::uint8_t(To8(codes[2])));
        }
    EXPECT_EQ(wrong, 0);
    // Named codes: full, the test card's dark gray and the nearest to a half.
    EXPECT_EQ(PixelFromColor(0xFFFFFF, k10), 0xFFFFFFFFu);
    EXPECT_EQ(ColorFromPixel(PixelFromColor(0x404040, k10), k10), RGB10(257, 257, 257));
    EXPECT_EQ(ColorFromPixel(PixelFromColor(0x808080, k10), k10), RGB10(514, 514, 514));
    EXPECT_EQ(ColorFromPixel(PixelFromColor(RGB10(512, 511, 2), k8), k8), RGB(128, 127, 0));
}

TEST(Depth, PensAndBrushesKeepWhatTheirColourSays) {
    // The high byte of an 8-bit colour value is no colour; an RGB10 value keeps its 30 bits.
    EXPECT_EQ(ColorValue(0x7F0000FFu), 0x0000FFu);
    EXPECT_EQ(ColorValue(RGB10(1023, 1, 512)), RGB10(1023, 1, 512));
    EXPECT_EQ(ColorValue(0xC0000001u), 0x000001u) << "bit 30 set: not an RGB10 value";
    EXPECT_FALSE(IsRGB10(0x00FFFFFF));
    EXPECT_EQ(GetR10Value(RGB10(1, 2, 3)), 1);
    EXPECT_EQ(GetG10Value(RGB10(1, 2, 3)), 2);
    EXPECT_EQ(GetB10Value(RGB10(1, 2, 3)), 3);
}

// The same calls on an 8-bit and a 10-bit screen: every pixel of the deep one is the shallow one's
// colour converted, and RGB10 colours show as themselves on the deep one and rounded on the other.
TEST(Depth, DrawingCallsPaintTheSurfacesDepth) {
    auto draw = [](Surface& screen) {
        SurfaceDC dc(screen);
        const HDC hdc = dc.get();
        // A pattern brush from a two-colour 8-bit bitmap, a solid brush, a pen, a line.
        std::vector<COLORREF> bits(64);
        for (std::size_t i = 0; i < bits.size(); ++i)
            bits[i] = (i + i / 8) % 2 ? 0x336699 : 0xFFFFFF;
        const Bitmap bitmap{CreateBitmapFromPixels(8, 8, bits)};
        LOGBRUSH lb{};
        lb.lbStyle = BS_PATTERN;
        lb.lbHatch = std::int16_t(bitmap.get());
        const Brush pattern{CreateBrushIndirect(&lb)};
        const Brush deep{CreateSolidBrush(RGB10(1, 514, 1000))};
        const Pen pen{CreatePen(PS_SOLID, 1, 0x0000FF)};
        const Selected pickedPen(hdc, pen.get());
        {
            const Selected picked(hdc, pattern.get());
            Rectangle(hdc, 0, 0, 16, 8);
        }
        {
            const Selected picked(hdc, deep.get());
            Ellipse(hdc, 2, 8, 14, 16);
        }
        MoveTo(hdc, 0, 15);
        LineTo(hdc, 16, 12);
        // A copy from an 8-bit bitmap and from one with 10-bit codes.
        const Bitmap flat{CreateBitmapFromPixels(2, 1, std::vector<COLORREF>{0x010203, 0xFEFDFC})};
        const Bitmap fine{
            CreateBitmapFromPixels(2, 1, std::vector<COLORREF>{RGB10(3, 2, 1), RGB10(1021, 0, 7)})};
        const MemoryDC mem{CreateCompatibleDC(hdc)};
        {
            const Selected into(mem.get(), flat.get());
            BitBlt(hdc, 0, 16, 2, 1, mem.get(), 0, 0, SRCCOPY);
        }
        {
            const Selected into(mem.get(), fine.get());
            BitBlt(hdc, 2, 16, 2, 1, mem.get(), 0, 0, SRCCOPY);
        }
        EXPECT_EQ(GetChannelBits(hdc), screen.ChannelBits());
        EXPECT_EQ(GetChannelBits(mem.get()), 8);
    };
    Surface shallow(16, 17, 0x404040), deep(16, 17, 0x404040, LayoutForDepth(10));
    draw(shallow);
    draw(deep);
    int wrong = 0;
    for (int y = 0; y < 17; ++y)
        for (int x = 0; x < 16; ++x) {
            const COLORREF want = y == 16 && x == 2   ? RGB10(3, 2, 1)
                                  : y == 16 && x == 3 ? RGB10(1021, 0, 7)
                                  : shallow.PixelAt(x, y) == RGB(0, 128, 249)
                                      ? RGB10(1, 514, 1000)
                                      : Deep(shallow.PixelAt(x, y));
            wrong += deep.PixelAt(x, y) != want;
        }
    EXPECT_EQ(wrong, 0);
    // The 8-bit screen shows the RGB10 brush and bitmap rounded.
    EXPECT_EQ(shallow.PixelAt(8, 12), RGB(0, 128, 249));
    EXPECT_EQ(shallow.PixelAt(2, 16), RGB(1, 0, 0));
    EXPECT_EQ(shallow.PixelAt(3, 16), RGB(255, 0, 2));
    // The pattern and the pen reached both.
    EXPECT_EQ(shallow.PixelAt(1, 1), 0xFFFFFFu);
    EXPECT_EQ(shallow.PixelAt(2, 1), 0x336699u);
    EXPECT_EQ(deep.PixelAt(2, 1), RGB10(To10(0x99), To10(0x66), To10(0x33)));
    EXPECT_EQ(deep.PixelAt(0, 0), RGB10(1023, 0, 0));
}

}  // namespace
