#include "tools/export_png.h"

#include <zlib.h>

#include <array>
#include <cstring>
#include <vector>

#include "platform/surface.h"
#include "tools/export_deflate.h"

namespace exporter {

namespace {

// IDAT chunks of this size keep the buffer small without many chunk headers.
constexpr std::size_t kChunkBytes = std::size_t{1} << 18;
// Distinct rows whose compression is kept for rows that repeat them further down: enough for
// pictures that alternate between a few kinds of rows.
constexpr std::size_t kRememberedRows = 4;

void PutBigEndian(std::vector<std::uint8_t>& out, std::uint32_t v) {
    const std::uint8_t b[4] = {std::uint8_t(v >> 24), std::uint8_t(v >> 16), std::uint8_t(v >> 8),
                               std::uint8_t(v)};
    out.insert(out.end(), b, b + 4);
}

int WriteChunk(ByteSink& sink, const char (&type)[5], std::span<const std::uint8_t> data) {
    std::vector<std::uint8_t> head;
    PutBigEndian(head, std::uint32_t(data.size()));
    head.insert(head.end(), type, type + 4);
    std::uint32_t crc = std::uint32_t(crc32_z(0, head.data() + 4, 4));
    // zlib answers 0 for no buffer at all, as IEND's empty span has.
    if (!data.empty()) crc = std::uint32_t(crc32_z(crc, data.data(), data.size()));
    std::vector<std::uint8_t> tail;
    PutBigEndian(tail, crc);
    if (int e = sink.Write(head)) return e;
    if (int e = data.empty() ? 0 : sink.Write(data)) return e;
    return sink.Write(tail);
}

bool UsesRowAbove(PngFilter f) {
    return f == PngFilter::Up || f == PngFilter::Average || f == PngFilter::Paeth;
}

// `above` is all zeros for the first row, as the format has it.
void Filter(PngFilter f, const std::uint8_t* row, const std::uint8_t* above, std::size_t n,
            std::size_t bpp, std::uint8_t* out) {
    out[0] = std::uint8_t(f);
    ++out;
    switch (f) {
        case PngFilter::None:
            std::memcpy(out, row, n);
            break;
        case PngFilter::Sub:
            for (std::size_t i = 0; i < n; ++i)
                out[i] = std::uint8_t(row[i] - (i >= bpp ? row[i - bpp] : 0));
            break;
        case PngFilter::Up:
            for (std::size_t i = 0; i < n; ++i) out[i] = std::uint8_t(row[i] - above[i]);
            break;
        case PngFilter::Average:
            for (std::size_t i = 0; i < n; ++i)
                out[i] = std::uint8_t(row[i] -
                                      ((unsigned(i >= bpp ? row[i - bpp] : 0) + above[i]) >> 1));
            break;
        case PngFilter::Paeth:
            for (std::size_t i = 0; i < n; ++i) {
                const int a = i >= bpp ? row[i - bpp] : 0, b = above[i],
                          c = i >= bpp ? above[i - bpp] : 0;
                const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b),
                          pc = std::abs(p - c);
                out[i] = std::uint8_t(row[i] - (pa <= pb && pa <= pc ? a : pb <= pc ? b : c));
            }
            break;
    }
}

// The last two rows read, so that filtering a row by the one above reads each row once.
class RowReader {
  public:
    RowReader(const PngRows& rows, std::size_t bytes) : rows_(rows) {
        for (Slot& s : slots_) s.bytes.resize(bytes);
    }
    const std::uint8_t* Get(int y) {
        for (Slot& s : slots_)
            if (s.y == y) return s.bytes.data();
        Slot& s = slots_[next_];
        next_ ^= 1;
        rows_.Read(y, s.bytes);
        s.y = y;
        return s.bytes.data();
    }

  private:
    struct Slot {
        int y = -1;
        std::vector<std::uint8_t> bytes;
    };
    const PngRows& rows_;
    std::array<Slot, 2> slots_;
    int next_ = 0;
};

}  // namespace

bool SurfaceRows::Same(int a, int b) const {
    const std::size_t w = std::size_t(width_);
    return std::memcmp(&pixels_[std::size_t(a) * w], &pixels_[std::size_t(b) * w],
                       w * sizeof(std::uint32_t)) == 0;
}

std::uint64_t SurfaceRows::Fingerprint(int y) const {
    // Four independent lanes, so that the multiplications overlap.
    const std::uint32_t* p = &pixels_[std::size_t(y) * std::size_t(width_)];
    std::uint64_t h[4] = {1, 2, 3, 4};
    int x = 0;
    for (; x + 4 <= width_; x += 4)
        for (int k = 0; k < 4; ++k) h[k] = (h[k] ^ p[x + k]) * 0x9E3779B97F4A7C15u;
    for (; x < width_; ++x) h[0] = (h[0] ^ p[x]) * 0x9E3779B97F4A7C15u;
    return h[0] ^ (h[1] << 1) ^ (h[2] << 2) ^ (h[3] << 3);
}

