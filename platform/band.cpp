// The band rasteriser.
//
// A band is a run of rows that is written command by command while its working set stays in
// cache. What holds throughout a band:
// - Every row is in one of four states. A row of a kind is written nowhere yet: its pixels are
//   those of its kind's representative row, but for a span of columns it may hold of its own in
//   its scratch row. A scratch row holds all its pixels in the band's scratch rows. A memory row
//   holds them in the frame. A frame too big for the cache keeps scratch rows apart, so that its
//   lines go out whole, once; in any other the scratch row is the row of the frame itself. A made
//   row is a copy across the whole width of a row made on demand, which is made (or taken from the
//   rows made lately) only when the row is written.
// - A kind is complete, its representative holding every column, or partial, holding only the
//   columns its mask marks; the other columns of its rows are in the frame, as it was. At the
//   start every row belongs to one partial kind that holds no column yet. Only rows of a complete
//   kind hold spans of their own.
// - Within its own span a row may take a run of columns from an inlay instead of its scratch row:
//   a representative of the solid inside of an ellipse, filled once for all the rows it fills.
//   A box or a set of spans that covers all an inlay's rows goes into the inlay too; one that
//   covers an end of a row's run shortens it; anything else that writes in the run first puts
//   the run into the scratch row.
// - Commands are written in the order drawn. A box or a set of spans writes the same pixels on
//   every row it covers (but for a pattern's phase): it goes into the representative of each kind
//   whose rows it covers all alike, after splitting off the rows it covers from a kind it covers
//   in part, and into the rows' own spans, of which it cuts off an end it covers instead. With
//   no kind left to split them off into, rows of a complete kind take it into spans of their own,
//   as they take a shape's; rows of a partial kind leave it. Other shapes (ellipses, lines,
//   bitmaps) differ from row to row: a row they touch widens its own span to what they write, or
//   leaves its kind. A copy of a bitmap reads the bitmap's pixels as they were at the call, which
//   the surface keeps for it.
// - An ellipse leaves alone the rows of it that boxes, sets of spans without gaps or copies drawn
//   later in the band cover whole: those write every pixel in their bounds, and the rows may stay
//   of their kind until then.
// - A row taking columns from its representative takes only those the command about to be
//   written leaves alone; a row painted across the whole width by one colour joins a kind of that
//   colour and copies nothing.
// - At the end each row is written out once: from its representative, its own span and inlay, from
//   its scratch row (where that is apart), or from the row it copies, with streaming stores when
//   the frame is too big for the cache (they go to memory without reading it first); a partial
//   kind's known columns are copied into its rows. Streamed rows go out while the next band is
//   written, one at a time between its commands and rows, as fast as memory takes them: a thread
//   keeps scratch for two bands, and bands share no rows.
// So most pixels are written to the frame once, and every pixel gets its writes in the order of
// the calls. A band of one row has nothing to share and writes every command in place: the
// reference the tests compare against.
//
// [SECTION] Stores
// [SECTION] Spans
// [SECTION] The band
// [SECTION] Commands
#include "platform/band.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) || defined(__i386__)
#include <x86intrin.h>
#else
#include <chrono>
#endif

namespace platform::band {

// [SECTION] Stores ------------------------------------------------------------------------------

namespace {
// A clock for pacing stores: the processor's time-stamp counter where there is one, which costs a
// few cycles, else the steady clock.
std::uint64_t Ticks() {
#if defined(__x86_64__) || defined(__i386__)
    return __rdtsc();
#else
    return std::uint64_t(std::chrono::steady_clock::now().time_since_epoch().count());
#endif
}
}  // namespace

void CopyRow(std::uint32_t* to, const std::uint32_t* from, std::int32_t n, bool stream) {
#if defined(__SSE2__)
    if (stream) {
        // Every store streams, the odd pixels at either end too: a line half streamed and half
        // cached would be read from memory after all.
        auto one = [&](std::int32_t i) {
            _mm_stream_si32(reinterpret_cast<int*>(to + i), std::int32_t(from[i]));
        };
        std::int32_t i = 0;
        for (; i < n && (reinterpret_cast<std::uintptr_t>(to + i) & 15); ++i) one(i);
        for (; i + 4 <= n; i += 4)
            _mm_stream_si128(reinterpret_cast<__m128i*>(to + i),
                             _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i)));
        for (; i < n; ++i) one(i);
        return;
    }
#else
    (void)stream;
#endif
    std::memcpy(to, from, std::size_t(n) * 4);
}

void StreamFill(std::uint32_t* to, std::size_t n, std::uint32_t pixel) {
#if defined(__SSE2__)
    std::size_t i = 0;
    for (; i < n && (reinterpret_cast<std::uintptr_t>(to + i) & 15); ++i)
        _mm_stream_si32(reinterpret_cast<int*>(to + i), std::int32_t(pixel));
    const __m128i v = _mm_set1_epi32(std::int32_t(pixel));
    for (; i + 4 <= n; i += 4) _mm_stream_si128(reinterpret_cast<__m128i*>(to + i), v);
    for (; i < n; ++i) _mm_stream_si32(reinterpret_cast<int*>(to + i), std::int32_t(pixel));
#else
    std::fill_n(to, n, pixel);
#endif
}

void StreamFence() {
#if defined(__SSE2__)
    _mm_sfence();
#endif
}

// [SECTION] Spans -------------------------------------------------------------------------------

