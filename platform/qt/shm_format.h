// Which shared-memory format the Wayland presenter sends its frames in, and the copy of a row
// of the screen surface into it: no toolkit and no Wayland library here, so both can be tried on
// any list of formats.
#pragma once

#include <algorithm>
#include <cstdint>
#include <span>

#include "platform/surface.h"

namespace platform::qt {

// The compositor's format codes for the formats used here (wl_shm's, the fourcc codes but for
// the two 8-bit ones). Each names a 32-bit word, high bits first:
//   XRGB8888     xxxxxxxx RRRRRRRR GGGGGGGG BBBBBBBB
//   XRGB2101010  xx RRRRRRRRRR GGGGGGGGGG BBBBBBBBBB   (the surface's 10-bit word as it is)
//   XBGR2101010  xx BBBBBBBBBB GGGGGGGGGG RRRRRRRRRR
enum class ShmFormat : std::uint32_t {
    Xrgb8888 = 1,
    Xrgb2101010 = 0x30335258,  // 'XR30'
    Xbgr2101010 = 0x30334258,  // 'XB30'
};

// The format for frames of `layout` among those the compositor offers: a 10-bit frame goes in a
// 10-bit format, the surface's own first; anything else, or where none is offered, in XRGB8888,
// which every compositor must take.
constexpr ShmFormat ChooseShmFormat(PixelLayout layout, std::span<const std::uint32_t> offered) {
    if (layout == PixelLayout::Xrgb2101010)
        for (ShmFormat f : {ShmFormat::Xrgb2101010, ShmFormat::Xbgr2101010})
            if (std::find(offered.begin(), offered.end(), std::uint32_t(f)) != offered.end())
                return f;
    return ShmFormat::Xrgb8888;
}

// The bits a channel that frames can reach the compositor with: 10 where it offers a 10-bit
// format, else 8.
constexpr int ShmChannelBits(std::span<const std::uint32_t> offered) {
    return ChooseShmFormat(PixelLayout::Xrgb2101010, offered) == ShmFormat::Xrgb8888 ? 8 : 10;
}

// Copies a row of 10-bit surface pixels into a buffer of `format`, a 10-bit one, every code as
// it is: the padding bits set, red and blue changing places for XBGR2101010.
constexpr void CopyRow10(std::span<const std::uint32_t> from, std::uint32_t* to, ShmFormat format) {
    if (format == ShmFormat::Xrgb2101010) {
        std::copy(from.begin(), from.end(), to);
        return;
    }
    for (std::uint32_t p : from)
        *to++ = (p & 0xC00FFC00u) | ((p & 0x3FFu) << 20) | ((p >> 20) & 0x3FFu);
}

}  // namespace platform::qt
