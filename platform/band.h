// The recorded drawing commands of a surface and the rasteriser that writes them, one band of rows
// at a time. Only the surface uses this; tests reach it through the surface.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "platform/surface.h"

namespace platform::band {

// A command is small so that a band's pass over all of them stays in cache: what does not fit
// (patterns, ellipses, lines, copies, sets of spans) lives in an extra record.
struct Command {
    // Spans: solid boxes over the same rows, recorded one after the other.
    enum class Kind : std::uint8_t { Box, Ellipse, Line, Blit, Spans };
    // Clipped bounds, half-open; every kind paints inside them only.
    std::int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    std::uint32_t pixel = 0;  // a solid box's or a line's pixel
    std::int32_t extra = -1;  // index of the extra record, -1 for a solid box
    Kind kind = Kind::Box;
};

struct Extra {
    Paint paint;  // box; ellipse rim
    // A patterned box: its pattern's rows repeat every `phaseRows` rows (1, 2, 4 or 8), so rows
    // that many apart are painted alike. Set by Prepare().
    std::int32_t phaseRows = 8;
    Paint inside;  // ellipse inside
    bool hasRim = false, hasInside = false;
    // Ellipse: its unclipped box. Line: its end points. Blit: (ax0, ay0) is the offset from a
    // pixel written to the source pixel it copies.
    std::int32_t ax0 = 0, ay0 = 0, ax1 = 0, ay1 = 0;
    // Blit: the source's pixels, rows sourceWidth wide, held as they were at the call; or, for a
    // source whose rows are made on demand, those rows, in which column x + ax0 is taken modulo
    // the width (copies side by side joined into one).
    std::shared_ptr<const PixelRows> source;
    std::int32_t sourceWidth = 0;
    std::shared_ptr<const RowSource> rows;
    // Spans, in the order drawn. Prepare() turns a set without gaps into `dense`, the pixels of
    // columns x0 to x1 of the command, the last drawn winning; and a set with gaps between many
    // spans (every other column) likewise, with `mask` all ones in the columns it writes, so that
    // it is written a word at a time instead of a span at a time. A set of few spans none of which
    // overlap another is `ordered`: Prepare() puts its spans left to right, as the order in which
    // they were drawn cannot show.
    struct Piece {
        std::int32_t x0, x1;
        std::uint32_t pixel;
    };
    std::vector<Piece> pieces;
    bool ordered = false;
    std::vector<std::uint32_t> dense, mask;
};

// Work done once per flush before the bands, shared by all of them.
void Prepare(std::span<const Command> commands, std::span<Extra> extras);

// Which economies a band may use. Every one of them changes how pixels are written, never which:
// tests turn them off to compare.
struct Economies {
    bool rowKinds = true;  // rows painted alike are painted once and copied
    bool stream = false;   // final rows go out with stores that bypass the cache
};

struct Frame {
    std::uint32_t* pixels;
    std::int32_t width;
    PixelLayout layout;
    std::span<const Command> commands;
    std::span<const Extra> extras;
    Economies economies;
};

// Bands of `rows` rows on either side of the middle row, height / 2, which is a band of its own,
// and for each the commands that cross it, in order: a band need not pass over the commands of
// rows it does not have. The bands mirror each other about the middle row, so that a picture
// symmetric about it may make the rows a band shares with its mirror image once: a part is the
// two, done one after the other, the middle row with the first.
class BandIndex {
  public:
    BandIndex(std::span<const Command> commands, std::int32_t height, std::int32_t rows);
    int Bands() const { return int(first_.size()) - 1; }
    std::int32_t Top(int band) const {
        if (band < above_) return std::max(0, mid_ - (above_ - band) * rows_);
        if (band == above_) return mid_;
        return std::min(height_, mid_ + 1 + (band - above_ - 1) * rows_);
    }
    std::int32_t Bottom(int band) const { return Top(band + 1); }
    std::span<const std::int32_t> Commands(int band) const {
        return std::span(commands_).subspan(
            std::size_t(first_[std::size_t(band)]),
            std::size_t(first_[std::size_t(band) + 1] - first_[std::size_t(band)]));
    }
    // Part p: the p-th band above the middle row and the p-th below, counting from the middle,
    // and for part 0 the middle row; -1 where there is no such band.
    int Parts() const { return std::max({above_, Below(), 1}); }
    std::array<int, 3> PartBands(int part) const {
        return {part < above_ ? above_ - 1 - part : -1, part == 0 ? above_ : -1,
                part < Below() ? above_ + 1 + part : -1};
    }

  private:
    int Below() const { return Bands() - above_ - 1; }
    int BandOf(std::int32_t y) const {
        if (y < mid_) return above_ - 1 - (mid_ - 1 - y) / rows_;
        return y == mid_ ? above_ : above_ + 1 + (y - mid_ - 1) / rows_;
    }

    std::int32_t height_, rows_, mid_;
    int above_;  // bands above the middle row
    std::vector<std::int32_t> first_, commands_;
};

// Writes the commands of the bands of parts [first, end), part by part. Parts do not share rows,
// so several may be written at once on different threads.
void Rasterise(const Frame& frame, const BandIndex& index, int first, int end);

// Whether a frame of that many pixels is too big for the cache, so that its finished rows are
// best written with streaming stores.
constexpr bool TooBigForCache(std::size_t pixels) {
    return pixels * 4 >= (std::size_t(16) << 20);
}

// Stores for whole rows: the cached ones, and the streaming ones that go straight to memory.
void CopyRow(std::uint32_t* to, const std::uint32_t* from, std::int32_t n, bool stream);
void StreamFill(std::uint32_t* to, std::size_t n, std::uint32_t pixel);
// Makes streamed stores visible to other threads; after the last streamed row of a band.
void StreamFence();

}  // namespace platform::band
