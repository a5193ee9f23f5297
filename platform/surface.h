// A 32-bit pixel surface: the screen, a window's backing store or a bitmap, of 8 or 10 bits a
// channel.
//
// Drawing calls do not write pixels at once: they are recorded, and the record is rasterised in
// bands of rows that stay in cache, so that patterns drawn column by column cost what a fill costs.
// Anything that reads pixels (Pixels, PixelAt, a BitBlt from this surface) flushes first, so the
// pixels seen are always those of every call made so far, in order.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <new>
#include <span>
#include <utility>
#include <vector>

#include "platform/gdi.h"

namespace platform {

namespace band {
struct Command;
struct Extra;
}  // namespace band

// How a surface stores its pixels in 32-bit words; chosen when the surface is made. Both are the
// toolkit's native layouts, so that a frame goes to the screen without being converted.
enum class PixelLayout : std::uint8_t {
    // 8 bits a channel: the word 0xFFRRGGBB.
    Xrgb8888,
    // 10 bits a channel: the word 0b11 RRRRRRRRRR GGGGGGGGGG BBBBBBBBBB, the toolkits' RGB30.
    Xrgb2101010,
};
// The layout of a surface made without one: 8 bits a channel.
constexpr PixelLayout kPixelLayout = PixelLayout::Xrgb8888;

// The one place a depth picks its layout: 10 bits a channel, or else 8.
constexpr PixelLayout LayoutForDepth(int channelBits) {
    return channelBits == 10 ? PixelLayout::Xrgb2101010 : PixelLayout::Xrgb8888;
}
constexpr int ChannelBits(PixelLayout layout) {
    return layout == PixelLayout::Xrgb2101010 ? 10 : 8;
}

// An 8-bit code as a 10-bit one, v * 1023 / 255 rounded to nearest (never a tie: 255 is odd),
// so that every 8-bit colour looks the same at either depth; and back, likewise rounded.
constexpr std::uint32_t Code10From8(std::uint32_t v) {
    return (v * 1023 + 127) / 255;
}
constexpr std::uint32_t Code8From10(std::uint32_t v) {
    return (v * 255 + 511) / 1023;
}

// The one conversion between colour values (0x00BBGGRR, or RGB10 with 10-bit codes) and stored
// pixels. A colour value of the other depth is converted by the two rules above; reading a pixel
// gives a colour value of the surface's depth, so every pixel comes back as it was stored.
// Whatever reads or writes pixels goes through these two functions.
constexpr std::uint32_t PixelFromColor(COLORREF c, PixelLayout layout = kPixelLayout) {
    if (layout == PixelLayout::Xrgb8888) {
        if (IsRGB10(c))
            c = RGB(std::uint8_t(Code8From10(GetR10Value(c))),
                    std::uint8_t(Code8From10(GetG10Value(c))),
                    std::uint8_t(Code8From10(GetB10Value(c))));
        return 0xFF000000u | ((c & 0xFFu) << 16) | (c & 0xFF00u) | ((c >> 16) & 0xFFu);
    }
    std::uint32_t r = GetR10Value(c), g = GetG10Value(c), b = GetB10Value(c);
    if (!IsRGB10(c))
        r = Code10From8(GetRValue(c)), g = Code10From8(GetGValue(c)), b = Code10From8(GetBValue(c));
    return 0xC0000000u | (r << 20) | (g << 10) | b;
}
constexpr COLORREF ColorFromPixel(std::uint32_t p, PixelLayout layout = kPixelLayout) {
    if (layout == PixelLayout::Xrgb8888)
        return ((p >> 16) & 0xFFu) | (p & 0xFF00u) | ((p & 0xFFu) << 16);
    return RGB10(std::uint16_t((p >> 20) & 0x3FFu), std::uint16_t((p >> 10) & 0x3FFu),
                 std::uint16_t(p & 0x3FFu));
}

// Whether any of the colour values has 10-bit codes. One pass of plain bit operations, which the
// compiler turns into wide ones: bitmaps of millions of colours are scanned on every paint.
inline bool AnyRGB10(std::span<const COLORREF> colours) {
    COLORREF flagged = 0;
    for (COLORREF c : colours) flagged |= c & ~(c << 1);  // bit 31 set, bit 30 clear
    return (flagged & 0x80000000u) != 0;
}

// Colour values as pixels of the layout, out[i] from colours[i]: PixelFromColor at the speed of a
// copy.
void PixelsFromColours(std::span<const COLORREF> colours, std::uint32_t* out, PixelLayout layout);

// The rows of a bitmap made on demand: what a copy from such a bitmap keeps instead of pixels.
class RowSource {
  public:
    // `same`, empty or one entry a row: the first row whose pixels each row repeats (see
    // CreateBitmapFromRows; ValidRepeats holds).
    RowSource(std::span<const COLORREF> palette, RowMaker make, int rows,
              std::span<const std::int32_t> same = {});
    // Whether `same` says of each of `rows` rows which earlier row it repeats, itself if none.
    static bool ValidRepeats(std::span<const std::int32_t> same, int rows);
    // The first row whose pixels row y shows.
    int Same(int y) const {
        return first_.empty() ? y : first_[std::size_t(index_[std::size_t(y)])];
    }
    // Row y's place among the rows that differ, counted in order from 0.
    int Index(int y) const { return index_.empty() ? y : index_[std::size_t(y)]; }
    // How many rows differ.
    int Distinct() const { return distinct_; }
    // This source's own number, never given to another: rows made from it may be kept under it.
    std::uint64_t Id() const { return id_; }
    // Row y, at the layout's words.
    void Make(int y, PixelLayout layout, std::span<std::uint32_t> out) const {
        make_(Same(y), layout == PixelLayout::Xrgb8888 ? palette8_ : palette10_, out);
    }

