// The surface: its pixels, the recording of drawing calls, and the flush that hands bands of rows
// to the rasteriser.
//
// [SECTION] Recording
// [SECTION] Flushing
#include "platform/surface.h"

#include <sys/mman.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <type_traits>

#include "platform/band.h"
#include "platform/thread_pool.h"

namespace platform {

void AdviseHugePages(void* p, std::size_t bytes) {
#ifdef MADV_HUGEPAGE
    ::madvise(p, bytes, MADV_HUGEPAGE);
#else
    (void)p;
    (void)bytes;
#endif
}

using band::Command;
using band::Extra;

Surface::Surface(int width, int height, COLORREF fill, PixelLayout layout)
    : width_(std::max(width, 1)),
      height_(std::max(height, 1)),
      layout_(layout),
      pixels_(std::make_shared<PixelRows>(std::size_t(width_) * std::size_t(height_))) {
    std::fill(pixels_->begin(), pixels_->end(), PixelFromColor(fill, layout));
}

void PixelsFromColours(std::span<const COLORREF> colours, std::uint32_t* out, PixelLayout layout) {
    // The layout fixed in each loop, so that the conversion is inlined and vectorised.
    auto convert = [&](auto layoutConstant) {
        std::transform(colours.begin(), colours.end(), out, [](COLORREF c) {
            return PixelFromColor(c, decltype(layoutConstant)::value);
        });
    };
    if (layout == PixelLayout::Xrgb8888 && !AnyRGB10(colours))
        // Only the low 24 bits make an 8-bit colour's pixel: with the rest masked off the
        // conversion has no deep colour to check for.
        std::transform(colours.begin(), colours.end(), out,
                       [](COLORREF c) { return PixelFromColor(c & 0xFFFFFFu); });
    else if (layout == PixelLayout::Xrgb8888)
        convert(std::integral_constant<PixelLayout, PixelLayout::Xrgb8888>{});
    else
        convert(std::integral_constant<PixelLayout, PixelLayout::Xrgb2101010>{});
}

Surface::Surface(int width, int height, std::span<const COLORREF> colours, PixelLayout layout)
    : width_(std::max(width, 1)),
      height_(std::max(height, 1)),
      layout_(layout),
      pixels_(std::make_shared<PixelRows>(std::size_t(width_) * std::size_t(height_))) {
    const std::size_t n = std::min(colours.size(), pixels_->size());
    PixelsFromColours(colours.first(n), pixels_->data(), layout);
    std::fill(pixels_->begin() + std::ptrdiff_t(n), pixels_->end(), PixelFromColor(0, layout));
}

RowSource::RowSource(std::span<const COLORREF> palette, RowMaker make, int rows,
                     std::span<const std::int32_t> same)
    : make_(std::move(make)),
      distinct_(std::max(rows, 1)),
      id_([] {
          static std::atomic<std::uint64_t> next{1};
          return next.fetch_add(1, std::memory_order_relaxed);
      }()),
      palette8_(palette.size()),
      palette10_(palette.size()) {
    PixelsFromColours(palette, palette8_.data(), PixelLayout::Xrgb8888);
    PixelsFromColours(palette, palette10_.data(), PixelLayout::Xrgb2101010);
    if (same.empty()) return;
    index_.resize(same.size());
    for (std::size_t y = 0; y < same.size(); ++y) {
        if (same[y] == std::int32_t(y)) {
            index_[y] = std::int32_t(first_.size());
            first_.push_back(std::int32_t(y));
        } else {
            index_[y] = index_[std::size_t(same[y])];
        }
    }
    distinct_ = int(first_.size());
}

bool RowSource::ValidRepeats(std::span<const std::int32_t> same, int rows) {
    if (same.empty()) return true;
    if (same.size() != std::size_t(rows)) return false;
    for (std::size_t y = 0; y < same.size(); ++y)
        if (same[y] < 0 || std::size_t(same[y]) > y || same[std::size_t(same[y])] != same[y])
            return false;
    return true;
}

Surface::Surface(int width, int height, RowSource rows, PixelLayout layout)
    : width_(std::max(width, 1)),
      height_(std::max(height, 1)),
      layout_(layout),
      rows_(std::make_shared<const RowSource>(std::move(rows))) {}

void Surface::MakeRows() {
    if (!rows_) return;
    pixels_ = std::make_shared<PixelRows>(std::size_t(width_) * std::size_t(height_));
    auto row = [this](int y) { return pixels_->data() + std::size_t(y) * std::size_t(width_); };
    for (int y = 0; y < height_; ++y) {
        if (const int same = rows_->Same(y); same < y)
            std::copy_n(row(same), width_, row(y));
        else
            rows_->Make(y, layout_, std::span(row(y), std::size_t(width_)));
    }
    rows_.reset();
}

Surface::~Surface() = default;

std::span<const std::uint32_t> Surface::Pixels() {
    Flush();
    return *pixels_;
}

COLORREF Surface::PixelAt(int x, int y) {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return 0;
    Flush();
    return ColorFromPixel((*pixels_)[std::size_t(y) * width_ + x], layout_);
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

// Solid boxes over the same rows recorded one after another (columns, a ramp's steps, an outline's
// sides and its inside) join one set, which a band visits as one command. A box may also join
// the set before the last command when it shares none of that command's rows: the order of
// writes to any one pixel stays that of the calls. So columns that alternate between two row
// ranges (a ramp drawn in two halves) make two sets. Boxes across the whole width stay alone:
// the rasteriser makes their rows one kind of a single colour.
// The set a box over rows [y0, y1) joins, or null.
inline Command* Surface::SetToJoin(std::int32_t y0, std::int32_t y1) {
    const std::size_t n = pending_.size();
    if (n == 0) return nullptr;
    Command* set = &pending_[n - 1];
    if (set->y0 != y0 || set->y1 != y1) {
        const Command& last = *set;
        if (n < 2 || !(last.y1 <= y0 || last.y0 >= y1)) return nullptr;
        if (last.kind != Command::Kind::Spans && !Single(last)) return nullptr;
        set = &pending_[n - 2];
        if (set->y0 != y0 || set->y1 != y1) return nullptr;
    }
    if (set->kind == Command::Kind::Spans) return set;
    return Single(*set) ? set : nullptr;
}

// A solid box alone, not across the whole width: it can start a set.
inline bool Surface::Single(const Command& c) const {
    return c.kind == Command::Kind::Box && c.extra < 0 && (c.x0 > 0 || c.x1 < width_);
}

// Out of line: the record it makes is big, and the calls that join a set need none.
void Surface::StartSpans(Command& single) {
    Extra e;
    if (!spareSets_.empty()) {
        e = std::move(spareSets_.back());
        spareSets_.pop_back();
    }
    e.pieces.push_back({single.x0, single.x1, single.pixel});
    single.kind = Command::Kind::Spans;
    single.extra = AddExtra(std::move(e));
}

namespace {
// Growing is rare: out of line, so that the common calls stay short.
template <class T>
[[gnu::noinline]] void Grow(std::vector<T>& v) {
    v.reserve(std::max<std::size_t>(64, 2 * v.capacity()));
}
template <class T>
inline void Append(std::vector<T>& v, const T& x) {
    if (v.size() == v.capacity()) [[unlikely]]
        Grow(v);
    v.push_back(x);
}

// The extra record of an ellipse (its unclipped box) or a slanted line (its end points).
Extra TwoPoints(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1) {
    Extra e;
    e.ax0 = x0;
    e.ay0 = y0;
    e.ax1 = x1;
    e.ay1 = y1;
    return e;
}
}  // namespace

void Surface::FillSolid(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1,
                        std::uint32_t pixel) {
    if (!Clip(x0, y0, x1, y1, width_, height_)) return;
    if (x0 > 0 || x1 < width_) {
        if (Command* set = SetToJoin(y0, y1)) {
            if (set->kind != Command::Kind::Spans) [[unlikely]]
                StartSpans(*set);
            Append(extras_[std::size_t(set->extra)].pieces, Extra::Piece{x0, x1, pixel});
            set->x0 = std::min(set->x0, x0);
            set->x1 = std::max(set->x1, x1);
            return;
        }
    }
    Append(pending_, Command{x0, y0, x1, y1, pixel});
}

void Surface::FillBox(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1,
                      const Paint& paint) {
    if (!paint.pattern) return FillSolid(x0, y0, x1, y1, paint.pixel);
    if (!Clip(x0, y0, x1, y1, width_, height_)) return;
    Command c{x0, y0, x1, y1, paint.pixel};
    Extra e;
    e.paint = paint;
    Record(c, std::move(e));
}

void Surface::FillEllipse(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1,
                          const Paint* rim, const Paint* inside) {
    if ((!rim && !inside) || x1 <= x0 || y1 <= y0) return;
    Command c{x0, y0, x1, y1};
    c.kind = Command::Kind::Ellipse;
    if (!Clip(c.x0, c.y0, c.x1, c.y1, width_, height_)) return;
    Extra e = TwoPoints(x0, y0, x1, y1);
    e.hasRim = rim != nullptr;
    e.hasInside = inside != nullptr;
    if (rim) e.paint = *rim;
    if (inside) e.inside = *inside;
    Record(c, std::move(e));
}

void Surface::Line(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1,
                   std::uint32_t pixel) {
    // Lines along a row or a column are boxes. The end point is left out: from a to b, a line
    // covers [a, b) going right or down and (b, a] going left or up.
    if (y0 == y1) {
        if (x0 != x1) FillSolid(std::min(x0, x1 + 1), y0, std::max(x1, x0 + 1), y0 + 1, pixel);
        return;
    }
    if (x0 == x1) return FillSolid(x0, std::min(y0, y1 + 1), x0 + 1, std::max(y1, y0 + 1), pixel);
    SlantedLine(x0, y0, x1, y1, pixel);
}

// Out of line: the record it makes is big, and lines along a row or column need none.
void Surface::SlantedLine(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1,
                          std::uint32_t pixel) {
    Command c{std::min(x0, x1), std::min(y0, y1), std::max(x0, x1) + 1, std::max(y0, y1) + 1,
              pixel};
    c.kind = Command::Kind::Line;
    if (!Clip(c.x0, c.y0, c.x1, c.y1, width_, height_)) return;
    Record(c, TwoPoints(x0, y0, x1, y1));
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
    Command c{dx0, dy0, dx1, dy1};
    c.kind = Command::Kind::Blit;
    Extra e;
    if (src.rows_ && src.pending_.empty()) {
        if (JoinCopy(c, src, offX, offY)) return;
        // Rows made on demand are made at this surface's depth, whatever the source's.
        e.rows = src.rows_;
        e.sourceWidth = src.width_;
        e.ax0 = offX;
        e.ay0 = offY;
        return Record(c, std::move(e));
    }
    src.Flush();
    if (src.layout_ == layout_) {
        e.source = src.pixels_;
        e.sourceWidth = src.width_;
        e.ax0 = offX;
        e.ay0 = offY;
    } else {
        // Another depth: the copy converts the pixels it takes, and keeps them itself.
        auto copy = std::make_shared<PixelRows>();
        copy->reserve(std::size_t(dx1 - dx0) * std::size_t(dy1 - dy0));
        for (std::int32_t row = dy0; row < dy1; ++row) {
            const std::uint32_t* from =
                src.pixels_->data() + std::size_t(row + offY) * src.width_ + (dx0 + offX);
            for (std::int32_t i = 0; i < dx1 - dx0; ++i)
                copy->push_back(PixelFromColor(ColorFromPixel(from[i], src.layout_), layout_));
        }
        e.source = std::move(copy);
        e.sourceWidth = dx1 - dx0;
        e.ax0 = -dx0;
        e.ay0 = -dy0;
    }
    Record(c, std::move(e));
}

// A copy of rows made on demand joins the copy recorded just before from the same rows when it
// goes on where that one ends: to its right, taking the source's columns on from the end of the
// row round to its start (a row of periods laid across the screen), or below it, column for
// column. The band then makes each source row once for the joined copy.
bool Surface::JoinCopy(const Command& c, const Surface& src, std::int32_t offX, std::int32_t offY) {
    if (pending_.empty() || pending_.back().kind != Command::Kind::Blit) return false;
    Command& last = pending_.back();
    Extra& e = extras_[std::size_t(last.extra)];
    if (e.rows != src.rows_ || e.ay0 != offY) return false;
    if (last.y0 == c.y0 && last.y1 == c.y1 && last.x1 == c.x0 && (e.ax0 - offX) % src.width_ == 0) {
        last.x1 = c.x1;
        return true;
    }
    if (last.x0 == c.x0 && last.x1 == c.x1 && last.y1 == c.y0 && e.ax0 == offX) {
        last.y1 = c.y1;
        return true;
    }
    return false;
}

std::int32_t Surface::AddExtra(Extra extra) {
    extras_.push_back(std::move(extra));
    return std::int32_t(extras_.size() - 1);
}

void Surface::Record(Command c, Extra extra) {
    c.extra = AddExtra(std::move(extra));
    pending_.push_back(c);
}

// [SECTION] Flushing ----------------------------------------------------------------------------

int Surface::DefaultThreads() {
    static const int threads = std::clamp(int(std::thread::hardware_concurrency()), 1, 8);
    return threads;
}

void Surface::Flush() {
    MakeRows();
    if (pending_.empty()) return;
    // A recorded copy (this surface's own among them) still reads the pixels as they are: it
    // keeps them, and the surface goes on in the same memory with pixels of its own.
    if (pixels_.use_count() > 1) {
        auto own = std::make_shared<PixelRows>(std::move(*pixels_));
        *pixels_ = *own;
        pixels_ = std::move(own);
    }
    band::Prepare(pending_, extras_);
    const std::size_t pixels = std::size_t(width_) * std::size_t(height_);
    band::Frame frame{pixels_->data(), width_, layout_, pending_, extras_, {}};
    // A frame bigger than half of a usual last-level cache would not stay there anyway: its rows
    // may as well go to memory without being read first.
    frame.economies.stream = streaming_ >= 0 ? streaming_ == 1 : band::TooBigForCache(pixels);
    const bool large = pixels >= (std::size_t(1) << 22);
    const int threads = threads_ > 0 ? threads_ : (large ? DefaultThreads() : 1);
    // Bands of 512 KiB to 2 MiB of rows: most of a band's rows are written only at its end, from
    // a representative, so what stays in the core's cache is the representatives and the few rows
    // of their own; fewer bands pass over the commands and fill the representatives of shapes
    // across the whole height fewer times. The taller ones only while each thread still gets
    // sixteen or so, to share out.
    const int base = 131072 / width_;
    int bandRows = std::clamp(height_ / (16 * threads), base, 4 * base);
    // Boxes and span sets alone leave every row to its representative until the end, so taller
    // bands cost no cache; they stay short enough to give each thread a few.
    if (std::all_of(pending_.begin(), pending_.end(), [](const band::Command& c) {
            return c.kind == band::Command::Kind::Box || c.kind == band::Command::Kind::Spans;
        }))
        bandRows = std::min(4 * base, std::max(bandRows, height_ / (4 * threads)));
    bandRows = std::clamp(bandRows_ > 0 ? bandRows_ : bandRows, 1, height_);
    const band::BandIndex index(pending_, height_, bandRows);
    if (threads <= 1)
        band::Rasterise(frame, index, 0, index.Parts());
    else
        ThreadPool::Shared().Run(index.Parts(), threads,
                                 [&](int part) { band::Rasterise(frame, index, part, part + 1); });
    pending_.clear();
    for (Extra& e : extras_)
        if (e.pieces.capacity() > 0) {
            Extra spare;
            spare.pieces = std::move(e.pieces);
            spare.pieces.clear();
            spareSets_.push_back(std::move(spare));
        }
    extras_.clear();
}

}  // namespace platform
