// Reading a PNG back with libpng's own reader, untransformed: its bit depth, its sBIT chunk and
// its samples as stored. For files of 16 bits a sample, which the simplified reader would convert.
#pragma once

#include <png.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace kxtest {

struct RawPng {
    bool ok = false;
    int width = 0, height = 0, bitDepth = 0, colourType = -1;
    bool hasSBit = false;
    png_color_8 sBit{};
    std::vector<std::uint16_t> samples;  // R, G, B per pixel, top row first

    std::uint16_t At(int x, int y, int channel) const {
        return samples[(std::size_t(y) * std::size_t(width) + std::size_t(x)) * 3 + channel];
    }
};

inline RawPng ReadRawPng(const std::string& path) {
    RawPng out;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return out;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (png && info && !setjmp(png_jmpbuf(png))) {
        png_init_io(png, f);
        png_read_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
        out.width = int(png_get_image_width(png, info));
        out.height = int(png_get_image_height(png, info));
        out.bitDepth = png_get_bit_depth(png, info);
        out.colourType = png_get_color_type(png, info);
        png_color_8p sbit = nullptr;
        if (png_get_sBIT(png, info, &sbit) && sbit) out.hasSBit = true, out.sBit = *sbit;
        png_bytepp rows = png_get_rows(png, info);
        if (out.colourType == PNG_COLOR_TYPE_RGB && (out.bitDepth == 8 || out.bitDepth == 16)) {
            const int bytes = out.bitDepth / 8;
            for (int y = 0; y < out.height; ++y)
                for (int i = 0; i < out.width * 3; ++i) {
                    const png_bytep s = rows[y] + i * bytes;
                    out.samples.push_back(bytes == 2 ? std::uint16_t(s[0] << 8 | s[1]) : s[0]);
                }
            out.ok = true;
        }
    }
    if (png) png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
    std::fclose(f);
    return out;
}

}  // namespace kxtest
