// The rasteriser behind the drawing layer.
//
// [SECTION] Recorded commands
// [SECTION] Recording
// [SECTION] Rasterising a band
#include "platform/surface.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <thread>

namespace platform {

// [SECTION] Recorded commands --------------------------------------------------------------------

// A command is small so that a band's pass over all of them stays in cache: what does not fit
// (patterns, ellipses, lines, copied pixels) lives in an extra record.
struct Surface::Command {
    // Columns: one-pixel solid columns recorded one after the other, kept together.
    enum class Kind : std::uint8_t { Box, Ellipse, Line, Blit, Columns };
    // Clipped bounds, half-open; every kind paints inside them only.
    std::int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    std::uint32_t pixel = 0;  // a solid box's or a line's pixel
    std::int32_t extra = -1;  // index of the extra record, -1 for a solid box
    Kind kind = Kind::Box;
};

struct Surface::Extra {
    Paint paint;   // box; ellipse rim
    Paint inside;  // ellipse inside
    bool hasRim = false, hasInside = false;
    // Ellipse: its unclipped box. Line: its end points.
    std::int32_t ax0 = 0, ay0 = 0, ax1 = 0, ay1 = 0;
    // Blit: the copied pixels, (x1 - x0) wide.
    std::shared_ptr<const std::vector<std::uint32_t>> pixels;
    // Columns: for each, x, rows [y0, y1) and pixel; and the rows that every one of them covers.
    std::vector<std::int32_t> cx, cy0, cy1;
    std::vector<std::uint32_t> cpixel;
    std::int32_t everyY0 = 0, everyY1 = 0;
    void AddColumn(std::int32_t x, std::int32_t y0, std::int32_t y1, std::uint32_t pixel) {
        if (cx.empty()) everyY0 = y0, everyY1 = y1;
        cx.push_back(x), cy0.push_back(y0), cy1.push_back(y1), cpixel.push_back(pixel);
        everyY0 = std::max(everyY0, y0), everyY1 = std::min(everyY1, y1);
    }
};

Surface::Surface(int width, int height, COLORREF fill)
    : width_(std::max(width, 1)),
      height_(std::max(height, 1)),
      pixels_(std::size_t(width_) * std::size_t(height_), PixelFromColor(fill)) {}

Surface::~Surface() = default;

std::span<const std::uint32_t> Surface::Pixels() {
    Flush();
    return pixels_;
}

COLORREF Surface::PixelAt(int x, int y) {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return 0;
    Flush();
    return ColorFromPixel(pixels_[std::size_t(y) * width_ + x]);
}

// [SECTION] Recording ---------------------------------------------------------------------------

namespace {
// Clips a half-open box to the surface; false when nothing is left.
bool Clip(std::int32_t& x0, std::int32_t& y0, std::int32_t& x1, std::int32_t& y1, int w, int h) {
    x0 = std::max(x0, 0);
    y0 = std::max(y0, 0);
    x1 = std::min(x1, w);
    y1 = std::min(y1, h);
    return x0 < x1 && y0 < y1;
}
}  // namespace

// Columns over the same rows recorded one after another join one set, which a band visits as
// one command. A column may also join the set before the last command when it shares none of
// that command's rows: the order of writes to any one pixel stays that of the calls. So columns
// that alternate between two row ranges (a ramp drawn in two halves) make two sets.
bool Surface::JoinColumns(std::int32_t x, std::int32_t y0, std::int32_t y1, std::uint32_t pixel) {
    auto column = [](const Command& c) {
        return c.kind == Command::Kind::Box && c.extra < 0 && c.x1 - c.x0 == 1;
    };
    auto joins = [&](Command& set) {
        if (set.y0 != y0 || set.y1 != y1) return false;
        if (column(set)) {
            Extra e;
            e.AddColumn(set.x0, set.y0, set.y1, set.pixel);
            set.kind = Command::Kind::Columns;
            set.extra = AddExtra(std::move(e));
        }
        if (set.kind != Command::Kind::Columns) return false;
        extras_[set.extra].AddColumn(x, y0, y1, pixel);
        set.x0 = std::min(set.x0, x), set.x1 = std::max(set.x1, x + 1);
        return true;
    };
    const std::size_t n = pending_.size();
    if (n >= 1 && joins(pending_[n - 1])) return true;
    return n >= 2 && (pending_[n - 1].y1 <= y0 || pending_[n - 1].y0 >= y1) &&
           (column(pending_[n - 1]) || pending_[n - 1].kind == Command::Kind::Columns) &&
           joins(pending_[n - 2]);
}

void Surface::FillBox(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1,
                      const Paint& paint) {
    if (!Clip(x0, y0, x1, y1, width_, height_)) return;
    if (x1 - x0 == 1 && !paint.pattern && JoinColumns(x0, y0, y1, paint.pixel)) return;
    Command c{x0, y0, x1, y1, paint.pixel};
    if (paint.pattern) {
        Extra e;
        e.paint = paint;
        c.extra = AddExtra(std::move(e));
    }
    pending_.push_back(c);
}

void Surface::FillEllipse(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1,
                          const Paint* rim, const Paint* inside) {
    if ((!rim && !inside) || x1 <= x0 || y1 <= y0) return;
    Command c{x0, y0, x1, y1};
    c.kind = Command::Kind::Ellipse;
    if (!Clip(c.x0, c.y0, c.x1, c.y1, width_, height_)) return;
    Extra e;
    e.ax0 = x0, e.ay0 = y0, e.ax1 = x1, e.ay1 = y1;
    if (rim) e.paint = *rim, e.hasRim = true;
    if (inside) e.inside = *inside, e.hasInside = true;
    c.extra = AddExtra(std::move(e));
    pending_.push_back(c);
}

void Surface::Line(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1,
                   std::uint32_t pixel) {
    // Lines along a row or a column are boxes; the end point is left out.
    if (y0 == y1) {
        if (x1 > x0) FillBox(x0, y0, x1, y0 + 1, Paint::Solid(pixel));
        if (x1 < x0) FillBox(x1 + 1, y0, x0 + 1, y0 + 1, Paint::Solid(pixel));
        return;
    }
    if (x0 == x1) {
        if (y1 > y0) FillBox(x0, y0, x0 + 1, y1, Paint::Solid(pixel));
        if (y1 < y0) FillBox(x0, y1 + 1, x0 + 1, y0 + 1, Paint::Solid(pixel));
        return;
    }
    Command c{std::min(x0, x1), std::min(y0, y1), std::max(x0, x1) + 1, std::max(y0, y1) + 1,
              pixel};
    c.kind = Command::Kind::Line;
    if (!Clip(c.x0, c.y0, c.x1, c.y1, width_, height_)) return;
    Extra e;
    e.ax0 = x0, e.ay0 = y0, e.ax1 = x1, e.ay1 = y1;
    c.extra = AddExtra(std::move(e));
    pending_.push_back(c);
}

void Surface::Blit(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h, Surface& src,
                   std::int32_t sx, std::int32_t sy) {
    if (w <= 0 || h <= 0) return;
    // Clip against the source, then against this surface, moving both corners together.
    std::int32_t dx0 = x, dy0 = y, dx1 = x + w, dy1 = y + h;
    const std::int32_t offX = sx - x, offY = sy - y;
    dx0 = std::max(dx0, -offX);
    dy0 = std::max(dy0, -offY);
    dx1 = std::min(dx1, src.width_ - offX);
    dy1 = std::min(dy1, src.height_ - offY);
    if (!Clip(dx0, dy0, dx1, dy1, width_, height_)) return;
    src.Flush();
    auto copy = std::make_shared<std::vector<std::uint32_t>>();
    copy->reserve(std::size_t(dx1 - dx0) * std::size_t(dy1 - dy0));
    for (std::int32_t row = dy0; row < dy1; ++row) {
        const std::uint32_t* from =
            src.pixels_.data() + std::size_t(row + offY) * src.width_ + (dx0 + offX);
        copy->insert(copy->end(), from, from + (dx1 - dx0));
    }
    Command c{dx0, dy0, dx1, dy1};
    c.kind = Command::Kind::Blit;
    Extra e;
    e.pixels = std::move(copy);
    c.extra = AddExtra(std::move(e));
    pending_.push_back(c);
}

std::int32_t Surface::AddExtra(Extra extra) {
    extras_.push_back(std::move(extra));
    return std::int32_t(extras_.size() - 1);
}

// [SECTION] Rasterising a band ------------------------------------------------------------------

namespace {

// A row of one pixel value, in 64-byte strides where it can: the compiler's own loop for
// std::fill is several times slower than memory at -O2.
void FillRow(std::uint32_t* p, std::int32_t n, std::uint32_t pixel) {
    using V4 = std::uint32_t __attribute__((vector_size(16), aligned(4)));
    std::int32_t i = 0;
    while (i < n && (reinterpret_cast<std::uintptr_t>(p + i) & 15)) p[i++] = pixel;
    const V4 v = {pixel, pixel, pixel, pixel};
    for (; i + 16 <= n; i += 16) {
        *reinterpret_cast<V4*>(p + i) = v;
        *reinterpret_cast<V4*>(p + i + 4) = v;
        *reinterpret_cast<V4*>(p + i + 8) = v;
        *reinterpret_cast<V4*>(p + i + 12) = v;
    }
    for (; i < n; ++i) p[i] = pixel;
}

void FillSpan(std::uint32_t* row, std::int32_t y, std::int32_t x0, std::int32_t x1,
              const Paint& paint) {
    if (x0 >= x1) return;
    if (!paint.pattern) {
        FillRow(row + x0, x1 - x0, paint.pixel);
        return;
    }
    const std::uint32_t* prow = paint.pattern->data() + ((y - paint.originY) & 7) * 8;
    // The row's pattern, turned so that index 0 falls on x0, written eight pixels at a time.
    using V4 = std::uint32_t __attribute__((vector_size(16), aligned(4)));
    std::uint32_t turned[8];
    for (int i = 0; i < 8; ++i) turned[i] = prow[(x0 - paint.originX + i) & 7];
    const V4 lo = {turned[0], turned[1], turned[2], turned[3]};
    const V4 hi = {turned[4], turned[5], turned[6], turned[7]};
    std::uint32_t* p = row + x0;
    const std::int32_t n = x1 - x0;
    std::int32_t i = 0;
    for (; i + 8 <= n; i += 8) {
        *reinterpret_cast<V4*>(p + i) = lo;
        *reinterpret_cast<V4*>(p + i + 4) = hi;
    }
    for (; i < n; ++i) p[i] = turned[i & 7];
}

// The pixels of row y inside the ellipse inscribed in [l, r) x [t, b), as a half-open span in
// unclipped coordinates: those whose centre lies inside it. Empty when lo >= hi.
struct Span {
    std::int64_t lo, hi;
};
Span EllipseRow(std::int64_t l, std::int64_t t, std::int64_t r, std::int64_t b, std::int64_t y) {
    if (y < t || y >= b) return {0, 0};
    const std::int64_t wd = r - l, hd = b - t;
    // (2x + 1 - (l + r))^2 hd^2 + (2y + 1 - (t + b))^2 wd^2 <= wd^2 hd^2
    const std::int64_t e = 2 * y + 1 - (t + b);
    const __int128 hd2 = __int128(hd) * hd;
    const __int128 rem = __int128(wd) * wd * (hd2 - __int128(e) * e);
    if (rem < 0) return {0, 0};
    auto fits = [&](std::int64_t d) { return __int128(d) * d * hd2 <= rem; };
    std::int64_t d = std::int64_t(std::sqrt(double(rem) / double(hd2)));
    while (d > 0 && !fits(d)) --d;
    while (fits(d + 1)) ++d;
    // |2x + 1 - (l + r)| <= d
    const std::int64_t c = l + r - 1;
    auto floorDiv2 = [](std::int64_t v) { return v >= 0 ? v / 2 : -((-v + 1) / 2); };
    const std::int64_t lo = -floorDiv2(-(c - d));  // ceil((c - d) / 2)
    const std::int64_t hi = floorDiv2(c + d) + 1;
    return {lo, hi};
}

}  // namespace

// One band of rows being painted. Three economies keep its work near one write of each pixel:
// - While every row of the band is known to be alike (painted only by solid shapes that cover the
//   band's whole height), only one row, the representative, is written; the others are copied
//   from it once, when they must start to differ or at the end.
// - Meanwhile a row painted across the whole width by a solid shape of its own (a full-width
//   line) is written on its own and leaves the others alike.
// - One-pixel columns, which would stride down the band a column at a time, are written row by
//   row, which keeps each pixel's order of writes.
struct Surface::Band {
    Band(std::uint32_t* pixels, std::int32_t width, std::int32_t y0, std::int32_t y1);
    void Paint(const Command& c, const Extra* extra);
    void Finish();

