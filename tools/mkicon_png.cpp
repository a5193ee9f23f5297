// Writes the program's icon, resource 101, as a PNG file of SIZE x SIZE pixels (32, the icon's own
// size, when not given) for the desktop's icon theme.
//
//   karolux_mkicon_png OUTPUT.png [SIZE]
//
// The icon is pixel art, so it is never blended: each pixel of the output takes the colour that
// covers most of its footprint on the icon (the first such colour in reading order on a tie). An
// integer multiple of the icon's size is the icon with its pixels as square blocks; a smaller
// size keeps the colours and the larger shapes, never a blur.
#include <algorithm>
#include <atomic>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "platform/resources.h"
#include "platform/surface.h"
#include "resources/karolux_resources.h"
#include "tools/export_png.h"
#include "tools/export_target.h"

namespace {

constexpr int kLargest = 1024;

std::vector<platform::COLORREF> Resample(const platform::DibPixels& icon, int size) {
    const int iw = icon.width, ih = icon.height;
    std::vector<platform::COLORREF> out;
    out.reserve(std::size_t(size) * size);
    // In units of 1 / size of an icon pixel, output pixel x spans [x * iw, (x + 1) * iw) and icon
    // pixel i spans [i * size, (i + 1) * size): the overlaps are whole numbers.
    auto overlap = [size](int lo, int hi, int i) {
        const int a = std::max(lo, i * size), b = std::min(hi, (i + 1) * size);
        return b > a ? b - a : 0;
    };
    std::vector<std::pair<platform::COLORREF, long>> cover;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            cover.clear();
            const int x0 = x * iw, x1 = x0 + iw, y0 = y * ih, y1 = y0 + ih;
            for (int iy = y0 / size; iy < ih && iy * size < y1; ++iy)
                for (int ix = x0 / size; ix < iw && ix * size < x1; ++ix) {
                    const long area = long(overlap(x0, x1, ix)) * overlap(y0, y1, iy);
                    if (area == 0) continue;
                    const platform::COLORREF c = icon.pixels[std::size_t(iy) * iw + ix];
                    auto it = cover.begin();
                    while (it != cover.end() && it->first != c) ++it;
                    if (it == cover.end())
                        cover.emplace_back(c, area);
                    else
                        it->second += area;
                }
            auto best = cover.begin();
            for (auto it = cover.begin(); it != cover.end(); ++it)
                if (it->second > best->second) best = it;
            out.push_back(best->first);
        }
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: %s OUTPUT.png [SIZE]\n", argv[0]);
        return 2;
    }
    int size = 32;
    if (argc == 3) {
        const char* end = argv[2] + std::strlen(argv[2]);
        const auto [ptr, ec] = std::from_chars(argv[2], end, size);
        if (ec != std::errc() || ptr != end || size < 1 || size > kLargest) {
            std::fprintf(stderr, "%s: SIZE must be a whole number from 1 to %d, not \"%s\"\n",
                         argv[0], kLargest, argv[2]);
            return 2;
        }
    }
    constexpr platform::WORD kIcon = 101;
    const auto image =
        platform::DecodeIconImage(platform::FindIconImage(resources::KaroluxInstance(), kIcon));
    if (!image || image->width < 1 || image->height < 1) {
        std::fprintf(stderr, "%s: icon %d cannot be decoded\n", argv[0], kIcon);
        return 1;
    }
    std::vector<std::uint32_t> pixels;
    pixels.reserve(std::size_t(size) * size);
    for (const platform::COLORREF c : Resample(*image, size))
        pixels.push_back(platform::PixelFromColor(c));
    std::string error;
    exporter::OutputFile file(argv[1], error);
    if (error.empty()) {
        const std::atomic<bool> cancel{false};
        const exporter::SurfaceRows rows(size, size, pixels);
        error = exporter::WritePng(file, rows, exporter::PngFilter::Up, cancel);
    }
    if (error.empty()) error = file.Commit();
    if (!error.empty()) {
        std::fprintf(stderr, "%s: %s\n", argv[0], error.c_str());
        return 1;
    }
    return 0;
}