namespace {

void FillSpan(std::uint32_t* row, std::int32_t y, std::int32_t x0, std::int32_t x1,
              const Paint& paint) {
    if (x0 >= x1) return;
    if (!paint.pattern) {
        std::fill_n(row + x0, x1 - x0, paint.pixel);
        return;
    }
    const std::uint32_t* prow = paint.pattern->data() + ((y - paint.originY) & 7) * 8;
    // The row's pattern turned so that index 0 falls on x0, copied eight pixels at a time.
    std::uint32_t turned[8];
    for (int i = 0; i < 8; ++i) turned[i] = prow[(x0 - paint.originX + i) & 7];
    std::uint32_t* p = row + x0;
    const std::int32_t n = x1 - x0;
    std::int32_t i = 0;
    for (; i + 8 <= n; i += 8) std::memcpy(p + i, turned, sizeof turned);
    std::memcpy(p + i, turned, std::size_t(n - i) * 4);
}

// The pixels of row y inside the ellipse inscribed in [l, r) x [t, b), as a half-open span in
// unclipped coordinates: those whose centre lies inside it. Empty when lo >= hi.
struct Span {
    std::int64_t lo, hi;
};
// Wide holds the products: four factors of up to the box's sides.
template <class Wide>
Span EllipseRowIn(std::int64_t l, std::int64_t t, std::int64_t r, std::int64_t b, std::int64_t y) {
    if (y < t || y >= b) return {0, 0};
    const std::int64_t wd = r - l, hd = b - t;
    // (2x + 1 - (l + r))^2 hd^2 + (2y + 1 - (t + b))^2 wd^2 <= wd^2 hd^2
    const std::int64_t e = 2 * y + 1 - (t + b);
    const Wide hd2 = Wide(hd) * hd;
    const Wide rem = Wide(wd) * wd * (hd2 - Wide(e) * e);
    if (rem < 0) return {0, 0};
    auto fits = [&](std::int64_t d) { return Wide(d) * d * hd2 <= rem; };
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
Span EllipseRow(std::int64_t l, std::int64_t t, std::int64_t r, std::int64_t b, std::int64_t y) {
    // Below 2^15 a side every product fits in 61 bits, the search one past the half width too.
    constexpr std::int64_t kNarrow = std::int64_t(1) << 15;
    return r - l < kNarrow && b - t < kNarrow ? EllipseRowIn<std::int64_t>(l, t, r, b, y)
                                              : EllipseRowIn<__int128>(l, t, r, b, y);
}

// The rim and inside of an ellipse on one row, clipped to [cx0, cx1): rim [lo, ilo) and
// [ihi, hi), inside [ilo, ihi).
struct EllipseSpans {
    std::int32_t lo, ilo, ihi, hi;
    bool Empty() const { return lo >= hi; }
};

// An ellipse's spans row after row down from row y. A row's inside depends on the rows above and
// below it, so each row's span is worked out once and kept for its neighbours.
class EllipseRows {
  public:
    EllipseRows(const Extra& e, std::int32_t y, std::int32_t cx0, std::int32_t cx1)
        : e_(e), cx0_(cx0), cx1_(cx1), y_(y), up_(Row(y - 1)), mid_(Row(y)), down_(Row(y + 1)) {}

    EllipseSpans Spans() const {
        if (mid_.lo >= mid_.hi) return {0, 0, 0, 0};
        std::int64_t ilo = mid_.lo, ihi = mid_.hi;
        if (e_.hasRim) {
            // The inside: pixels whose four neighbours are in the ellipse too.
            ilo = std::max({mid_.lo + 1, up_.lo, down_.lo});
            ihi = std::min({mid_.hi - 1, up_.hi, down_.hi});
            if (ilo >= ihi) ilo = ihi = mid_.hi;
        }
        auto clamp = [&](std::int64_t v) {
            return std::int32_t(std::clamp<std::int64_t>(v, cx0_, cx1_));
        };
        return {clamp(mid_.lo), clamp(ilo), clamp(ihi), clamp(mid_.hi)};
    }
    void Next() {
        ++y_;
        up_ = mid_;
        mid_ = down_;
        down_ = Row(y_ + 1);
    }

  private:
    Span Row(std::int64_t y) const { return EllipseRow(e_.ax0, e_.ay0, e_.ax1, e_.ay1, y); }

    const Extra& e_;
    std::int32_t cx0_, cx1_, y_;
    Span up_, mid_, down_;
};

// A box or a set of spans: the same pixels on every row it covers, but for a pattern's phase.
struct RowOp {
    const Command& c;
    const Extra* e;

    bool Patterned() const { return c.kind == Command::Kind::Box && e; }
    bool Solid() const { return c.kind == Command::Kind::Box && !e; }
    bool Sparse() const {
        return c.kind == Command::Kind::Spans && (e->dense.empty() || !e->mask.empty());
    }
    int Phase(std::int32_t y) const {
        return Patterned() ? (y - e->paint.originY) & (e->phaseRows - 1) : 0;
    }
    // The phases of rows [y0, y1), one bit each.
    unsigned Phases(std::int32_t y0, std::int32_t y1) const {
        if (!Patterned()) return 1;
        if (y1 - y0 >= e->phaseRows) return (1u << e->phaseRows) - 1;
        unsigned bits = 0;
        for (std::int32_t y = y0; y < y1; ++y) bits |= 1u << Phase(y);
        return bits;
    }
    // The columns it writes on every row, which a copy made just before may leave out.
    std::int32_t CoverLo() const { return Sparse() ? 0 : c.x0; }
    std::int32_t CoverHi() const { return Sparse() ? 0 : c.x1; }

    void Write(std::uint32_t* row, std::int32_t y) const { Write(row, y, c.x0, c.x1); }
    // Only columns [lo, hi).
    void Write(std::uint32_t* row, std::int32_t y, std::int32_t lo, std::int32_t hi) const {
        const std::int32_t a = std::max(lo, c.x0), b = std::min(hi, c.x1);
        if (a >= b) return;
        if (Solid()) {
            std::fill_n(row + a, b - a, c.pixel);
        } else if (Patterned()) {
            FillSpan(row, y, a, b, e->paint);
        } else if (!e->mask.empty()) {
            const std::uint32_t* dense = e->dense.data() - c.x0;
            const std::uint32_t* mask = e->mask.data() - c.x0;
            for (std::int32_t x = a; x < b; ++x)
                row[x] = (row[x] & ~mask[x]) | (dense[x] & mask[x]);
        } else if (!e->dense.empty()) {
            std::memcpy(row + a, e->dense.data() + (a - c.x0), std::size_t(b - a) * 4);
        } else if (e->ordered) {
            // A few columns of a row, as beside an inlay, find their spans by halving.
            auto p = std::partition_point(e->pieces.begin(), e->pieces.end(),
                                          [a](const Extra::Piece& q) { return q.x1 <= a; });
            for (; p != e->pieces.end() && p->x0 < b; ++p) {
                const std::int32_t pa = std::max(a, p->x0), pb = std::min(b, p->x1);
                std::fill_n(row + pa, pb - pa, p->pixel);
            }
        } else {
            for (const Extra::Piece& p : e->pieces) {
                const std::int32_t pa = std::max(a, p.x0), pb = std::min(b, p.x1);
                if (pa < pb) std::fill_n(row + pa, pb - pa, p.pixel);
            }
        }
    }
};

// [SECTION] The band ----------------------------------------------------------------------------

constexpr int kMaxKinds = 12;  // representatives a band keeps at most

// Rows made of sources of rows made on demand, as pixels: the copies that make up one screen row
// from the same source row, the rows of a band's mirror image and rows that repeat further down
// make it once on each thread while it is kept. The slots are reused oldest first, so the rows
// kept are the last ones made: all that differ, where they fit, and else those of the last bands,
// the band's mirror image reading them back. Rows are known by the source's Id and the layout
// made for, so a slot left from a source gone is never taken for another's.
class MadeRows {
  public:
    // The bands to come write `rows` rows: more slots than that would only spread the rows made
    // over more of the cache.
    void Expect(std::int32_t rows) { wanted_ = std::size_t(rows) + 2; }
    // Row `row` of the source, `width` pixels.
    const std::uint32_t* Row(const RowSource& source, std::int32_t width, std::int32_t row,
                             PixelLayout layout) {
        const std::int32_t i = source.Index(row);
        // 8 MiB at most (the rows that differ of a zone plate 7680 pixels wide take 6.8), two rows
        // at least.
        const std::size_t slots = std::min<std::size_t>(
            {std::max<std::size_t>((std::size_t(8192) << 10) / (std::size_t(width) * 4), 2),
             std::size_t(source.Distinct()), wanted_});
        if (slots_.size() < slots) slots_.resize(slots);
        if (places_.size() < std::size_t(source.Distinct()))
            places_.resize(std::size_t(source.Distinct()));
        Place& place = places_[std::size_t(i)];
        if (place.source == source.Id() && place.slot < slots) {
            const Slot& slot = slots_[place.slot];
            if (slot.source == source.Id() && slot.index == i && slot.layout == layout)
                return slot.pixels.data();
        }
        if (oldest_ >= slots) oldest_ = 0;
        Slot& slot = slots_[oldest_];
        if (slot.pixels.size() < std::size_t(width)) slot.pixels.resize(std::size_t(width));
        source.Make(int(row), layout, std::span(slot.pixels.data(), std::size_t(width)));
        slot.source = source.Id();
        slot.index = i;
        slot.layout = layout;
        place = Place{source.Id(), oldest_++};
        return slot.pixels.data();
    }

  private:
    struct Slot {
        std::uint64_t source = 0;  // no source's Id
        std::int32_t index = 0;
        PixelLayout layout{};
        PixelRows pixels;
    };
    // Where the row of an Index was put last, for the source of that Id.
    struct Place {
        std::uint64_t source = 0;
        std::size_t slot = 0;
    };
    std::vector<Slot> slots_;
    std::vector<Place> places_;
    std::size_t oldest_ = 0, wanted_ = 2;
};

// Per thread, kept from band to band so that it stays allocated and in cache. Its rows of pixels
// start on cache lines, as the frame's do: copying with `rep movsb` between rows whose addresses
// differ by a few words past a multiple of 512 bytes takes several times as long.
struct Scratch {
    std::vector<std::int16_t> rowKind;
    std::vector<std::int32_t> ownLo, ownHi;
    PixelRows reps, rows;
    std::vector<std::int8_t> inlay;
    std::vector<std::int32_t> inLo, inHi;
    PixelRows inlayReps;
    std::vector<std::uint8_t> masks;
    // A made row's copy across the whole width, for a row not written yet.
    std::vector<const Extra*> madeBy;
    // Columns of each row that boxes drawn after the shape being written cover.
    std::vector<std::int32_t> coverLo, coverHi;
};

// A thread's scratch for two bands, one being written while the other's rows go out, and the
// rows made lately, which both share.
struct ThreadState {
    std::array<Scratch, 2> bands;
    MadeRows made;
    std::uint64_t rowTicks = 0;  // how long a row of the last frame took to go out, in Ticks
};

template <class T, class A>
void Reserve(std::vector<T, A>& v, std::size_t n) {
    if (v.size() < n) v.resize(n);
}

class Band {
  public:
    Band(const Frame& frame, std::int32_t y0, std::int32_t y1, Scratch& s, MadeRows& made);
    // `later`: the band's commands after this one, by index.
    void Paint(const Command& c, const Extra* e, std::span<const std::int32_t> later);
    // While this band is written, the rows of `behind` go out one at a time, one each `rowTicks`
    // at most, about as fast as memory takes them.
    void Overlap(Band* behind, std::uint64_t rowTicks) {
        behind_ = behind;
        rowTicks_ = rowTicks;
        lastRow_ = Ticks();
    }
    std::int32_t RowsLeft() const { return by1_ - next_; }
    // Writes out the rows not written yet.
    void Finish();

  private:
    static constexpr std::int16_t kScratch = -1, kMemory = -2, kMade = -3;
    // Between pieces of work: a row of the band behind goes out if the last went a row's time ago.
    // The stores then drain to memory while the core works in its cache.
    void Pump() {
        if (!behind_ || behind_->RowsLeft() == 0) return;
        const std::uint64_t now = Ticks();
        if (now - lastRow_ < rowTicks_) return;
        behind_->WriteRows(1);
        lastRow_ = now;
    }
    // Writes out the next `rows` rows not written yet, or as many as are left.
    void WriteRows(std::int32_t rows);
    static constexpr int kMaxInlays = 2;
    // The inside of a solid ellipse, shared by the rows it fills: every later command that writes
    // the same pixels on all those rows goes into its representative once.
    struct Inlay {
        std::int32_t rows = 0;  // 0: free
        const Extra* by = nullptr;
    };
    struct Kind {
        std::int32_t rows = 0;   // 0: free
        std::int32_t known = 0;  // columns held; the width when complete
        bool uniform = false;    // every column is `value`; kept while free, for reuse
        std::uint32_t value = 0;
    };

    std::int16_t& KindOf(std::int32_t y) { return s_.rowKind[std::size_t(y - by0_)]; }
    // A row of a complete kind may hold columns [OwnLo, OwnHi) of its own in its scratch row.
    std::int32_t& OwnLo(std::int32_t y) { return s_.ownLo[std::size_t(y - by0_)]; }
    std::int32_t& OwnHi(std::int32_t y) { return s_.ownHi[std::size_t(y - by0_)]; }
    std::uint32_t* Rep(int k) { return s_.reps.data() + std::size_t(k) * width_; }
    std::uint8_t* Mask(int k) { return s_.masks.data() + std::size_t(k) * width_; }
    std::uint32_t* MemoryRow(std::int32_t y) { return pixels_ + std::size_t(y) * width_; }
    // Scratch rows are apart from the frame only where it streams.
    bool ScratchApart() const { return stream_; }
    std::uint32_t* ScratchRow(std::int32_t y) {
        return ScratchApart() ? s_.rows.data() + std::size_t(y - by0_) * width_ : MemoryRow(y);
    }
    const Extra*& MadeBy(std::int32_t y) { return s_.madeBy[std::size_t(y - by0_)]; }
    // After FindCovers: whether later boxes cover columns [lo, hi) of row y.
    bool Covered(std::int32_t y, std::int32_t lo, std::int32_t hi) const {
        return s_.coverLo[std::size_t(y - by0_)] <= lo && hi <= s_.coverHi[std::size_t(y - by0_)];
    }
    // A row with an inlay takes columns [InLo, InHi) of its own span from the inlay's
    // representative instead of its scratch row.
    std::int8_t& InlayOf(std::int32_t y) { return s_.inlay[std::size_t(y - by0_)]; }
    std::int32_t& InLo(std::int32_t y) { return s_.inLo[std::size_t(y - by0_)]; }
    std::int32_t& InHi(std::int32_t y) { return s_.inHi[std::size_t(y - by0_)]; }
    std::uint32_t* InlayRep(int j) { return s_.inlayReps.data() + std::size_t(j) * width_; }
    // The pixels of a row that is not of a kind.
    std::uint32_t* RowOf(std::int32_t y) {
        if (KindOf(y) == kMade) {
            WriteMade(*MadeBy(y), y, ScratchRow(y), 0, width_, false);
            KindOf(y) = kScratch;
        }
        return KindOf(y) == kScratch ? ScratchRow(y) : MemoryRow(y);
    }
    bool Complete(int k) const { return kinds_[k].known == width_; }
    // Whether any of rows [y0, y1) holds a span of its own.
    bool AnyOwn(std::int32_t y0, std::int32_t y1) const {
        const std::int32_t* lo = s_.ownLo.data() + (y0 - by0_);
        const std::int32_t* hi = s_.ownHi.data() + (y0 - by0_);
        bool any = false;
        for (std::int32_t i = 0; i < y1 - y0; ++i)
            any |= lo[i] < hi[i];  // no branch: it vectorises
        return any;
    }

    int NewKind();
    int InlayFor(const Extra& e);
    void DropInlay(std::int32_t y);
    void Settle(std::int32_t y);
    void CutInlay(std::int32_t y, std::int32_t a, std::int32_t b);
    int CopyKind(int k, std::int32_t skipLo, std::int32_t skipHi);
    void Leave(std::int32_t y, std::int32_t skipLo, std::int32_t skipHi);
    std::uint32_t* Own(std::int32_t y, std::int32_t lo, std::int32_t hi, std::int32_t skipLo,
                       std::int32_t skipHi);
    void CopyKnown(int k, std::uint32_t* to, std::int32_t lo, std::int32_t hi);
    void WriteRep(int k, const RowOp& op, std::int32_t y);
    void PaintAlike(const RowOp& op, std::int32_t ry0, std::int32_t ry1);
    void PaintWholeRows(std::uint32_t pixel, std::int32_t ry0, std::int32_t ry1);
    bool FindCovers(const Command& shape, std::int32_t ry0, std::int32_t ry1,
                    std::span<const std::int32_t> later);
    void PaintEllipse(const Command& c, const Extra& e, std::int32_t ry0, std::int32_t ry1,
                      std::span<const std::int32_t> later);
    void PaintLine(const Command& c, const Extra& e, std::int32_t ry0, std::int32_t ry1);
    void PaintBlit(const Command& c, const Extra& e, std::int32_t ry0, std::int32_t ry1);

    void WriteMade(const Extra& e, std::int32_t y, std::uint32_t* to, std::int32_t x0,
                   std::int32_t x1, bool stream);

    std::uint32_t* pixels_;
    std::span<const Command> commands_;
    std::span<const Extra> extras_;
    std::int32_t width_, by0_, by1_;
    PixelLayout layout_;
    bool stream_;
    bool alike_ = false;  // rows may be of kinds
    Scratch& s_;
    MadeRows& made_;
    std::int32_t next_;       // the first row not written out yet
    Band* behind_ = nullptr;  // see Overlap
    std::uint64_t rowTicks_ = 0, lastRow_ = 0;
    std::array<Kind, kMaxKinds> kinds_{};
    std::array<Inlay, kMaxInlays> inlays_{};
};

ThreadState& ThisThread() {
    thread_local ThreadState s;
    return s;
}

Band::Band(const Frame& frame, std::int32_t y0, std::int32_t y1, Scratch& s, MadeRows& made)
    : pixels_(frame.pixels),
      commands_(frame.commands),
      extras_(frame.extras),
      width_(frame.width),
      by0_(y0),
      by1_(y1),
      layout_(frame.layout),
      stream_(frame.economies.stream),
      s_(s),
      made_(made),
      next_(y0) {
    const std::size_t rows = std::size_t(y1 - y0), width = std::size_t(width_);
    Reserve(s_.rowKind, rows);
    if (rows < 2 || !frame.economies.rowKinds) {
        std::fill_n(s_.rowKind.begin(), rows, kMemory);
        return;
    }
    Reserve(s_.reps, kMaxKinds * width);
    Reserve(s_.masks, kMaxKinds * width);
    if (ScratchApart()) Reserve(s_.rows, rows * width);
    Reserve(s_.ownLo, rows);
    Reserve(s_.ownHi, rows);
    Reserve(s_.madeBy, rows);
    Reserve(s_.coverLo, rows);
    Reserve(s_.coverHi, rows);
    Reserve(s_.inlay, rows);
    Reserve(s_.inLo, rows);
    Reserve(s_.inHi, rows);
    Reserve(s_.inlayReps, kMaxInlays * width);
    std::fill_n(s_.inlay.begin(), rows, std::int8_t{-1});
    std::fill_n(s_.ownLo.begin(), rows, 0);
    std::fill_n(s_.ownHi.begin(), rows, 0);
    alike_ = true;
    std::fill_n(s_.rowKind.begin(), rows, std::int16_t{0});
    std::fill_n(Mask(0), width, std::uint8_t{0});
    kinds_[0].rows = std::int32_t(rows);
}

int Band::NewKind() {
    // A free kind that is not uniform first: a uniform one may be asked for again.
    int pick = -1;
    for (int k = 0; k < kMaxKinds; ++k) {
        if (kinds_[k].rows != 0) continue;
        if (!kinds_[k].uniform) {
            pick = k;
            break;
        }
        if (pick < 0) pick = k;
    }
    if (pick >= 0) kinds_[pick] = Kind{};
    return pick;
}

// The inlay of the ellipse whose inside is `e`, filled with it across the whole width on first
// use; -1 when every inlay is taken.
int Band::InlayFor(const Extra& e) {
    int pick = -1;
    for (int j = 0; j < kMaxInlays; ++j) {
        if (inlays_[j].rows > 0 && inlays_[j].by == &e) return j;
        if (inlays_[j].rows == 0 && pick < 0) pick = j;
    }
    if (pick >= 0) {
        std::fill_n(InlayRep(pick), width_, e.inside.pixel);
        inlays_[pick].by = &e;
    }
    return pick;
}

void Band::DropInlay(std::int32_t y) {
    if (InlayOf(y) < 0) return;
    --inlays_[InlayOf(y)].rows;
    InlayOf(y) = -1;
}

// The row's inlay goes into its scratch row.
void Band::Settle(std::int32_t y) {
    const int j = InlayOf(y);
    if (j < 0) return;
    std::memcpy(ScratchRow(y) + InLo(y), InlayRep(j) + InLo(y), std::size_t(InHi(y) - InLo(y)) * 4);
    DropInlay(y);
}

// Columns [a, b) of the row are about to be written in its scratch row: what they cover of the
// inlay leaves it, and the inlay goes into the scratch row if they would split it in two.
void Band::CutInlay(std::int32_t y, std::int32_t a, std::int32_t b) {
    if (InlayOf(y) < 0 || b <= InLo(y) || a >= InHi(y) || a >= b) return;
    if (a <= InLo(y) && b >= InHi(y))
        DropInlay(y);
    else if (a <= InLo(y))
        InLo(y) = b;
    else if (b >= InHi(y))
        InHi(y) = a;
    else
        Settle(y);
}

// A new kind holding what kind k holds, but for columns [skipLo, skipHi), which the caller is
// about to write. -1 when every kind is taken.
int Band::CopyKind(int k, std::int32_t skipLo, std::int32_t skipHi) {
    const int j = NewKind();
    if (j < 0) return -1;
    const std::uint32_t* from = Rep(k);
    std::uint32_t* to = Rep(j);
    std::memcpy(to, from, std::size_t(skipLo) * 4);
    std::memcpy(to + skipHi, from + skipHi, std::size_t(width_ - skipHi) * 4);
    if (!Complete(k)) std::memcpy(Mask(j), Mask(k), std::size_t(width_));
    kinds_[j] = kinds_[k];
    kinds_[j].rows = 0;
    return j;
}

// Copies the columns of [lo, hi) that kind k holds.
void Band::CopyKnown(int k, std::uint32_t* to, std::int32_t lo, std::int32_t hi) {
    const std::uint32_t* from = Rep(k);
    if (Complete(k)) {
        std::memcpy(to + lo, from + lo, std::size_t(std::max(hi - lo, 0)) * 4);
        return;
    }
    const std::uint8_t* mask = Mask(k);
    for (std::int32_t x = lo; x < hi;) {
        while (x < hi && !mask[x]) ++x;
        const std::int32_t start = x;
        while (x < hi && mask[x]) ++x;
        std::memcpy(to + start, from + start, std::size_t(x - start) * 4);
    }
}

// Row y leaves its kind for a scratch row (from a complete kind) or its memory row (from a
// partial one), taking every column but [skipLo, skipHi).
void Band::Leave(std::int32_t y, std::int32_t skipLo, std::int32_t skipHi) {
    const int k = KindOf(y);
    if (k < 0) return;
    Settle(y);
    const bool complete = Complete(k);
    std::uint32_t* to = complete ? ScratchRow(y) : MemoryRow(y);
    // Columns of its own are in the scratch row already.
    const std::int32_t olo = OwnLo(y), ohi = std::max(olo, OwnHi(y));
    auto copy = [&](std::int32_t lo, std::int32_t hi) {
        CopyKnown(k, to, std::min(lo, olo), std::min(hi, olo));
        CopyKnown(k, to, std::max(lo, ohi), std::max(hi, ohi));
    };
    copy(0, skipLo);
    copy(std::max(skipLo, skipHi), width_);
    OwnLo(y) = OwnHi(y) = 0;
    KindOf(y) = complete ? kScratch : kMemory;
    --kinds_[k].rows;
}

// Row y is about to be written in columns [lo, hi), all but [skipLo, skipHi) of which it must
// hold first. A row of a complete kind stays in it and takes those columns as its own, from the
// representative; any other leaves its kind. Returns where the row's pixels are.
std::uint32_t* Band::Own(std::int32_t y, std::int32_t lo, std::int32_t hi, std::int32_t skipLo,
                         std::int32_t skipHi) {
    const int k = KindOf(y);
    if (k < 0 || !Complete(k)) {
        Leave(y, skipLo, skipHi);
        return RowOf(y);
    }
    std::uint32_t* row = ScratchRow(y);
    // What is written whole leaves the inlay; the columns written in part must be in the row.
    CutInlay(y, skipLo, skipHi);
    if (InlayOf(y) >= 0 && lo < InHi(y) && hi > InLo(y)) Settle(y);
    const std::int32_t olo = OwnLo(y), ohi = OwnHi(y);
    const bool had = olo < ohi;
    const std::int32_t nlo = had ? std::min(olo, lo) : lo, nhi = had ? std::max(ohi, hi) : hi;
    // What the row takes: [nlo, nhi) less what it held and what is about to be written.
    auto take = [&](std::int32_t a, std::int32_t b) {
        if (had) {
            CopyKnown(k, row, a, std::min(b, olo));
            a = std::max(a, ohi);
        }
        CopyKnown(k, row, a, b);
    };
    if (skipLo < skipHi) {
        take(nlo, std::min(nhi, skipLo));
        take(std::max(nlo, skipHi), nhi);
    } else {
        take(nlo, nhi);
    }
    OwnLo(y) = nlo;
    OwnHi(y) = nhi;
    return row;
}

// How many of the n mask bytes (each 0 or 1) are 0.
std::int32_t CountUnset(const std::uint8_t* mask, std::int32_t n) {
    std::int64_t set = 0;
    std::int32_t i = 0;
#if defined(__SSE2__)
    // Sums of 16 bytes at a time: std::count widens every byte to 64 bits first.
    const __m128i zero = _mm_setzero_si128();
    __m128i sums = zero;
    for (; i + 16 <= n; i += 16)
        sums = _mm_add_epi64(
            sums, _mm_sad_epu8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(mask + i)), zero));
    std::int64_t halves[2];
    _mm_storeu_si128(reinterpret_cast<__m128i*>(halves), sums);
    set = halves[0] + halves[1];
#endif
    for (; i < n; ++i) set += mask[i];
    return n - std::int32_t(set);
}

