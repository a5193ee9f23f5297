// The band geometry and an integer emulation of the x87 arithmetic it is defined by.
//
// [SECTION] 128-bit integers
// [SECTION] Extended-precision values
// [SECTION] The bands
#include "render/band_geometry.h"

#include <array>
#include <bit>
#include <cstddef>

namespace render {

namespace {

// [SECTION] 128-bit integers ----------------------------------------------------------------------

// Unsigned, just wide enough for the exact values below (at most 74 bits).
struct U128 {
    std::uint64_t hi = 0, lo = 0;
};

constexpr U128 Shl(U128 v, int s) {
    if (s == 0) return v;
    if (s >= 64) return {v.lo << (s - 64), 0};
    return {(v.hi << s) | (v.lo >> (64 - s)), v.lo << s};
}
constexpr U128 Shr(U128 v, int s) {
    if (s == 0) return v;
    if (s >= 64) return {0, v.hi >> (s - 64)};
    return {v.hi >> s, (v.lo >> s) | (v.hi << (64 - s))};
}
constexpr U128 Add(U128 a, U128 b) {
    const std::uint64_t lo = a.lo + b.lo;
    return {a.hi + b.hi + (lo < a.lo ? 1u : 0u), lo};
}
// Needs a >= b.
constexpr U128 Sub(U128 a, U128 b) {
    return {a.hi - b.hi - (a.lo < b.lo ? 1u : 0u), a.lo - b.lo};
}
constexpr bool Less(U128 a, U128 b) {
    return a.hi != b.hi ? a.hi < b.hi : a.lo < b.lo;
}
constexpr int BitWidth(U128 v) {
    return v.hi ? 64 + int(std::bit_width(v.hi)) : int(std::bit_width(v.lo));
}

// [SECTION] Extended-precision values ------------------------------------------------------------

// Values are held exactly in units of 2^-57: a double factor near 0.05 has its last bit there, and
// no factor here is smaller, so every product of a factor and an integer and every sum is exact
// before it is rounded.
constexpr int kFractionBits = 57;

struct Extended {
    bool negative = false;
    U128 magnitude;
};

// To a 64-bit significand, to nearest, ties to even.
constexpr Extended Round(Extended v) {
    const int excess = BitWidth(v.magnitude) - 64;
    if (excess <= 0) return v;
    U128 kept = Shr(v.magnitude, excess);
    const U128 dropped = Sub(v.magnitude, Shl(kept, excess));
    const U128 half = Shl(U128{0, 1}, excess - 1);
    if (Less(half, dropped) || (!Less(dropped, half) && (kept.lo & 1)))
        kept = Add(kept, U128{0, 1});
    return {v.negative, Shl(kept, excess)};
}

constexpr Extended FromInt(std::int32_t n) {
    const auto magnitude = std::uint64_t(n < 0 ? -std::int64_t(n) : std::int64_t(n));
    return {n < 0, Shl(U128{0, magnitude}, kFractionBits)};
}

constexpr Extended Negate(Extended v) {
    v.negative = !v.negative;
    return v;
}

constexpr Extended Plus(Extended a, Extended b) {
    if (a.negative == b.negative) return Round({a.negative, Add(a.magnitude, b.magnitude)});
    if (Less(a.magnitude, b.magnitude)) return Round({b.negative, Sub(b.magnitude, a.magnitude)});
    return Round({a.negative, Sub(a.magnitude, b.magnitude)});
}

// Toward zero.
constexpr std::int32_t Trunc(Extended v) {
    const auto whole = std::int32_t(Shr(v.magnitude, kFractionBits).lo);
    return v.negative ? -whole : whole;
}

// A positive double as mantissa * 2^(shift - 57).
struct Factor {
    std::uint64_t mantissa;
    int shift;
};

consteval Factor MakeFactor(double f) {
    const auto bits = std::bit_cast<std::uint64_t>(f);
    const int exponent = int((bits >> 52) & 0x7FF);
    const Factor out{(bits & ((std::uint64_t{1} << 52) - 1)) | (std::uint64_t{1} << 52),
                     exponent - 1075 + kFractionBits};
    if (f <= 0 || exponent == 0 || out.shift < 0) throw "factor out of the emulated range";
    return out;
}

constexpr Extended Times(Factor f, std::uint16_t n) {
    // The mantissa is split at bit 32 so that each partial product fits in 64 bits.
    const U128 high{0, (f.mantissa >> 32) * n};
    const U128 low{0, (f.mantissa & 0xFFFFFFFFu) * n};
    return Round({false, Shl(Add(Shl(high, 32), low), f.shift)});
}

// [SECTION] The bands ----------------------------------------------------------------------------

// 0.2 - 0.05 in double precision: the double just above the one nearest 0.15.
constexpr double kCheckerSwatchFactor = 0.2 - 0.05;
static_assert(std::bit_cast<std::uint64_t>(kCheckerSwatchFactor) ==
              std::bit_cast<std::uint64_t>(0.15) + 1);

constexpr Factor kBandHeight = MakeFactor(0.05);
constexpr Factor kMarker = MakeFactor(0.2);
constexpr Factor kDisc = MakeFactor(0.8);

// x0 = trunc(W/2 - x0Factor*W); y0 = trunc(H/2 -+ yFactor*W [+ 1]); w = trunc(wFactor*W).
struct BandRule {
    Factor x0Factor;
    bool yBelowCentre;
    Factor yFactor;
    bool yPlusOne;
    Factor wFactor;
};

constexpr std::array<BandRule, 7> kBands{{
    {MakeFactor(0.2), false, MakeFactor(0.2), false, MakeFactor(0.4)},
    {MakeFactor(0.25), false, MakeFactor(kCheckerSwatchFactor), false, MakeFactor(0.5)},
    {MakeFactor(0.28), false, MakeFactor(0.1), false, MakeFactor(0.56)},
    {MakeFactor(0.28), true, MakeFactor(0.1), false, MakeFactor(0.56)},
    {MakeFactor(0.25), true, MakeFactor(kCheckerSwatchFactor), true, MakeFactor(0.5)},
    {MakeFactor(0.2), true, MakeFactor(0.2), true, MakeFactor(0.4)},
    {MakeFactor(0.15), true, MakeFactor(0.25), true, MakeFactor(0.3)},
}};

}  // namespace

Band BandGeometry(BandName band, std::uint16_t W, std::uint16_t H) {
    const BandRule& r = kBands[std::size_t(band)];
    const std::uint16_t halfW = W >> 1, halfH = H >> 1;
    const Extended offset = Times(r.yFactor, W);
    Extended y = Plus(FromInt(halfH), r.yBelowCentre ? offset : Negate(offset));
    if (r.yPlusOne) y = Plus(y, FromInt(1));
    return Band{std::uint16_t(Trunc(Plus(FromInt(halfW), Negate(Times(r.x0Factor, W))))),
                std::int16_t(Trunc(y)), std::uint16_t(Trunc(Times(r.wFactor, W))),
                std::uint16_t(Trunc(Times(kBandHeight, W)))};
}

std::uint16_t MarkerColumn(const Band& box) {
    return std::uint16_t(Trunc(Plus(FromInt(box.x0), Times(kMarker, box.w))));
}

std::uint16_t DiscRadius(std::uint16_t H) {
    return std::uint16_t(Trunc(Times(kDisc, std::uint16_t(H >> 1))));
}

}  // namespace render
