// A 32-bit pixel surface: the screen, a window's backing store or a bitmap.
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
#include <vector>

#include "platform/gdi.h"

namespace platform {

namespace band {
struct Command;
struct Extra;
}  // namespace band

// The one conversion between colour values (0x00BBGGRR) and stored pixels. The layout is the
// toolkit's native one, so that a frame goes to the screen without being converted: a 32-bit word
// 0xFFRRGGBB. Whatever reads or writes pixels goes through these two functions.
enum class PixelLayout { Xrgb8888 };
constexpr PixelLayout kPixelLayout = PixelLayout::Xrgb8888;
constexpr std::uint32_t PixelFromColor(COLORREF c) {
    return 0xFF000000u | ((c & 0xFFu) << 16) | (c & 0xFF00u) | ((c >> 16) & 0xFFu);
}
constexpr COLORREF ColorFromPixel(std::uint32_t p) {
    return ((p >> 16) & 0xFFu) | (p & 0xFF00u) | ((p & 0xFFu) << 16);
}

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

// Rows start on cache lines where the width allows: streamed rows then fill whole lines.
template <class T>
struct CacheLineAllocator {
    using value_type = T;
    static constexpr std::align_val_t kAlign{64};
    CacheLineAllocator() = default;
    template <class U>
    CacheLineAllocator(const CacheLineAllocator<U>&) {}
    T* allocate(std::size_t n) { return static_cast<T*>(::operator new(n * sizeof(T), kAlign)); }
    void deallocate(T* p, std::size_t) { ::operator delete(p, kAlign); }
    bool operator==(const CacheLineAllocator&) const = default;
};

class Surface {
  public:
    // Sizes from 1 x 1 up; throws std::bad_alloc when the pixels cannot be had.
    Surface(int width, int height, COLORREF fill = 0);
    ~Surface();
    Surface(const Surface&) = delete;
    Surface& operator=(const Surface&) = delete;

    int Width() const { return width_; }
    int Height() const { return height_; }

    // Rasterises everything recorded so far.
    void Flush();
    // The pixels, row by row, top row first; flushed.
    std::span<const std::uint32_t> Pixels();
    // For a toolkit image over the same memory; the caller flushes before reading it.
    std::uint32_t* Data() { return pixels_.data(); }
    COLORREF PixelAt(int x, int y);  // flushed; 0 outside

    // Recording, clipped to the surface: half-open boxes [x0, x1) x [y0, y1).
    void FillBox(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1,
                 const Paint& paint);
    // An ellipse inscribed in [x0, x1) x [y0, y1): rim with `rim` (unless null), inside with
    // `inside` (unless null).
    void FillEllipse(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1,
                     const Paint* rim, const Paint* inside);
    // A one-pixel line from (x0, y0) towards (x1, y1), the end point left out.
    void Line(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1,
              std::uint32_t pixel);
    // Copies w x h pixels of src (flushed) from (sx, sy) to (x, y), clipped on both sides.
    void Blit(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h, Surface& src,
              std::int32_t sx, std::int32_t sy);

    // Bands of rows are rasterised in parallel by this many threads. Unless set, a surface of
    // 4 million pixels or more (a 4K screen) uses as many as the machine has cores, at most 8,
    // and a smaller one a single thread: handing bands out would cost more than it saves.
    void SetThreads(int threads) { threads_ = threads < 1 ? 1 : threads; }
    static int DefaultThreads();
    // Rows of a band; 0 (the default) chooses about 512 KiB of them. One row a band turns every
    // economy of banding off, which tests compare against.
    void SetBandRows(int rows) { bandRows_ = rows < 0 ? 0 : rows; }
    // Whether finished rows are written with streaming stores, which do not read memory first but
    // leave nothing in cache. Unless set, only frames too big for a cache get them.
    void SetStreaming(bool on) { streaming_ = on ? 1 : 0; }

  private:
    std::int32_t AddExtra(band::Extra extra);
    bool JoinColumns(std::int32_t x, std::int32_t y0, std::int32_t y1, std::uint32_t pixel);

    int width_, height_;
    int threads_ = 0;  // 0: chosen by size
    int bandRows_ = 0;
    int streaming_ = -1;  // -1: chosen by size
    std::vector<std::uint32_t, CacheLineAllocator<std::uint32_t>> pixels_;
    std::vector<band::Command> pending_;
    std::vector<band::Extra> extras_;
};

}  // namespace platform