void Band::WriteRep(int k, const RowOp& op, std::int32_t y) {
    op.Write(Rep(k), y);
    Kind& kind = kinds_[k];
    kind.uniform = kind.uniform && op.Solid() && op.c.pixel == kind.value;
    if (Complete(k)) return;
    std::uint8_t* mask = Mask(k);
    auto mark = [&](std::int32_t lo, std::int32_t hi) {
        // A kind that holds nothing yet, as after the wipe, has nothing to count.
        if (lo >= hi) return;
        kind.known += kind.known == 0 ? hi - lo : CountUnset(mask + lo, hi - lo);
        std::fill(mask + lo, mask + hi, std::uint8_t{1});
    };
    if (op.Sparse())
        for (const Extra::Piece& p : op.e->pieces) mark(p.x0, p.x1);
    else
        mark(op.c.x0, op.c.x1);
}

void Band::PaintAlike(const RowOp& op, std::int32_t ry0, std::int32_t ry1) {
    if (op.Solid() && op.c.x0 == 0 && op.c.x1 == width_ && alike_)
        return PaintWholeRows(op.c.pixel, ry0, ry1);
    // How many of each kind's rows it covers, and in which phases.
    std::array<std::int32_t, kMaxKinds> covered{};
    std::array<std::uint8_t, kMaxKinds> phases{};
    // The phases of a kind whose rows it covers stay in it without the write, for want of a kind
    // to split them off into.
    std::array<std::uint8_t, kMaxKinds> unwritten{};
    bool anyKind = false;
    bool inRows = false;  // some row takes the write itself, not through a representative
    // By runs of one kind: counting row by row in memory would wait on the last row's count.
    for (std::int32_t y = ry0, end; y < ry1; y = end) {
        const int k = KindOf(y);
        for (end = y + 1; end < ry1 && KindOf(end) == k;) ++end;
        if (k < 0) {
            inRows = true;
            continue;
        }
        covered[k] += end - y;
        phases[k] |= std::uint8_t(op.Phases(y, end));
        anyKind = true;
    }
    for (int k = 0; anyKind && k < kMaxKinds; ++k) {
        if (covered[k] == 0) continue;
        const bool all = covered[k] == kinds_[k].rows;
        for (unsigned left = phases[k]; left != 0;) {
            const int phase = std::countr_zero(left);
            left &= left - 1;
            auto inGroup = [&](std::int32_t y) { return KindOf(y) == k && op.Phase(y) == phase; };
            // The last group keeps the kind when it holds all its rows; the others split off.
            const int target = all && left == 0 ? k : CopyKind(k, op.CoverLo(), op.CoverHi());
            inRows = inRows || target < 0;  // with no kind to go to, they take it themselves below
            if (target == k) {
                // No row moves: the first of them gives the phase.
                std::int32_t y = ry0;
                while (!inGroup(y)) ++y;
                WriteRep(k, op, y);
                continue;
            }
            if (target < 0 && Complete(k)) {
                // They take it into spans of their own below, copying from the representative only
                // the columns beside it, rather than the whole row.
                unwritten[k] |= std::uint8_t(1u << phase);
                continue;
            }
            std::int32_t first = -1;
            for (std::int32_t y = ry0; y < ry1; ++y) {
                if (!inGroup(y)) continue;
                if (first < 0) first = y;
                if (target < 0) {
                    Leave(y, op.CoverLo(), op.CoverHi());
                } else if (target != k) {
                    KindOf(y) = std::int16_t(target);
                    --kinds_[k].rows;
                    ++kinds_[target].rows;
                }
            }
            if (target >= 0) WriteRep(target, op, first);
        }
    }
    // An inlay whose rows it covers all takes the write once, and its rows skip those columns.
    std::array<bool, kMaxInlays> took{};
    if (std::any_of(inlays_.begin(), inlays_.end(), [](const Inlay& i) { return i.rows > 0; })) {
        std::array<std::int32_t, kMaxInlays> inlayCovered{};
        for (std::int32_t y = ry0; y < ry1; ++y)
            if (KindOf(y) >= 0 && InlayOf(y) >= 0) ++inlayCovered[InlayOf(y)];
        for (int j = 0; j < kMaxInlays; ++j) {
            took[j] = !op.Patterned() && inlayCovered[j] > 0 && inlayCovered[j] == inlays_[j].rows;
            if (took[j]) op.Write(InlayRep(j), ry0);
        }
    }
    // A row's own span gets the write too, unless the write covers an end of it: then the span
    // shrinks, the representative holding those columns now.
    if (!inRows && !AnyOwn(ry0, ry1)) return;
    const std::int32_t a = op.CoverLo(), b = op.CoverHi();
    for (std::int32_t y = ry0; y < ry1; ++y) {
        Pump();
        if (KindOf(y) < 0) {
            op.Write(RowOf(y), y);
            continue;
        }
        if (unwritten[KindOf(y)] >> op.Phase(y) & 1) {
            op.Write(Own(y, op.c.x0, op.c.x1, a, b), y);
            continue;
        }
        std::int32_t &lo = OwnLo(y), &hi = OwnHi(y);
        if (lo >= hi) continue;
        const int j = InlayOf(y);
        const bool cut = a <= lo ? b > lo : a < hi && b >= hi;
        if (cut) CutInlay(y, a, b);  // the inlay lies within the span: it loses the same end
        if (a <= lo && hi <= b) {
            lo = hi = 0;
        } else if (a <= lo && b > lo) {
            lo = b;
        } else if (a < hi && b >= hi) {
            hi = a;
        } else if (j >= 0 && took[j]) {
            op.Write(ScratchRow(y), y, lo, InLo(y));
            op.Write(ScratchRow(y), y, InHi(y), hi);
        } else {
            // Columns it writes whole leave the inlay; any other it touches must be in the row.
            CutInlay(y, a, b);
            if (InlayOf(y) >= 0 && op.c.x0 < InHi(y) && op.c.x1 > InLo(y)) Settle(y);
            op.Write(ScratchRow(y), y, lo, hi);
        }
    }
}