  private:
    std::uint32_t* Row(std::int32_t y) const { return pixels + std::size_t(y) * width; }
    // While lazy: the rows that are current, the representative and the rows of their own.
    template <class F>
    void ForCurrentRows(F f) {
        f(Row(rep));
        for (std::int32_t y : own) f(Row(y));
    }
    void FlushRun();
    void CopyRepresentative(std::int32_t skipLo, std::int32_t skipHi);
    void Alike(std::int32_t lo, std::int32_t hi);
    void Unlike(std::int32_t lo, std::int32_t hi, bool covered);
    void Column(std::int32_t x, std::int32_t ry0, std::int32_t ry1, std::uint32_t pixel);
    void PaintColumns(const Extra& e);
    void PaintSolidAllRows(const Command& c);
    void PaintWholeRows(const Command& c, std::int32_t ry0, std::int32_t ry1);
    void PaintOther(const Command& c, const Extra* extra, std::int32_t ry0, std::int32_t ry1);

    // Columns waiting to be written row by row: x, rows [y0, y1), pixel, as separate arrays so
    // that reading them keeps pace with the row being written. Empty while lazy.
    struct Run {
        std::vector<std::int32_t> x, y0, y1;
        std::vector<std::uint32_t> pixel;
        bool fullHeight = true;  // every column covers the band's rows
        void Add(std::int32_t cx, std::int32_t cy0, std::int32_t cy1, std::uint32_t p, bool all) {
            x.push_back(cx), y0.push_back(cy0), y1.push_back(cy1), pixel.push_back(p);
            fullHeight = fullHeight && all;
        }
        bool Empty() const { return x.empty(); }
        void Clear() { x.clear(), y0.clear(), y1.clear(), pixel.clear(), fullHeight = true; }
    };
    struct Scratch {
        Run run;
        std::vector<std::uint8_t> differ, isOwn;
        std::vector<std::int32_t> own;
    };
    static Scratch& ThreadScratch() {
        thread_local Scratch s;
        return s;
    }