void SurfaceRows::Read(int y, std::span<std::uint8_t> out) const {
    const std::uint32_t* in = &pixels_[std::size_t(y) * std::size_t(width_)];
    std::uint8_t* o = out.data();
    if (Deep()) {
        auto put = [&o](std::uint32_t code) {
            const std::uint32_t v = code * 64 + code / 16;
            *o++ = std::uint8_t(v >> 8);
            *o++ = std::uint8_t(v);
        };
        for (int x = 0; x < width_; ++x) {
            const platform::COLORREF c = platform::ColorFromPixel(in[x], layout_);
            put(platform::GetR10Value(c));
            put(platform::GetG10Value(c));
            put(platform::GetB10Value(c));
        }
        return;
    }
    for (int x = 0; x < width_; ++x, o += 3) {
        const platform::COLORREF c = platform::ColorFromPixel(in[x], layout_);
        o[0] = platform::GetRValue(c);
        o[1] = platform::GetGValue(c);
        o[2] = platform::GetBValue(c);
    }
}

std::string WritePng(ByteSink& sink, const PngRows& rows, PngFilter filter,
                     const std::atomic<bool>& cancel) {
    const int width = rows.Width(), height = rows.Height(), depth = rows.BitDepth();
    const std::size_t bpp = std::size_t(3 * depth / 8), rowBytes = std::size_t(width) * bpp;
    auto failed = [](int error) { return std::string(std::strerror(error)); };

    static constexpr std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (int e = sink.Write(kSignature)) return failed(e);
    std::vector<std::uint8_t> header;
    PutBigEndian(header, std::uint32_t(width));
    PutBigEndian(header, std::uint32_t(height));
    // Bit depth, colour type 2 (RGB), deflate, adaptive filtering, no interlace.
    header.insert(header.end(), {std::uint8_t(depth), 2, 0, 0, 0});
    if (int e = WriteChunk(sink, "IHDR", header)) return failed(e);
    if (const int bits = rows.SignificantBits(); bits < depth) {
        // Before the pixels: the bits of each of R, G and B that carry the picture.
        const std::uint8_t sbit[3] = {std::uint8_t(bits), std::uint8_t(bits), std::uint8_t(bits)};
        if (int e = WriteChunk(sink, "sBIT", sbit)) return failed(e);
    }

    // The zlib stream: its header (deflate, 32 KiB window, fastest), the blocks, Adler-32.
    std::vector<std::uint8_t> idat = {0x78, 0x01};
    idat.reserve(kChunkBytes + 4096);
    Deflater deflater(idat);
    std::uint32_t adler = 1;
    auto add = [&](const DeflateParse& parse) {
        deflater.Add(parse);
        adler = std::uint32_t(adler32_combine(adler, parse.adler, z_off_t(parse.length)));
    };

    RowReader reader(rows, rowBytes);
    const std::vector<std::uint8_t> zeros(rowBytes, 0);
    std::vector<std::uint8_t> filtered(rowBytes + 1);
    DeflateParse repeat;  // a row that repeats the one above it: Up, then zeros
    bool haveRepeat = false;
    struct Remembered {
        int y = -1;
        std::uint64_t print = 0, printAbove = 0;  // of row y and of the row above it
        DeflateParse parse;
    };
    std::array<Remembered, kRememberedRows> remembered;
    std::size_t nextSlot = 0;
    const bool above = UsesRowAbove(filter);
    // The fingerprint of the last distinct row, which is the row above whenever a row is compared.
    std::uint64_t lastPrint = 0;

    for (int y = 0; y < height; ++y) {
        if (cancel.load(std::memory_order_relaxed)) return "interrupted";
        if (y > 0 && rows.Same(y, y - 1)) {
            if (!haveRepeat) {
                Filter(PngFilter::Up, zeros.data(), zeros.data(), rowBytes, bpp, filtered.data());
                deflater.Parse(filtered, int(bpp), repeat);
                haveRepeat = true;
            }
            add(repeat);
        } else {
            // The filtered bytes depend on this row, and with some filters on the one above;
            // fingerprints rule out most rows before their pixels are compared.
            const std::uint64_t print = rows.Fingerprint(y), printAbove = lastPrint;
            lastPrint = print;
            const Remembered* seen = nullptr;
            for (const Remembered& r : remembered)
                if (r.y >= 0 && r.print == print &&
                    (!above || (y > 0 && r.y > 0 && r.printAbove == printAbove &&
                                rows.Same(y - 1, r.y - 1))) &&
                    rows.Same(y, r.y)) {
                    seen = &r;
                    break;
                }
            if (!seen) {
                const std::uint8_t* row = reader.Get(y);
                const std::uint8_t* up = y > 0 && above ? reader.Get(y - 1) : zeros.data();
                Filter(filter, row, up, rowBytes, bpp, filtered.data());
                Remembered& slot = remembered[nextSlot];
                nextSlot = (nextSlot + 1) % remembered.size();
                slot.y = y;
                slot.print = print;
                slot.printAbove = printAbove;
                deflater.Parse(filtered, int(bpp), slot.parse);
                seen = &slot;
            }
            add(seen->parse);
        }
        if (idat.size() >= kChunkBytes) {
            if (int e = WriteChunk(sink, "IDAT", idat)) return failed(e);
            idat.clear();
        }
    }
    deflater.Finish();
    PutBigEndian(idat, adler);
    if (int e = WriteChunk(sink, "IDAT", idat)) return failed(e);
    if (int e = WriteChunk(sink, "IEND", {})) return failed(e);
    return {};
}

}  // namespace exporter