// One colour across the whole width: the rows join a uniform kind of that colour.
void Band::PaintWholeRows(std::uint32_t pixel, std::int32_t ry0, std::int32_t ry1) {
    for (std::int32_t y = ry0; y < ry1; ++y) {
        if (const int k = KindOf(y); k >= 0) {
            --kinds_[k].rows;
            DropInlay(y);
        }
        KindOf(y) = kScratch;
        OwnLo(y) = OwnHi(y) = 0;
    }
    int target = -1;
    for (int k = 0; k < kMaxKinds && target < 0; ++k)
        if (kinds_[k].uniform && kinds_[k].value == pixel) target = k;
    if (target < 0 && (target = NewKind()) >= 0) {
        std::fill_n(Rep(target), width_, pixel);
        kinds_[target] = Kind{0, width_, true, pixel};
    }
    for (std::int32_t y = ry0; y < ry1; ++y) {
        if (target >= 0) {
            KindOf(y) = std::int16_t(target);
            ++kinds_[target].rows;
        } else {
            std::fill_n(ScratchRow(y), width_, pixel);
        }
    }
}

void Band::Finish() {
    WriteRows(RowsLeft());
    if (stream_) StreamFence();
}

void Band::WriteRows(std::int32_t rows) {
    const std::int32_t end = next_ + std::min(rows, RowsLeft());
    for (std::int32_t y = next_; y < end; ++y) {
        const int k = KindOf(y);
        if (k >= 0 && Complete(k) && OwnLo(y) < OwnHi(y)) {
            const std::int32_t lo = OwnLo(y), hi = OwnHi(y);
            std::uint32_t* to = MemoryRow(y);
            const bool apart = ScratchApart();
            CopyRow(to, Rep(k), lo, stream_);
            if (const int j = InlayOf(y); j >= 0) {
                const std::int32_t ilo = InLo(y), ihi = InHi(y);
                if (apart) CopyRow(to + lo, ScratchRow(y) + lo, ilo - lo, stream_);
                CopyRow(to + ilo, InlayRep(j) + ilo, ihi - ilo, stream_);
                if (apart) CopyRow(to + ihi, ScratchRow(y) + ihi, hi - ihi, stream_);
            } else if (apart) {
                CopyRow(to + lo, ScratchRow(y) + lo, hi - lo, stream_);
            }
            CopyRow(to + hi, Rep(k) + hi, width_ - hi, stream_);
        } else if (k >= 0 && Complete(k)) {
            CopyRow(MemoryRow(y), Rep(k), width_, stream_);
        } else if (k >= 0) {
            CopyKnown(k, MemoryRow(y), 0, width_);
        } else if (k == kScratch && ScratchApart()) {
            CopyRow(MemoryRow(y), ScratchRow(y), width_, stream_);
        } else if (k == kMade) {
            WriteMade(*MadeBy(y), y, MemoryRow(y), 0, width_, stream_);
        }
    }
    next_ = end;
}

