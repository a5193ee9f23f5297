// Writes the program's icon, resource 101, as a PNG file for the desktop's icon theme.
//
//   karolux_mkicon_png OUTPUT.png
#include <atomic>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/resources.h"
#include "platform/surface.h"
#include "resources/karolux_resources.h"
#include "tools/export_png.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT.png\n", argv[0]);
        return 2;
    }
    constexpr platform::WORD kIcon = 101;
    const auto image =
        platform::DecodeIconImage(platform::FindIconImage(resources::KaroluxInstance(), kIcon));
    if (!image) {
        std::fprintf(stderr, "%s: icon %d cannot be decoded\n", argv[0], kIcon);
        return 1;
    }
    std::vector<std::uint32_t> pixels;
    pixels.reserve(image->pixels.size());
    for (const platform::COLORREF c : image->pixels) pixels.push_back(platform::PixelFromColor(c));
    std::string error;
    exporter::OutputFile file(argv[1], error);
    if (error.empty()) {
        const std::atomic<bool> cancel{false};
        error = exporter::WritePng(file.stream(), image->width, image->height, pixels, cancel);
    }
    if (error.empty()) error = file.Commit();
    if (!error.empty()) {
        std::fprintf(stderr, "%s: %s\n", argv[0], error.c_str());
        return 1;
    }
    return 0;
}