    std::uint32_t* pixels;  // the surface's
    std::int32_t width, by0, by1;
    Run& run;
    // Per column, whether the band's rows may differ there; `differing` counts them.
    std::vector<std::uint8_t>& differ;
    std::int32_t differing;
    bool lazy = false;                 // the rows but `rep` and `own` wait to be copied from `rep`
    std::int32_t rep;                  // while lazy, the row the others are copies of
    std::vector<std::int32_t>& own;    // while lazy, the rows painted on their own
    std::vector<std::uint8_t>& isOwn;  // by row of the band
};

Surface::Band::Band(std::uint32_t* pixels, std::int32_t width, std::int32_t y0, std::int32_t y1)
    : pixels(pixels),
      width(width),
      by0(y0),
      by1(y1),
      run(ThreadScratch().run),
      differ(ThreadScratch().differ),
      differing(width),
      rep(y0),
      own(ThreadScratch().own),
      isOwn(ThreadScratch().isOwn) {
    run.Clear();
    differ.assign(std::size_t(width), 1);
    own.clear();
    isOwn.assign(std::size_t(y1 - y0), 0);
}

void Surface::Band::FlushRun() {
    if (run.Empty()) return;
    const std::size_t n = run.x.size();
    const std::int32_t* xs = run.x.data();
    const std::uint32_t* ps = run.pixel.data();
    // Columns side by side from left to right are a plain copy.
    bool ascending = run.fullHeight;
    for (std::size_t i = 1; ascending && i < n; ++i) ascending = xs[i] == xs[0] + std::int32_t(i);
    if (run.fullHeight && !ascending) {
        // Blocks of columns across all the rows: the block's columns stay in the nearest cache.
        constexpr std::size_t kBlock = 64;
        for (std::size_t b = 0; b < n; b += kBlock) {
            const std::size_t e = std::min(n, b + kBlock);
            for (std::int32_t y = by0; y < by1; ++y) {
                std::uint32_t* row = Row(y);
                for (std::size_t i = b; i < e; ++i) row[xs[i]] = ps[i];
            }
        }
    } else {
        for (std::int32_t y = by0; y < by1; ++y) {
            std::uint32_t* row = Row(y);
            if (ascending) {
                std::copy_n(ps, n, row + xs[0]);
            } else {
                const std::int32_t* y0s = run.y0.data();
                const std::int32_t* y1s = run.y1.data();
                for (std::size_t i = 0; i < n; ++i)
                    if (y >= y0s[i] && y < y1s[i]) row[xs[i]] = ps[i];
            }
        }
    }
    run.Clear();
}

// Ends the lazy state: the representative is copied over the rows that wait for it, but for
// columns [skipLo, skipHi), which the next shape paints on every row.
void Surface::Band::CopyRepresentative(std::int32_t skipLo, std::int32_t skipHi) {
    if (!lazy) return;
    const std::uint32_t* from = Row(rep);
    for (std::int32_t y = by0; y < by1; ++y) {
        if (y == rep || isOwn[std::size_t(y - by0)]) continue;
        std::copy_n(from, skipLo, Row(y));
        std::copy_n(from + skipHi, width - skipHi, Row(y) + skipHi);
    }
    lazy = false;
    // The rows are alike everywhere, unless some were painted on their own.
    if (!own.empty()) {
        std::fill(differ.begin(), differ.end(), std::uint8_t{1});
        differing = width;
        for (std::int32_t y : own) isOwn[std::size_t(y - by0)] = 0;
        own.clear();
    }
}

// The rows are now alike in columns [lo, hi).
void Surface::Band::Alike(std::int32_t lo, std::int32_t hi) {
    if (lazy || differing == 0) return;
    std::uint8_t* d = differ.data();
    if (hi - lo == 1) {
        differing -= d[lo];
        d[lo] = 0;
    } else {
        differing -= std::int32_t(std::count(d + lo, d + hi, std::uint8_t{1}));
        std::fill(d + lo, d + hi, std::uint8_t{0});
    }
    if (differing == 0 && by1 - by0 > 1) {
        FlushRun();
        lazy = true;
        rep = by0;
    }
}

// The rows are about to differ in columns [lo, hi). `covered`: the shape paints every pixel of
// those columns on every row of the band.
void Surface::Band::Unlike(std::int32_t lo, std::int32_t hi, bool covered) {
    CopyRepresentative(covered ? lo : 0, covered ? hi : 0);
    if (differing == width) return;
    std::uint8_t* d = differ.data();
    if (hi - lo == width) {
        std::fill(d, d + width, std::uint8_t{1});
        differing = width;
        return;
    }
    differing += std::int32_t(std::count(d + lo, d + hi, std::uint8_t{0}));
    std::fill(d + lo, d + hi, std::uint8_t{1});
}

// One one-pixel column over rows [ry0, ry1) of the band.
void Surface::Band::Column(std::int32_t x, std::int32_t ry0, std::int32_t ry1,
                           std::uint32_t pixel) {
    const bool allRows = ry0 == by0 && ry1 == by1;
    if (allRows && lazy) {
        ForCurrentRows([&](std::uint32_t* row) { row[x] = pixel; });
        return;
    }
    if (!allRows) Unlike(x, x + 1, false);
    run.Add(x, ry0, ry1, pixel, allRows);
    if (allRows) Alike(x, x + 1);
}

void Surface::Band::PaintColumns(const Extra& e) {
    const std::size_t n = e.cx.size();
    const std::int32_t* xs = e.cx.data();
    const std::uint32_t* ps = e.cpixel.data();
    if (e.everyY0 <= by0 && e.everyY1 >= by1) {
        // Every column covers the band: no rows to work out, column by column.
        if (lazy) {
            ForCurrentRows([&](std::uint32_t* row) {
                for (std::size_t i = 0; i < n; ++i) row[xs[i]] = ps[i];
            });
            return;
        }
        FlushRun();
        constexpr std::size_t kBlock = 64;  // columns whose data stay in the nearest cache
        for (std::size_t b = 0; b < n; b += kBlock) {
            const std::size_t end = std::min(n, b + kBlock);
            for (std::int32_t y = by0; y < by1; ++y) {
                std::uint32_t* row = Row(y);
                for (std::size_t i = b; i < end; ++i) row[xs[i]] = ps[i];
            }
        }
        for (std::size_t i = 0; i < n; ++i) Alike(xs[i], xs[i] + 1);
        return;
    }
    const std::int32_t* y0s = e.cy0.data();
    const std::int32_t* y1s = e.cy1.data();
    for (std::size_t i = 0; i < n; ++i) {
        if (y1s[i] <= by0 || y0s[i] >= by1) continue;
        if (lazy && own.empty() && y0s[i] <= by0 && y1s[i] >= by1)
            Row(rep)[xs[i]] = ps[i];
        else
            Column(xs[i], std::max(y0s[i], by0), std::min(y1s[i], by1), ps[i]);
    }
}

// A solid box over every row of the band.
void Surface::Band::PaintSolidAllRows(const Command& c) {
    // One that leaves the rows alike everywhere needs writing in one row only.
    if (!lazy && by1 - by0 > 1 &&
        std::count(differ.data() + c.x0, differ.data() + c.x1, std::uint8_t{1}) == differing) {
        std::fill(differ.begin(), differ.end(), std::uint8_t{0});
        differing = 0;
        lazy = true;
        rep = by0;
    }
    if (lazy) {
        ForCurrentRows([&](std::uint32_t* row) { FillRow(row + c.x0, c.x1 - c.x0, c.pixel); });
        return;
    }
    for (std::int32_t y = by0; y < by1; ++y) FillRow(Row(y) + c.x0, c.x1 - c.x0, c.pixel);
    Alike(c.x0, c.x1);
}

// While lazy, a solid box across the whole width over some rows: they become rows of their own.
void Surface::Band::PaintWholeRows(const Command& c, std::int32_t ry0, std::int32_t ry1) {
    auto inBox = [&](std::int32_t y) { return y >= ry0 && y < ry1; };
    if (inBox(rep)) {
        // Another waiting row takes over as the representative; without one, every row is
        // written on its own from here.
        std::int32_t next = by0;
        while (next < by1 && (inBox(next) || isOwn[std::size_t(next - by0)])) ++next;
        if (next == by1) {
            lazy = false;
            for (std::int32_t y : own) isOwn[std::size_t(y - by0)] = 0;
            own.clear();
            std::fill(differ.begin(), differ.end(), std::uint8_t{1});
            differing = width;
        } else {
            std::copy_n(Row(rep), width, Row(next));
            rep = next;
        }
    }
    for (std::int32_t y = ry0; y < ry1; ++y) {
        if (lazy && !isOwn[std::size_t(y - by0)]) {
            isOwn[std::size_t(y - by0)] = 1;
            own.push_back(y);
        }
        FillRow(Row(y), width, c.pixel);
    }
}

void Surface::Band::Paint(const Command& c, const Extra* extra) {
    if (c.y1 <= by0 || c.y0 >= by1) return;
    const std::int32_t ry0 = std::max(c.y0, by0), ry1 = std::min(c.y1, by1);
    const bool allRows = ry0 == by0 && ry1 == by1;
    const bool solidBox = c.kind == Command::Kind::Box && c.extra < 0;
    if (solidBox && c.x1 - c.x0 == 1) return Column(c.x0, ry0, ry1, c.pixel);
    if (c.kind == Command::Kind::Columns) return PaintColumns(*extra);
    FlushRun();
    if (solidBox && allRows) return PaintSolidAllRows(c);
    if (solidBox && lazy && c.x0 == 0 && c.x1 == width) return PaintWholeRows(c, ry0, ry1);
    Unlike(c.x0, c.x1, allRows && c.kind == Command::Kind::Box);
    PaintOther(c, extra, ry0, ry1);
}

void Surface::Band::Finish() {
    FlushRun();
    CopyRepresentative(0, 0);
}

// Any shape on rows [ry0, ry1), each row written.
void Surface::Band::PaintOther(const Command& c, const Extra* extra, std::int32_t ry0,
                               std::int32_t ry1) {
    switch (c.kind) {
        case Command::Kind::Box:
            if (c.extra < 0) {
                std::uint32_t* p = pixels + std::size_t(ry0) * width;
                for (std::int32_t y = ry0; y < ry1; ++y, p += width)
                    FillRow(p + c.x0, c.x1 - c.x0, c.pixel);
            } else {
                for (std::int32_t y = ry0; y < ry1; ++y)
                    FillSpan(pixels + std::size_t(y) * width, y, c.x0, c.x1, extra->paint);
            }
            break;
        case Command::Kind::Ellipse: {
            const Extra& e = *extra;
            for (std::int32_t y = ry0; y < ry1; ++y) {
                std::uint32_t* row = pixels + std::size_t(y) * width;
                const Span s = EllipseRow(e.ax0, e.ay0, e.ax1, e.ay1, y);
                if (s.lo >= s.hi) continue;
                // The inside: pixels whose four neighbours are in the ellipse too.
                const Span up = EllipseRow(e.ax0, e.ay0, e.ax1, e.ay1, y - 1);
                const Span down = EllipseRow(e.ax0, e.ay0, e.ax1, e.ay1, y + 1);
                std::int64_t ilo = std::max({s.lo + 1, up.lo, down.lo});
                std::int64_t ihi = std::min({s.hi - 1, up.hi, down.hi});
                if (ilo >= ihi) ilo = ihi = s.hi;
                if (!e.hasRim) {
                    ilo = s.lo;
                    ihi = s.hi;
                }
                auto clamp = [&](std::int64_t v) {
                    return std::int32_t(std::clamp<std::int64_t>(v, c.x0, c.x1));
                };
                if (e.hasRim) {
                    FillSpan(row, y, clamp(s.lo), clamp(ilo), e.paint);
                    FillSpan(row, y, clamp(ihi), clamp(s.hi), e.paint);
                }
                if (e.hasInside) FillSpan(row, y, clamp(ilo), clamp(ihi), e.inside);
            }
            break;
        }
        case Command::Kind::Line: {
            const Extra& e = *extra;
            // Bresenham from the first point, the last point left out.
            std::int32_t x = e.ax0, y = e.ay0;
            const std::int32_t dx = std::abs(e.ax1 - e.ax0), dy = -std::abs(e.ay1 - e.ay0);
            const std::int32_t stepX = e.ax0 < e.ax1 ? 1 : -1, stepY = e.ay0 < e.ay1 ? 1 : -1;
            std::int32_t err = dx + dy;
            while (x != e.ax1 || y != e.ay1) {
                if (y >= ry0 && y < ry1 && x >= c.x0 && x < c.x1)
                    pixels[std::size_t(y) * width + x] = c.pixel;
                const std::int32_t e2 = 2 * err;
                if (e2 >= dy) err += dy, x += stepX;
                if (e2 <= dx) err += dx, y += stepY;
            }
            break;
        }
        case Command::Kind::Columns:  // painted above
            break;
        case Command::Kind::Blit: {
            const std::int32_t w = c.x1 - c.x0;
            for (std::int32_t y = ry0; y < ry1; ++y)
                std::copy_n(extra->pixels->data() + std::size_t(y - c.y0) * w, w,
                            pixels + std::size_t(y) * width + c.x0);
            break;
        }
    }
}

void Surface::Rasterise(int by0, int by1) {
    Band band(pixels_.data(), width_, by0, by1);
    for (const Command& c : pending_) band.Paint(c, c.extra >= 0 ? &extras_[c.extra] : nullptr);
    band.Finish();
}

int Surface::DefaultThreads() {
    static const int threads = std::clamp(int(std::thread::hardware_concurrency()), 1, 8);
    return threads;
}

void Surface::Flush() {
    if (pending_.empty()) return;
    // Bands of about 256 KiB stay in cache while every command crossing them is written.
    const int bandRows = std::clamp(bandRows_ > 0 ? bandRows_ : 65536 / width_, 1, height_);
    const int bands = (height_ + bandRows - 1) / bandRows;
    auto run = [&](int first, int step) {
        for (int band = first; band < bands; band += step)
            Rasterise(band * bandRows, std::min(height_, (band + 1) * bandRows));
    };
    const bool large = std::size_t(width_) * std::size_t(height_) >= (std::size_t(1) << 22);
    const int wanted = threads_ > 0 ? threads_ : (large ? DefaultThreads() : 1);
    const int threads = std::min(wanted, bands);
    if (threads <= 1) {
        run(0, 1);
    } else {
        std::vector<std::jthread> workers;
        for (int i = 1; i < threads; ++i) workers.emplace_back(run, i, threads);
        run(0, threads);
    }
    pending_.clear();
    extras_.clear();
}

}  // namespace platform