// [SECTION] Commands ----------------------------------------------------------------------------

void Band::Paint(const Command& c, const Extra* e, std::span<const std::int32_t> later) {
    Pump();
    if (c.y1 <= by0_ || c.y0 >= by1_) return;
    const std::int32_t ry0 = std::max(c.y0, by0_), ry1 = std::min(c.y1, by1_);
    switch (c.kind) {
        case Command::Kind::Box:
        case Command::Kind::Spans:
            return PaintAlike(RowOp{c, e}, ry0, ry1);
        case Command::Kind::Ellipse:
            return PaintEllipse(c, *e, ry0, ry1, later);
        case Command::Kind::Line:
            return PaintLine(c, *e, ry0, ry1);
        case Command::Kind::Blit:
            return PaintBlit(c, *e, ry0, ry1);
    }
}

// Boxes, sets of spans without gaps and copies (clipped to their source when drawn) write every
// pixel in their bounds: what a shape writes on a row under one drawn later is never seen. Marks,
// for rows [ry0, ry1) of a shape, the columns that later ones cover (two that overlap cover their
// union); false when none does.
bool Band::FindCovers(const Command& shape, std::int32_t ry0, std::int32_t ry1,
                      std::span<const std::int32_t> later) {
    bool any = false;
    // A shape under a card's bars finds them among the first; a band of many shapes would pass
    // over all of them for each.
    for (const std::int32_t i : later.first(std::min<std::size_t>(later.size(), 256))) {
        const Command& d = commands_[std::size_t(i)];
        const bool whole =
            d.kind == Command::Kind::Box || d.kind == Command::Kind::Blit ||
            (d.kind == Command::Kind::Spans && !extras_[std::size_t(d.extra)].dense.empty() &&
             extras_[std::size_t(d.extra)].mask.empty());
        if (!whole || d.y1 <= ry0 || d.y0 >= ry1 || d.x1 <= shape.x0 || d.x0 >= shape.x1) continue;
        if (!any) {
            std::fill(s_.coverLo.begin() + (ry0 - by0_), s_.coverLo.begin() + (ry1 - by0_), 0);
            std::fill(s_.coverHi.begin() + (ry0 - by0_), s_.coverHi.begin() + (ry1 - by0_), 0);
            any = true;
        }
        for (std::int32_t y = std::max(d.y0, ry0); y < std::min(d.y1, ry1); ++y) {
            std::int32_t& lo = s_.coverLo[std::size_t(y - by0_)];
            std::int32_t& hi = s_.coverHi[std::size_t(y - by0_)];
            if (d.x0 <= hi && lo <= d.x1) {
                lo = std::min(lo, d.x0);
                hi = std::max(hi, d.x1);
            } else if (d.x1 - d.x0 > hi - lo) {
                lo = d.x0;
                hi = d.x1;
            }
        }
    }
    return any;
}

