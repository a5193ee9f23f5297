// What the resource generators share: little-endian byte output, an indexed picture to draw
// into, and the writing of device-independent bitmaps as .bmp files.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string_view>
#include <vector>

namespace mkres {

using Bytes = std::vector<std::uint8_t>;

inline void Put8(Bytes& out, std::uint32_t v) {
    out.push_back(static_cast<std::uint8_t>(v));
}
inline void Put16(Bytes& out, std::uint32_t v) {
    Put8(out, v);
    Put8(out, v >> 8);
}
inline void Put32(Bytes& out, std::uint32_t v) {
    Put16(out, v);
    Put16(out, v >> 16);
}
// A NUL-terminated string.
inline void PutString(Bytes& out, std::string_view s) {
    out.insert(out.end(), s.begin(), s.end());
    Put8(out, 0);
}

struct Rgb {
    std::uint8_t r, g, b;
};

// A picture of colour indices, (x, y) from the top left as displayed.
class Picture {
  public:
    Picture(int width, int height, std::uint8_t fill)
        : width_(width), height_(height), cells_(std::size_t(width) * height, fill) {}
    int Width() const { return width_; }
    int Height() const { return height_; }
    std::uint8_t At(int x, int y) const { return cells_[std::size_t(y) * width_ + x]; }
    // Writes outside the picture are dropped, so shapes may be drawn without clipping them first.
    void Set(int x, int y, std::uint8_t index) {
        if (x >= 0 && y >= 0 && x < width_ && y < height_)
            cells_[std::size_t(y) * width_ + x] = index;
    }
    void FillBox(int x0, int y0, int x1, int y1, std::uint8_t index) {  // inclusive corners
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) Set(x, y, index);
    }

  private:
    int width_, height_;
    std::vector<std::uint8_t> cells_;
};

// The 40-byte header, the colour table (blue, green, red, 0 each) and the rows, bottom row first,
// each padded to a multiple of 4 bytes. bitsPerPixel is 4 or 8.
struct DibHeader {
    std::int32_t width, height;
    std::uint16_t bitsPerPixel;
    std::uint32_t imageSize;
    std::uint32_t coloursUsed, coloursImportant;
};
inline void PutDibHeader(Bytes& out, const DibHeader& h) {
    Put32(out, 40);
    Put32(out, std::uint32_t(h.width));
    Put32(out, std::uint32_t(h.height));
    Put16(out, 1);  // planes
    Put16(out, h.bitsPerPixel);
    Put32(out, 0);  // no compression
    Put32(out, h.imageSize);
    Put32(out, 0);  // horizontal resolution
    Put32(out, 0);  // vertical resolution
    Put32(out, h.coloursUsed);
    Put32(out, h.coloursImportant);
}
inline void PutColours(Bytes& out, const std::vector<Rgb>& colours) {
    for (const Rgb& c : colours) {
        Put8(out, c.b);
        Put8(out, c.g);
        Put8(out, c.r);
        Put8(out, 0);
    }
}
inline std::uint32_t RowBytes(int width, int bitsPerPixel) {
    return ((std::uint32_t(width) * bitsPerPixel + 31) / 32) * 4;
}
inline void PutRows(Bytes& out, const Picture& p, int bitsPerPixel) {
    const std::uint32_t stride = RowBytes(p.Width(), bitsPerPixel);
    for (int y = p.Height() - 1; y >= 0; --y) {
        Bytes row(stride, 0);
        for (int x = 0; x < p.Width(); ++x) {
            if (bitsPerPixel == 8) {
                row[x] = p.At(x, y);
            } else {  // 4 bits: the left pixel in the high half
                row[x / 2] |= std::uint8_t((p.At(x, y) & 15) << (x % 2 ? 0 : 4));
            }
        }
        out.insert(out.end(), row.begin(), row.end());
    }
}

// A .bmp file is the 14-byte file header followed by the DIB.
Bytes BmpFile(const Bytes& dib);
void WriteFile(const std::filesystem::path& path, const Bytes& bytes);

// Each generator writes its files into `dir`.
void WritePatterns(const std::filesystem::path& dir);
void WritePictures(const std::filesystem::path& dir);
void WriteIcon(const std::filesystem::path& dir);
void WriteDialog(const std::filesystem::path& dir);

}  // namespace mkres
