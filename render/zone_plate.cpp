// The zone plate (209): rings centred on the screen that reach one cycle per two pixels at half
// the shorter side, so that any resampling between the program and the panel shows as moire.
//
// The level at (x, y) depends on s = dx^2 + dy^2 alone, through cos(pi s / 2R), which repeats when
// s grows by 4R. So the picture repeats every 2R pixels across and down (moving 2R changes s by a
// multiple of 4R), and each row is its own mirror image about dx = 0 and dy = 0. Only one period
// of each row that differs, R + 1 of them, is worked out, from a table of the 4R levels, into
// bitmaps a few rows at a time; the screen's rows are copied from those. The cosine of s modulo
// 4R is that of s to within rounding, which may move a level that lies on a half by one.
#include <algorithm>
#include <cmath>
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

}  // namespace

void DrawZonePlate(const Canvas& c) {
    const std::uint32_t W = c.W, H = c.H;
    // A screen one pixel high or wide has no half side; a radius of 1 still gives it the rule.
    const std::uint32_t R = std::max<std::uint32_t>(std::min(W, H) / 2, 1);
    const std::uint32_t period = 2 * R, P = 4 * R;
    const std::uint32_t cx = W / 2, cy = H / 2;

    std::vector<COLORREF> shade(P);
    for (std::uint32_t s = 0; s < P; ++s) shade[s] = GrayLevel(c.N, ZoneLevel(c.N, R, s));
    // d^2 modulo 4R for d = 0 .. R, the one part of s that changes along a row.
    std::vector<std::uint32_t> squares(R + 1);
    for (std::uint32_t d = 0; d <= R; ++d) squares[d] = d * d % P;

    // A bitmap row holds whole periods, dx = 0 at column R of each; at least 512 columns where
    // the screen is that wide, so that a screen row takes few copies.
    const std::uint32_t periods = (std::min(W, 512u) + period - 1) / period;
    const std::uint32_t S = period * periods;
    // The bitmap column that screen column 0 shows: dx = -cx.
    const std::uint32_t phase = (R + period - cx % period) % period;
    // Rows q = q0 .. q0 + n - 1 stand for every dy that is q or -q modulo 2R; a bitmap holds
    // about 256 KiB of them at a time, which stay in cache while they are copied.
    const std::uint32_t chunk = std::clamp<std::uint32_t>(65536 / S, 1, R + 1);
    std::vector<COLORREF> bits(std::size_t(S) * chunk);

    const MemoryDC mem{CreateCompatibleDC(c.hdc)};
    // Screen rows y to y + h - 1 from bitmap rows `from` on: the periods, each where it falls.
    auto copyRows = [&](std::uint32_t y, std::uint32_t h, std::uint32_t from) {
        for (std::uint32_t x = 0, xs = phase; x < W; xs = 0) {
            const std::uint32_t w = std::min(W - x, S - xs);
            BitBlt(c.hdc, std::int16_t(x), std::int16_t(y), std::int16_t(w), std::int16_t(h),
                   mem.get(), std::int16_t(xs), std::int16_t(from), SRCCOPY);
            x += w;
        }
    };
    // Every run of `count` screen rows from dy = start modulo 2R, from bitmap row `from` on.
    auto copyRuns = [&](std::uint32_t start, std::uint32_t from, std::uint32_t count) {
        for (std::int64_t y = std::int64_t(start % period) - period; y < H; y += period) {
            const std::int64_t top = std::max<std::int64_t>(y, 0);
            const std::int64_t bottom = std::min<std::int64_t>(y + count, H);
            if (top < bottom)
                copyRows(std::uint32_t(top), std::uint32_t(bottom - top),
                         from + std::uint32_t(top - y));
        }
    };
    for (std::uint32_t q0 = 0; q0 <= R; q0 += chunk) {
        const std::uint32_t n = std::min(chunk, R + 1 - q0);
        for (std::uint32_t i = 0; i < n; ++i) {
            COLORREF* row = bits.data() + std::size_t(i) * S;
            const std::uint32_t q = q0 + i;
            const std::uint32_t q2 = q * q % P;
            auto at = [&](std::uint32_t d) {
                const std::uint32_t s = squares[d] + q2;
                return shade[s >= P ? s - P : s];
            };
            row[R] = at(0);
            for (std::uint32_t d = 1; d < R; ++d) row[R + d] = row[R - d] = at(d);
            row[0] = at(R);
            for (std::uint32_t p = 1; p < periods; ++p)
                std::copy_n(row, period, row + std::size_t(p) * period);
        }
        const Bitmap hbmp{
            CreateBitmapFromPixels(int(S), int(n), std::span(bits.data(), std::size_t(S) * n))};
        const Selected into(mem.get(), hbmp.get());  // undone before the bitmap is deleted
        // Screen rows whose dy is q0 .. q0 + n - 1 modulo 2R: the bitmap's rows in order.
        copyRuns(cy + q0, 0, n);
        // Those whose dy is -q modulo 2R come in the reverse order, a row at a time; q = 0 and
        // q = R are their own negatives.
        for (std::uint32_t q = std::max(q0, 1u); q < std::min(q0 + n, R); ++q)
            copyRuns(cy + period - q, q - q0, 1);
    }
}

}  // namespace render