void Band::PaintEllipse(const Command& c, const Extra& e, std::int32_t ry0, std::int32_t ry1,
                        std::span<const std::int32_t> later) {
    // With kinds, the rows under later boxes are left to them: such a row may keep its kind
    // until then, and be copied once from a representative instead of holding the shape.
    const bool covers = alike_ && FindCovers(c, ry0, ry1, later);
    EllipseRows rows(e, ry0, c.x0, c.x1);
    for (std::int32_t y = ry0; y < ry1; ++y, rows.Next()) {
        Pump();
        const EllipseSpans s = rows.Spans();
        if (s.Empty() || (covers && Covered(y, s.lo, s.hi))) continue;
        // With an inside the whole span is written, so the row leaving its kind skips it.
        std::uint32_t* row = Own(y, s.lo, s.hi, e.hasInside ? s.lo : 0, e.hasInside ? s.hi : 0);
        if (e.hasRim) {
            FillSpan(row, y, s.lo, s.ilo, e.paint);
            FillSpan(row, y, s.ihi, s.hi, e.paint);
        }
        if (!e.hasInside || s.ilo >= s.ihi) continue;
        // A solid inside of a row that stays of its kind is an inlay, written once for all.
        const int k = KindOf(y);
        const int j = !e.inside.pattern && k >= 0 && Complete(k) ? InlayFor(e) : -1;
        if (j >= 0) {
            Settle(y);  // an inlay of its own beside this one
            InlayOf(y) = std::int8_t(j);
            InLo(y) = s.ilo;
            InHi(y) = s.ihi;
            ++inlays_[j].rows;
        } else {
            FillSpan(row, y, s.ilo, s.ihi, e.inside);
        }
    }
}

