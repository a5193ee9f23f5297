// The zone plate (209): rings centred on the screen that reach one cycle per two pixels at half
// the shorter side, so that any resampling between the program and the panel shows as moire.
//
// The level at (x, y) depends on s = dx^2 + dy^2 alone, through cos(pi s / 2R), which repeats when
// s grows by 4R. So the picture repeats every 2R pixels across and down (moving 2R changes s by a
// multiple of 4R), and it is its own mirror image about dx = 0 and dy = 0. A period of rows, a
// period or more of each, make a bitmap whose palette holds the colours of s modulo 4R and whose
// rows are worked out only as the rasteriser copies them, on whichever of its threads writes the
// screen rows that show them. Row dy depends on dy^2 modulo 4R alone, which on the usual screens
// takes a fifth to two thirds as many values as |dy| does, dy and -dy being only the nearest rows
// alike: the bitmap says which rows repeat, and each row that differs is worked out once. The
// cosine of s modulo 4R is that of s to within rounding, which may move a level that lies on a half
// by one.
#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

#include "platform/gdi_objects.h"
#include "render/canvas.h"

namespace render {

using namespace platform;

namespace {

// The level of N steps where dx^2 + dy^2 = s, for s below 4R.
std::uint32_t ZoneLevel(std::uint32_t N, std::uint32_t R, std::uint32_t s) {
    const double c = std::cos(std::numbers::pi * double(s) / (2.0 * double(R)));
    return std::uint32_t(std::floor(double(N - 1) * (1.0 + c) / 2.0 + 0.5));
}

// The bitmap row for the screen rows with dy = q or -q modulo 2R: whole periods of 2R columns,
// dx = 0 at column R of each. Palette entry s is the colour where s = dx^2 + dy^2
// modulo 4R, given twice over so that s below 8R needs no reduction; squares[d] is d^2 modulo 4R
// for d = 0 .. R.
void MakeZoneRow(std::uint32_t R, const std::uint32_t* squares, std::uint32_t q,
                 const std::uint32_t* palette, std::span<std::uint32_t> out) {
    const std::uint32_t period = 2 * R;
    const std::uint32_t q2 = std::uint32_t(std::uint64_t(q) * q % (4 * R));
    std::uint32_t* row = out.data();
    // dx = d at column R + d and at R - d; dx = R (the same as -R) at column 0. Each look-up is
    // stored on both sides at once: a second pass reading the right half back costs more.
    std::uint32_t* centre = row + R;
    const std::uint32_t* shade = palette + q2;
    centre[0] = shade[squares[0]];
    for (std::uint32_t d = 1; d < R; ++d) {
        const std::uint32_t level = shade[squares[d]];
        centre[d] = level;
        *(centre - d) = level;
    }
    row[0] = palette[squares[R] + q2];
    for (std::size_t x = period; x < out.size(); x += period) std::copy_n(row, period, row + x);
}

}  // namespace

void DrawZonePlate(const Canvas& c) {
    const std::uint32_t W = c.W, H = c.H;
    // A screen one pixel high or wide has no half side; a radius of 1 still gives it the rule.
    const std::uint32_t R = std::max<std::uint32_t>(std::min(W, H) / 2, 1);
    const std::uint32_t period = 2 * R, P = 4 * R;
    const std::uint32_t cx = W / 2, cy = H / 2;

    // The cosine over a quarter period gives the rest: cos(pi s / 2R) is -cos(pi (2R - s) / 2R)
    // and cos(pi (4R - s) / 2R). Checked for every R up to 16383 at 8 and 10 bits, the levels are
    // those of each cosine worked out, but at s = 3R, whose cosine of 0 in rounding lands the level
    // on the other side of a half from s = R's.
    std::vector<std::uint32_t> level(P);
    for (std::uint32_t s = 0; s < P; ++s)
        level[s] = s <= R       ? ZoneLevel(c.N, R, s)
                   : s <= 2 * R ? c.N - 1 - level[2 * R - s]
                                : level[P - s];
    level[3 * R] = ZoneLevel(c.N, R, 3 * R);
    std::vector<COLORREF> shade(2 * P);
    for (std::uint32_t s = 0; s < P; ++s) shade[s] = shade[P + s] = GrayLevel(c.N, level[s]);
    auto squares = std::make_shared<std::vector<std::uint32_t>>(R + 1);
    for (std::uint32_t d = 0; d <= R; ++d) (*squares)[d] = std::uint32_t(std::uint64_t(d) * d % P);

    // A bitmap row holds whole periods; at least 512 columns where the screen is that wide, so
    // that a screen row takes few copies.
    const std::uint32_t S = period * ((std::min(W, 512u) + period - 1) / period);
    // Bitmap row j shows dy = j - R; the rows with the same dy^2 modulo 4R repeat the first of
    // them, which has dy <= 0: the maker is asked for j <= R.
    std::vector<std::int32_t> same(period), firstRow(P, -1);
    for (std::uint32_t j = 0; j < period; ++j) {
        const std::uint32_t q = j < R ? R - j : j - R;
        std::int32_t& first = firstRow[(*squares)[q]];
        if (first < 0) first = std::int32_t(j);
        same[j] = first;
    }
    const Bitmap hbmp{CreateBitmapFromRows(
        int(S), int(period), GetChannelBits(c.hdc), shade,
        [R, squares](int j, std::span<const std::uint32_t> palette, std::span<std::uint32_t> out) {
            MakeZoneRow(R, squares->data(), R - std::uint32_t(j), palette.data(), out);
        },
        same)};
    const MemoryDC mem{CreateCompatibleDC(c.hdc)};
    const Selected into(mem.get(), hbmp.get());  // undone before the bitmap is deleted

    // The bitmap column that screen column 0 shows, dx = -cx, and the row that screen row 0 does.
    const std::uint32_t phase = (R + period - cx % period) % period;
    const std::uint32_t rowPhase = (R + period - cy % period) % period;
    // Each run of screen rows down to the bitmap's last row (one run where the shorter side is the
    // height), and across it the periods where they fall, which the rasteriser joins into one.
    for (std::uint32_t y = 0, from = rowPhase; y < H; from = 0) {
        const std::uint32_t h = std::min(H - y, period - from);
        for (std::uint32_t x = 0, xs = phase; x < W; xs = 0) {
            const std::uint32_t w = std::min(W - x, S - xs);
            BitBlt(c.hdc, std::int16_t(x), std::int16_t(y), std::int16_t(w), std::int16_t(h),
                   mem.get(), std::int16_t(xs), std::int16_t(from), SRCCOPY);
            x += w;
        }
        y += h;
    }
}

}  // namespace render
