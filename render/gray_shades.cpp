// The gray-shade ramp (103): one pen a column, black to nearly white across the upper half and
// the same ramp mirrored in the lower half.
#include "platform/gdi_objects.h"
#include "render/canvas.h"

namespace render {

using namespace platform;

void DrawGrayShades(const Canvas& c) {
    const auto half = std::int16_t(c.H / 2);
    for (std::int16_t i = 0; std::uint16_t(i) < c.W; ++i) {
        // 255 * i / W truncated. In 32 bits this is exact, and it equals the floating-point
        // quotient truncated: a fraction of at least 1/W never rounds up to the next integer.
        const auto v = std::uint8_t(std::uint32_t(255) * std::uint32_t(i) / c.W);
        const Pen tp{CreatePen(PS_SOLID, 1, RGB(v, v, v))};
        SelectObject(c.hdc, tp.get());
        MoveTo(c.hdc, i, 0);
        LineTo(c.hdc, i, half);
        // For i = 0 this is column W, just off the screen: column 0 of the lower half stays as
        // the wipe left it.
        const auto mirrored = std::int16_t(c.W - std::uint16_t(i));
        MoveTo(c.hdc, mirrored, half);
        LineTo(c.hdc, mirrored, std::int16_t(c.H));
        SelectObject(c.hdc, c.t.PBLK);  // then tp is deleted
    }
}

}  // namespace render
