/*
 * Turns a patch set into pixel rectangles and code values for one screen size and depth, then
 * paints or describes the result. LayOut clamps the size and depth once, and Place and ScaleColour
 * work from the clamped values. PaintLayout draws the background first and the patches over it in
 * message order, so a later patch covers an earlier one. Positions and colours are computed in
 * integers, so no floating-point rounding can move an edge.
 */
#include "shell/calibration/layout.h"

#include <algorithm>

#include "platform/gdi_objects.h"

namespace calibration {

using namespace platform;

std::uint16_t ScaleValue(std::uint32_t v, int bits, int depth) {
    // floor(v M / N + 1/2) = floor((2 v M + N) / 2N), exact in 64 bits for 16-bit operands.
    const std::uint64_t n = (std::uint64_t{1} << bits) - 1;
    const std::uint64_t m = (std::uint64_t{1} << depth) - 1;
    // 128 of 8 bits at depth 10: (2 * 128 * 1023 + 255) / 510 = 262143 / 510, which gives 514.
    // bits must be at least 1, or n would be 0 and the division undefined; ColourOf sees to that
    // for parsed colours.
    return std::uint16_t((2 * std::uint64_t(v) * m + n) / (2 * n));
}

Code ScaleColour(const Colour& c, int depth) {
    return Code{ScaleValue(c.red, c.bits, depth), ScaleValue(c.green, c.bits, depth),
                ScaleValue(c.blue, c.bits, depth)};
}

std::int32_t Edge(const Decimal& fraction, int size) {
    // floor(f s + 1/2) = floor((floor(2 f s) + 1) / 2): only the whole part of 2 f s matters.
    const std::uint64_t e = (fraction.FloorTimes(2 * std::uint32_t(size)) + 1) / 2;
    // Half of 5 pixels: FloorTimes(10) is 5, and (5 + 1) / 2 gives 3. The min clips fractions
    // above 1 to the far edge; a Decimal is never negative, so 0 needs no clip.
    return std::int32_t(std::min<std::uint64_t>(e, std::uint64_t(size)));
}

// The right edge is rounded from the sum x + cx, not from a rounded width, so patches that touch
// in the message touch on the screen. At width 10, x 0.25 and cx 0.25 give 3 to 5, and a patch at
// x 0.5 starts at 5.
DeviceRect Place(const Geometry& g, int width, int height) {
    return DeviceRect{Edge(g.x, width), Edge(g.y, height), Edge(g.x + g.cx, width),
                      Edge(g.y + g.cy, height)};
}

Layout LayOut(const PatchSet& set, int width, int height, int depth) {
    Layout l;
    l.width = std::clamp(width, 1, kMaxSide);
    l.height = std::clamp(height, 1, kMaxSide);
    l.depth = std::clamp(depth, 1, 16);
    l.background = ScaleColour(set.background, l.depth);
    // An empty rectangle stays in the list so that the placed patches match the set one to one;
    // Describe pairs the last of each.
    for (const Patch& p : set.patches)
        l.patches.push_back(
            PlacedPatch{Place(p.geometry, l.width, l.height), ScaleColour(p.colour, l.depth)});
    return l;
}

namespace {

void Fill(HDC hdc, const DeviceRect& r, const Code& c, int depth) {
    const COLORREF colour =
        depth == 10 ? RGB10(c.red, c.green, c.blue)
                    : RGB(std::uint8_t(c.red), std::uint8_t(c.green), std::uint8_t(c.blue));
    const Pen pen{CreatePen(PS_SOLID, 1, colour)};
    const Brush brush{CreateSolidBrush(colour)};
    // Declared after the pen and the brush, so destroyed before them: the old tools are back in
    // the context before these are deleted.
    const Selected withPen(hdc, pen.get()), withBrush(hdc, brush.get());
    // The casts cannot wrap for a layout made by LayOut: it holds both sides to kMaxSide, and Edge
    // clips to the side.
    Rectangle(hdc, std::int16_t(r.left), std::int16_t(r.top), std::int16_t(r.right),
              std::int16_t(r.bottom));
}

}  // namespace

bool PaintLayout(HDC hdc, const Layout& layout) {
    // Codes are scaled for one depth and would show as other colours at another, so the check
    // comes before any drawing.
    if (layout.depth != GetChannelBits(hdc)) return false;
    Fill(hdc, DeviceRect{0, 0, layout.width, layout.height}, layout.background, layout.depth);
    for (const PlacedPatch& p : layout.patches)
        if (!p.rect.Empty()) Fill(hdc, p.rect, p.code, layout.depth);
    return true;
}

std::string Describe(const PatchSet& set, const Layout& layout) {
    auto colour = [](const Colour& c) {
        return std::to_string(c.red) + " " + std::to_string(c.green) + " " +
               std::to_string(c.blue) + " (" + std::to_string(c.bits) + " bits)";
    };
    auto code = [&](const Code& c) {
        return std::to_string(c.red) + " " + std::to_string(c.green) + " " +
               std::to_string(c.blue) + " (" + std::to_string(layout.depth) + " bits)";
    };
    std::string s = "Background " + colour(set.background) + " shown " + code(layout.background);
    // back() needs a non-empty vector, and patches can only be paired when the counts agree;
    // otherwise the background line stands alone.
    if (set.patches.empty() || layout.patches.size() != set.patches.size()) return s;
    const Patch& p = set.patches.back();
    const PlacedPatch& placed = layout.patches.back();
    const Geometry& g = p.geometry;
    s += "\nPatch " + colour(p.colour) + " shown " + code(placed.code);
    s += "\nAt x " + g.x.ToString() + " y " + g.y.ToString() + " cx " + g.cx.ToString() + " cy " +
         g.cy.ToString();
    s += "\nPixels " + std::to_string(placed.rect.left) + "," + std::to_string(placed.rect.top) +
         " to " + std::to_string(placed.rect.right) + "," + std::to_string(placed.rect.bottom) +
         " (" + std::to_string(placed.rect.right - placed.rect.left) + " x " +
         std::to_string(placed.rect.bottom - placed.rect.top) + ")";
    if (set.patches.size() > 1) s += '\n' + std::to_string(set.patches.size()) + " rectangles";
    return s;
}

}  // namespace calibration