void Band::PaintLine(const Command& c, const Extra& e, std::int32_t ry0, std::int32_t ry1) {
    // Bresenham from the first point, the last point left out.
    std::int32_t x = e.ax0, y = e.ay0;
    const std::int32_t dx = std::abs(e.ax1 - e.ax0), dy = -std::abs(e.ay1 - e.ay0);
    const std::int32_t stepX = e.ax0 < e.ax1 ? 1 : -1, stepY = e.ay0 < e.ay1 ? 1 : -1;
    std::int32_t err = dx + dy;
    while (x != e.ax1 || y != e.ay1) {
        if (y >= ry0 && y < ry1 && x >= c.x0 && x < c.x1) {
            Own(y, x, x + 1, x, x + 1)[x] = c.pixel;
        }
        const std::int32_t e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x += stepX;
        }
        if (e2 <= dx) {
            err += dx;
            y += stepY;
        }
    }
}

// Columns [x0, x1) of row y's copy of a source of rows made on demand.
void Band::WriteMade(const Extra& e, std::int32_t y, std::uint32_t* to, std::int32_t x0,
                     std::int32_t x1, bool stream) {
    const std::uint32_t* from = made_.Row(*e.rows, e.sourceWidth, y + e.ay0, layout_);
    for (std::int32_t x = x0; x < x1;) {
        const std::int32_t column = (x + e.ax0) % e.sourceWidth;
        const std::int32_t n = std::min(x1 - x, e.sourceWidth - column);
        CopyRow(to + x, from + column, n, stream);
        x += n;
    }
}

