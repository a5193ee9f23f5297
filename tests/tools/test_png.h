// Reading a PNG back for a check: its size, whether it is 8-bit RGB, and its pixels.
#pragma once

#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace kxtest {

// Whether the file is the signature, IHDR, one or more IDAT, IEND and nothing else, each chunk
// with its CRC: what a decoder that stops after the pixels does not look at.
inline bool WellFormed(const std::vector<std::uint8_t>& png) {
    static constexpr std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (png.size() < 8 || !std::equal(kSignature, kSignature + 8, png.begin())) return false;
    std::string types;
    for (std::size_t at = 8; at < png.size();) {
        if (png.size() - at < 12) return false;
        auto word = [&](std::size_t i) {
            return std::uint32_t(png[i]) << 24 | std::uint32_t(png[i + 1]) << 16 |
                   std::uint32_t(png[i + 2]) << 8 | png[i + 3];
        };
        const std::uint32_t length = word(at);
        if (png.size() - at - 12 < length) return false;
        if (std::uint32_t(crc32(0, &png[at + 4], length + 4)) != word(at + 8 + length))
            return false;
        types.append(reinterpret_cast<const char*>(&png[at + 4]), 4);
        at += 12 + length;
    }
    // IHDR, an sBIT chunk where one is written, then the pixels.
    const std::size_t pixels = types.starts_with("IHDRsBIT") ? 8 : 4;
    if (!types.starts_with("IHDR") || types.compare(pixels, 4, "IDAT") != 0 ||
        !types.ends_with("IEND"))
        return false;
    for (std::size_t i = pixels; i + 4 < types.size(); i += 4)
        if (types.compare(i, 4, "IDAT") != 0) return false;
    return true;
}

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
    std::ifstream in(path, std::ios::binary);
    if (!WellFormed({std::istreambuf_iterator<char>(in), {}})) return out;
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