  private:
    RowMaker make_;
    // Empty where every row differs; else each row's Index, and the first row of each Index.
    std::vector<std::int32_t> index_, first_;
    int distinct_;
    std::uint64_t id_;
    // The palette at either depth, made at the start: the rows are made on several threads.
    std::vector<std::uint32_t> palette8_, palette10_;
};

// 8 x 8 pixels of a pattern brush, row 0 first.
using Pattern8 = std::array<std::uint32_t, 64>;

// What fills a span: one pixel value, or a pattern anchored at a context origin.
struct Paint {
    std::uint32_t pixel = 0;
    std::shared_ptr<const Pattern8> pattern;  // null for a solid fill
    std::int32_t originX = 0, originY = 0;

    static Paint Solid(std::uint32_t pixel) {
        Paint p;
        p.pixel = pixel;
        return p;
    }
};

// Asks the system to back [p, p + bytes) with huge pages where it can; a hint, never an error.
void AdviseHugePages(void* p, std::size_t bytes);

// Rows start on cache lines where the width allows: streamed rows then fill whole lines. A vector
// made with a size leaves its pixels unset: every maker of pixels writes them all.
template <class T>
struct CacheLineAllocator {
    using value_type = T;
    static constexpr std::align_val_t kAlign{64};
    static constexpr std::align_val_t kHugeAlign{std::size_t(2) << 20};
    static constexpr std::align_val_t Alignment(std::size_t n) {
        return n * sizeof(T) >= (std::size_t(4) << 20) ? kHugeAlign : kAlign;
    }
    CacheLineAllocator() = default;
    template <class U>
    CacheLineAllocator(const CacheLineAllocator<U>&) {}
    T* allocate(std::size_t n) {
        void* p = ::operator new(n * sizeof(T), Alignment(n));
        // A large frame on huge pages costs a few page faults instead of thousands.
        if (Alignment(n) == kHugeAlign) AdviseHugePages(p, n * sizeof(T));
        return static_cast<T*>(p);
    }
    void deallocate(T* p, std::size_t n) { ::operator delete(p, Alignment(n)); }
    template <class U>
    void construct(U* p) noexcept {
        ::new (static_cast<void*>(p)) U;
    }
    template <class U, class... A>
    void construct(U* p, A&&... a) {
        ::new (static_cast<void*>(p)) U(std::forward<A>(a)...);
    }
    bool operator==(const CacheLineAllocator&) const = default;
};

using PixelRows = std::vector<std::uint32_t, CacheLineAllocator<std::uint32_t>>;

class Surface {
  public:
    // Sizes from 1 x 1 up; throws std::bad_alloc when the pixels cannot be had.
    Surface(int width, int height, COLORREF fill = 0, PixelLayout layout = kPixelLayout);
    // Width x height colour values, top row first; the caller gives exactly that many.
    Surface(int width, int height, std::span<const COLORREF> colours, PixelLayout layout);
    // Rows made by `rows` only as copies from the surface need them; anything else that reads
    // the pixels, or draws, makes them all first.
    Surface(int width, int height, RowSource rows, PixelLayout layout);
    ~Surface();
    Surface(const Surface&) = delete;
    Surface& operator=(const Surface&) = delete;