void Band::PaintBlit(const Command& c, const Extra& e, std::int32_t ry0, std::int32_t ry1) {
    const std::size_t w = std::size_t(c.x1 - c.x0);
    if (e.rows) {
        // A copy across the whole width is made only when its row is written: at the end, where
        // it goes straight from the made row to the frame, unless another shape comes first.
        const bool whole = alike_ && c.x0 == 0 && c.x1 == width_;
        for (std::int32_t y = ry0; y < ry1; ++y) {
            if (whole) {
                if (const int k = KindOf(y); k >= 0) {
                    --kinds_[k].rows;
                    DropInlay(y);
                }
                KindOf(y) = kMade;
                MadeBy(y) = &e;
                OwnLo(y) = OwnHi(y) = 0;
            } else {
                WriteMade(e, y, Own(y, c.x0, c.x1, c.x0, c.x1), c.x0, c.x1, false);
            }
        }
        return;
    }
    const std::uint32_t* from = e.source->data() + (c.x0 + e.ax0);
    for (std::int32_t y = ry0; y < ry1; ++y) {
        std::memcpy(Own(y, c.x0, c.x1, c.x0, c.x1) + c.x0,
                    from + std::size_t(y + e.ay0) * std::size_t(e.sourceWidth), w * 4);
    }
}

}  // namespace

namespace {
// The fewest rows after which a pattern repeats: a checker of single pixels has two kinds of row,
// not eight.
std::int32_t PatternPhaseRows(const Pattern8& pattern) {
    for (std::int32_t period = 1; period < 8; period *= 2)
        if (std::equal(pattern.begin() + period * 8, pattern.end(), pattern.begin())) return period;
    return 8;
}
}  // namespace

void Prepare(std::span<const Command> commands, std::span<Extra> extras) {
    std::vector<std::uint8_t> seen;
    for (const Command& c : commands) {
        if (c.kind == Command::Kind::Box && c.extra >= 0) {
            Extra& e = extras[std::size_t(c.extra)];
            if (e.paint.pattern) e.phaseRows = PatternPhaseRows(*e.paint.pattern);
        }
        if (c.kind != Command::Kind::Spans) continue;
        Extra& e = extras[std::size_t(c.extra)];
        const std::size_t w = std::size_t(c.x1 - c.x0);
        seen.assign(w, 0);
        e.dense.resize(w);
        // Most pieces are a pixel wide (a column). All in locals, which the byte stores cannot
        // alias.
        std::uint32_t* dense = e.dense.data();
        std::uint8_t* marks = seen.data();
        const std::int32_t left = c.x0;
        for (const Extra::Piece& p : e.pieces) {
            const std::int32_t x = p.x0 - left, n = p.x1 - p.x0;
            if (n == 1) {
                dense[x] = p.pixel;
                marks[x] = 1;
            } else {
                std::fill_n(dense + x, n, p.pixel);
                std::fill_n(marks + x, n, std::uint8_t{1});
            }
        }
        e.mask.clear();
        e.ordered = false;
        if (std::find(seen.begin(), seen.end(), 0) == seen.end()) continue;
        // With gaps: a span at a time where the spans are few, else a word at a time.
        if (e.pieces.size() * 16 < w) {
            e.dense.clear();
            // Spans that overlap none other (their widths add up to the columns covered) go
            // left to right.
            const auto covered = std::size_t(std::count(seen.begin(), seen.end(), 1));
            std::size_t widths = 0;
            for (const Extra::Piece& p : e.pieces) widths += std::size_t(p.x1 - p.x0);
            e.ordered = widths == covered;
            auto byLeft = [](const Extra::Piece& l, const Extra::Piece& r) { return l.x0 < r.x0; };
            if (e.ordered && !std::is_sorted(e.pieces.begin(), e.pieces.end(), byLeft))
                std::sort(e.pieces.begin(), e.pieces.end(), byLeft);
            continue;
        }
        e.mask.resize(w);
        for (std::size_t i = 0; i < w; ++i) e.mask[i] = seen[i] ? ~0u : 0u;
    }
}

BandIndex::BandIndex(std::span<const Command> commands, std::int32_t height, std::int32_t rows)
    : height_(height), rows_(rows), mid_(height / 2), above_((mid_ + rows - 1) / rows) {
    const int bands = above_ + 1 + (height - mid_ - 1 + rows - 1) / rows;
    first_.assign(std::size_t(bands) + 1, 0);
    for (const Command& c : commands)
        for (int b = BandOf(c.y0); b <= BandOf(c.y1 - 1); ++b) ++first_[std::size_t(b) + 1];
    for (int b = 0; b < bands; ++b) first_[std::size_t(b) + 1] += first_[std::size_t(b)];
    commands_.resize(std::size_t(first_.back()));
    std::vector<std::int32_t> next(first_.begin(), first_.end() - 1);
    for (std::size_t i = 0; i < commands.size(); ++i)
        for (int b = BandOf(commands[i].y0); b <= BandOf(commands[i].y1 - 1); ++b)
            commands_[std::size_t(next[std::size_t(b)]++)] = std::int32_t(i);
}

void Rasterise(const Frame& frame, const BandIndex& index, int first, int end) {
    ThreadState& t = ThisThread();
    std::int32_t rows = 0;
    for (int part = first; part < end; ++part)
        for (int b : index.PartBands(part))
            if (b >= 0) rows += index.Bottom(b) - index.Top(b);
    t.made.Expect(rows);
    // Rows that stream to memory go out while the next band is written: a band is finished only
    // after the next one's commands, and its rows go out between them meanwhile. The rows left then
    // go out in one run, which gives the time a row takes.
    auto finish = [&t](Band& band) {
        const std::int32_t left = band.RowsLeft();
        const std::uint64_t start = Ticks();
        band.Finish();
        if (left >= 8) t.rowTicks = (Ticks() - start) / std::uint64_t(left);
    };
    std::array<std::optional<Band>, 2> bands;
    int at = 0;
    for (int part = first; part < end; ++part)
        for (int b : index.PartBands(part)) {
            if (b < 0) continue;
            Band& band =
                bands[at].emplace(frame, index.Top(b), index.Bottom(b), t.bands[at], t.made);
            std::optional<Band>& behind = bands[1 - at];
            if (behind) band.Overlap(&*behind, t.rowTicks);
            const std::span<const std::int32_t> commands = index.Commands(b);
            for (std::size_t j = 0; j < commands.size(); ++j) {
                const Command& c = frame.commands[std::size_t(commands[j])];
                band.Paint(c, c.extra >= 0 ? &frame.extras[std::size_t(c.extra)] : nullptr,
                           commands.subspan(j + 1));
            }
            if (behind) {
                finish(*behind);
                behind.reset();
            }
            if (frame.economies.stream) {
                at = 1 - at;
            } else {
                band.Finish();
                bands[at].reset();
            }
        }
    for (std::optional<Band>& band : bands)
        if (band) finish(*band);
}

}  // namespace platform::band
