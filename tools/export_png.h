// Writing a picture as a PNG file, fast for pictures whose rows repeat.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "platform/surface.h"

namespace exporter {

// Where the picture's rows come from, in the file's sample order. The writer asks which rows are
// alike before it reads them, and reads each distinct row once or twice.
class PngRows {
  public:
    virtual ~PngRows() = default;
    virtual int Width() const = 0;
    virtual int Height() const = 0;
    // 8 or 16 bits a sample; samples of 16 bits are read most significant byte first.
    virtual int BitDepth() const = 0;
    // The bits of each sample that carry the picture; fewer than BitDepth() writes an sBIT chunk.
    virtual int SignificantBits() const { return BitDepth(); }
    // Whether rows a and b hold the same pixels.
    virtual bool Same(int a, int b) const = 0;
    // A fingerprint of row y: rows with the same pixels have the same one.
    virtual std::uint64_t Fingerprint(int y) const = 0;
    // Row y as R, G, B samples, Width() * 3 * BitDepth() / 8 bytes.
    virtual void Read(int y, std::span<std::uint8_t> out) const = 0;
};

// Surface pixels of `layout`, row by row: those of 8 bits a channel as 8-bit RGB; those of 10 as
// 16-bit RGB, each code v as v * 64 + v / 16 (its bits repeated, so 0 and 1023 become 0 and
// 65535), of which 10 bits are significant.
class SurfaceRows final : public PngRows {
  public:
    SurfaceRows(int width, int height, std::span<const std::uint32_t> pixels,
                platform::PixelLayout layout = platform::PixelLayout::Xrgb8888)
        : width_(width), height_(height), pixels_(pixels), layout_(layout) {}
    int Width() const override { return width_; }
    int Height() const override { return height_; }
    int BitDepth() const override { return Deep() ? 16 : 8; }
    int SignificantBits() const override { return Deep() ? 10 : 8; }
    bool Same(int a, int b) const override;
    std::uint64_t Fingerprint(int y) const override;
    void Read(int y, std::span<std::uint8_t> out) const override;

  private:
    bool Deep() const { return platform::ChannelBits(layout_) == 10; }
    int width_, height_;
    std::span<const std::uint32_t> pixels_;
    platform::PixelLayout layout_;
};

// Row filters of the format, by their number in the file.
enum class PngFilter : std::uint8_t { None = 0, Sub = 1, Up = 2, Average = 3, Paeth = 4 };

// Where the file's bytes go: returns 0, or the errno of a failed write.
class ByteSink {
  public:
    virtual ~ByteSink() = default;
    virtual int Write(std::span<const std::uint8_t> bytes) = 0;
};

// Writes `rows` as an RGB PNG with one filter for the whole picture: every row that repeats the
// one above it is stored filtered by Up (all zeros, compressed once), every other row with
// `filter`, and a row whose filtered bytes were seen a few distinct rows before by replaying their
// compression. The exporter uses Up, which measured smallest on the patterns: it turns a row that
// differs from the one above it in a few places into runs of zeros. Stops with "interrupted" when
// `cancel` becomes true. Returns why it failed ("No space left on device"), or an empty string.
std::string WritePng(ByteSink& sink, const PngRows& rows, PngFilter filter,
                     const std::atomic<bool>& cancel);

}  // namespace exporter
