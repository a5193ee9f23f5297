// Reading a PNG back for a check: its size, whether it is 8-bit RGB, and its pixels.
#pragma once

#include <png.h>

#include <cstdint>
#include <string>
#include <vector>

namespace kxtest {

struct PngImage {
    bool ok = false;    // a PNG that decodes completely
    bool rgb8 = false;  // stored as 8-bit RGB without alpha
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgb;  // R, G, B per pixel, top row first

    // 0xRRGGBB, as one writes colours by hand
    std::uint32_t At(int x, int y) const {
        const std::uint8_t* p = &rgb[(std::size_t(y) * width + x) * 3];
        return std::uint32_t(p[0]) << 16 | std::uint32_t(p[1]) << 8 | p[2];
    }
};

inline PngImage ReadPng(const std::string& path) {
    PngImage out;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return out;
    out.rgb8 = image.format == PNG_FORMAT_RGB;
    image.format = PNG_FORMAT_RGB;
    out.width = int(image.width);
    out.height = int(image.height);
    out.rgb.resize(PNG_IMAGE_SIZE(image));
    out.ok = png_image_finish_read(&image, nullptr, out.rgb.data(), 0, nullptr) != 0;
    png_image_free(&image);
    return out;
}

}  // namespace kxtest
