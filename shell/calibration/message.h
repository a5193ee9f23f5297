// What a calibration program asks to be shown: a background and rectangles of colour, read from
// one message of either dialect the programs send.
//
//   <calibration><color red= green= blue= bits=/><background .../><geometry x= y= cx= cy=/>
//   </calibration>
//   <calibration><shapes><rectangle><color .../><geometry .../></rectangle>...</shapes>
//   </calibration>
//
// Colours are integers of `bits` bits (1 to 16, 8 when absent); geometry is fractions of the
// screen's width and height, with a decimal point or a decimal comma.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace calibration {

// A colour as received: each channel 0 .. 2^bits - 1.
struct Colour {
    std::uint16_t red = 0, green = 0, blue = 0;
    std::uint8_t bits = 8;
    bool operator==(const Colour&) const = default;
};

// A non-negative decimal number kept exactly as written: whole + fraction digits. Values of 2 and
// more are kept as 2: every screen position they lead to lies on or past the far edge, as 2 does.
struct Decimal {
    std::uint32_t whole = 0;
    std::string fraction;  // decimal digits after the separator, no trailing zeros

    // floor(value * m) for m up to 2^20, exactly.
    std::uint64_t FloorTimes(std::uint32_t m) const;
    // The exact sum (kept at 2 and more likewise).
    Decimal operator+(const Decimal& other) const;
    double ToDouble() const;
    std::string ToString() const;  // "0.45", "1", "2"
    bool operator==(const Decimal&) const = default;

    // Reads "0.4500", "0,45", "1", ".5"; false with `error` set for anything else (a sign, an
    // exponent, "nan", "inf", digits beyond a sane length).
    static bool Parse(std::string_view text, Decimal& out, std::string& error);
};

struct Geometry {
    Decimal x, y, cx, cy;  // top-left corner, width and height, as fractions of the screen
    bool operator==(const Geometry&) const = default;
};

struct Patch {
    Colour colour;
    Geometry geometry;
    bool operator==(const Patch&) const = default;
};

enum class Dialect : std::uint8_t { Single, Shapes };

// One message: the background over the whole screen, then the patches in order over it.
struct PatchSet {
    Dialect dialect = Dialect::Single;
    Colour background;  // black in the shapes dialect
    std::vector<Patch> patches;
    bool operator==(const PatchSet&) const = default;
};

// The most rectangles one message may hold.
constexpr std::size_t kMaxPatches = 256;

// Parses one message's XML. False with `error` set to one line (quoted input escaped) when the
// message is not exactly one of the two dialects with valid values; `out` is then unchanged.
bool ParseMessage(std::string_view xml, PatchSet& out, std::string& error);

}  // namespace calibration
