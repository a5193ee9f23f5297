// The Wayland presenter's choice of shared-memory format among what a compositor lists, and the
// copy of 10-bit pixels into it, checked against the formats' bit layouts written out by hand.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/qt/shm_format.h"

namespace {

using namespace platform;
using platform::qt::ShmFormat;

constexpr std::uint32_t kArgb8888 = 0, kXrgb8888 = 1, kXr30 = 0x30335258, kXb30 = 0x30334258;
constexpr std::uint32_t kAr30 = 0x30335241, kRgb565 = 0x36314752;

TEST(ShmFormat, ChoosesTenBitsOnlyWhereOfferedAndAskedFor) {
    struct Case {
        std::vector<std::uint32_t> offered;
        ShmFormat deep;  // for a 10-bit frame
        int bits;
    };
    const Case cases[] = {
        {{}, ShmFormat::Xrgb8888, 8},
        {{kArgb8888, kXrgb8888}, ShmFormat::Xrgb8888, 8},
        // Alpha formats and others of ten bits are not ours to send.
        {{kArgb8888, kXrgb8888, kAr30, kRgb565}, ShmFormat::Xrgb8888, 8},
        {{kArgb8888, kXrgb8888, kXb30}, ShmFormat::Xbgr2101010, 10},
        {{kXr30, kArgb8888, kXrgb8888}, ShmFormat::Xrgb2101010, 10},
        // The surface's own layout wins wherever it is listed.
        {{kArgb8888, kXrgb8888, kAr30, kXr30, kXb30}, ShmFormat::Xrgb2101010, 10},
        {{kXb30, kXr30}, ShmFormat::Xrgb2101010, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.offered));
        EXPECT_EQ(qt::ChooseShmFormat(PixelLayout::Xrgb2101010, c.offered), c.deep);
        EXPECT_EQ(qt::ShmChannelBits(c.offered), c.bits);
        // An 8-bit frame always goes as XRGB8888.
        EXPECT_EQ(qt::ChooseShmFormat(PixelLayout::Xrgb8888, c.offered), ShmFormat::Xrgb8888);
    }
}

TEST(ShmFormat, CopiesTenBitCodesWithoutLoss) {
    // Red, green and blue codes that tell every bit apart: red 0x2A5, green 0x15A, blue 0x3C3,
    // and the extremes.
    struct Code {
        std::uint32_t r, g, b;
    };
    const Code codes[] = {{0x2A5, 0x15A, 0x3C3}, {0, 0, 0},          {1023, 0, 1},
                          {1, 1023, 0},          {1023, 1023, 1023}, {512, 4, 1022}};
    std::vector<std::uint32_t> surface;
    for (const Code& c : codes)
        surface.push_back(
            PixelFromColor(RGB10(std::uint16_t(c.r), std::uint16_t(c.g), std::uint16_t(c.b)),
                           PixelLayout::Xrgb2101010));
    std::vector<std::uint32_t> xr30(surface.size()), xb30(surface.size());
    qt::CopyRow10(surface, xr30.data(), ShmFormat::Xrgb2101010);
    qt::CopyRow10(surface, xb30.data(), ShmFormat::Xbgr2101010);
    for (std::size_t i = 0; i < std::size(codes); ++i) {
        const Code& c = codes[i];
        SCOPED_TRACE(i);
        // x:R:G:B and x:B:G:R, 2:10:10:10 from the top bit down; the padding bits set.
        EXPECT_EQ(xr30[i], 0xC0000000u | c.r << 20 | c.g << 10 | c.b);
        EXPECT_EQ(xb30[i], 0xC0000000u | c.b << 20 | c.g << 10 | c.r);
    }
}

}  // namespace
