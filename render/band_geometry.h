// Where the test card's seven bands lie, and the proportional-value rule that places them.
//
// A value written with a decimal factor, such as trunc(W/2 - 0.2*W), is evaluated as the x87 unit
// evaluates it: the factor is a double, every product and sum is rounded to a 64-bit significand,
// and the result is truncated toward zero. The rule is emulated in integers, so the values are the
// same on machines whose long double is narrower.
#pragma once

#include <cstdint>

namespace render {

// In the card's drawing order.
enum class BandName : std::uint8_t {
    UpperMarkerBox,
    CheckerRow,
    LineWedge,
    GrayRamp,
    SwatchRow,
    LowerMarkerBox,
    ColourBar,
};

// `x0` is the left edge, `y0` the reference row (negative for the top bands on screens much wider
// than high), `w` the width and `h` the band height, W div 20.
struct Band {
    std::uint16_t x0;
    std::int16_t y0;
    std::uint16_t w, h;
    bool operator==(const Band&) const = default;
};

Band BandGeometry(BandName band, std::uint16_t W, std::uint16_t H);

// The marker boxes' vertical line, trunc(x0 + 0.2*w).
std::uint16_t MarkerColumn(const Band& box);

// The disc's radius, trunc((H/2) * 0.8).
std::uint16_t DiscRadius(std::uint16_t H);

}  // namespace render
