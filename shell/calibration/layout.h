// Where and in which code values a patch set lands on a screen of W x H device pixels at a depth
// of d bits a channel, and its painting through the drawing layer.
//
// A patch covers left <= x < right, top <= y < bottom with
//   left = floor(x W + 1/2), top = floor(y H + 1/2),
//   right = floor((x + cx) W + 1/2), bottom = floor((y + cy) H + 1/2), clipped to the screen;
// a value v of b bits is shown as floor(v (2^d - 1) / (2^b - 1) + 1/2). Both are worked out in
// integers from the decimals as written, so ties round up exactly.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/gdi.h"
#include "shell/calibration/message.h"

namespace calibration {

struct DeviceRect {
    std::int32_t left = 0, top = 0, right = 0, bottom = 0;  // half-open
    bool Empty() const { return right <= left || bottom <= top; }
    bool operator==(const DeviceRect&) const = default;
};

struct Code {
    std::uint16_t red = 0, green = 0, blue = 0;  // 0 .. 2^depth - 1
    bool operator==(const Code&) const = default;
};

struct PlacedPatch {
    DeviceRect rect;
    Code code;
    bool operator==(const PlacedPatch&) const = default;
};

struct Layout {
    int width = 0, height = 0, depth = 8;
    Code background;
    std::vector<PlacedPatch> patches;  // in drawing order, empty rectangles kept
};

// The largest screen side laid out; the drawing layer's coordinates stop at 32767 anyway.
constexpr int kMaxSide = 32767;

// v of `bits` bits (1..16) at `depth` bits (1..16).
std::uint16_t ScaleValue(std::uint32_t v, int bits, int depth);
Code ScaleColour(const Colour& c, int depth);
// One edge: floor(fraction * size + 1/2), clipped to 0..size.
std::int32_t Edge(const Decimal& fraction, int size);
DeviceRect Place(const Geometry& g, int width, int height);
// `width` and `height` from 1 to kMaxSide, `depth` from 1 to 16.
Layout LayOut(const PatchSet& set, int width, int height, int depth);

// Paints a layout of the context's depth (8 or 10 bits) on it, every code exactly: the
// background over (0, 0, width, height), then each
// patch's rectangle exactly, drawn as a Rectangle with a pen and a brush of its colour, whose
// outline and inside together cover the half-open rectangle. Selects the context's old tools
// back and deletes what it made. False (nothing drawn) for a depth the context has not.
bool PaintLayout(platform::HDC hdc, const Layout& layout);

// For the overlay: the last patch as received and as shown, and its rectangle in pixels; a few
// short lines.
std::string Describe(const PatchSet& set, const Layout& layout);

}  // namespace calibration