    int Width() const { return width_; }
    int Height() const { return height_; }
    PixelLayout Layout() const { return layout_; }
    int ChannelBits() const { return platform::ChannelBits(layout_); }
    // A colour value as this surface stores it.
    std::uint32_t PixelOf(COLORREF c) const { return PixelFromColor(c, layout_); }

    // Rasterises everything recorded so far (making a surface of rows made on demand whole).
    void Flush();
    // The pixels, row by row, top row first; flushed.
    std::span<const std::uint32_t> Pixels();
    // For a toolkit image over the same memory, which stays where it is for the surface's life;
    // the caller flushes before reading it.
    const std::uint32_t* Data() const { return pixels_ ? pixels_->data() : nullptr; }
    COLORREF PixelAt(int x, int y);  // flushed; at the surface's depth; 0 outside

    // Recording, clipped to the surface: half-open boxes [x0, x1) x [y0, y1).
    void FillBox(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1,
                 const Paint& paint);
    void FillSolid(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1,
                   std::uint32_t pixel);
    // An ellipse inscribed in [x0, x1) x [y0, y1): rim with `rim` (unless null), inside with
    // `inside` (unless null).
    void FillEllipse(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1,
                     const Paint* rim, const Paint* inside);
    // A one-pixel line from (x0, y0) towards (x1, y1), the end point left out.
    void Line(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1,
              std::uint32_t pixel);
    // Copies w x h pixels of src (flushed) from (sx, sy) to (x, y), clipped on both sides; those
    // of a source of the other depth are converted. A copy at the same depth holds src's pixels
    // as they are now until it is written, without copying them: src may change or go away
    // meanwhile.
    void Blit(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h, Surface& src,
              std::int32_t sx, std::int32_t sy);

    // Bands of rows are rasterised in parallel by this many threads. Unless set, a surface of
    // 4 million pixels or more (a 4K screen) uses as many as the machine has cores, at most 8,
    // and a smaller one a single thread: handing bands out would cost more than it saves.
    void SetThreads(int threads) { threads_ = threads < 1 ? 1 : threads; }
    static int DefaultThreads();
    // Rows of a band; 0 (the default) chooses 512 KiB to 1 MiB of them. One row a band turns every
    // economy of banding off, which tests compare against.
    void SetBandRows(int rows) { bandRows_ = rows < 0 ? 0 : rows; }
    // Whether finished rows are written with streaming stores, which do not read memory first but
    // leave nothing in cache. Unless set, only frames too big for a cache get them.
    void SetStreaming(bool on) { streaming_ = on ? 1 : 0; }

  private:
    std::int32_t AddExtra(band::Extra extra);
    // A command and its extra record, after the others.
    void Record(band::Command c, band::Extra extra);
    bool JoinCopy(const band::Command& c, const Surface& src, std::int32_t offX, std::int32_t offY);
    void MakeRows();
    band::Command* SetToJoin(std::int32_t y0, std::int32_t y1);
    bool Single(const band::Command& c) const;
    void StartSpans(band::Command& single);
    void SlantedLine(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1,
                     std::uint32_t pixel);

    int width_, height_;
    PixelLayout layout_;
    int threads_ = 0;  // 0: chosen by size
    int bandRows_ = 0;
    int streaming_ = -1;  // -1: chosen by size
    // Shared with the recorded copies that read them; set aside before they change under one.
    std::shared_ptr<PixelRows> pixels_;
    // While set, the pixels are not made yet (pixels_ is null) and these rows stand for them.
    std::shared_ptr<const RowSource> rows_;
    std::vector<band::Command> pending_;
    std::vector<band::Extra> extras_;
    // The storage of flushed sets of spans, kept for the next frame's: a set of a few thousand
    // columns then grows no more, and its memory does not go round the allocator.
    std::vector<band::Extra> spareSets_;
};

}  // namespace platform
