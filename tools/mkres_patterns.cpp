// The five 8 x 8 pattern bitmaps: checkerboards of one full-intensity colour and black, 8 bits a
// pixel over a 256-entry colour table of 3-3-2 bits of red, green and blue.
#include <string_view>

#include "tools/mkres_image.h"

namespace mkres {
namespace {

// Entry i: red from bits 7-5, green from bits 4-2, blue from bits 1-0.
std::vector<Rgb> ColourCube() {
    constexpr std::uint8_t kRG[8] = {0, 37, 72, 109, 146, 182, 219, 255};
    constexpr std::uint8_t kB[4] = {0, 85, 170, 255};
    std::vector<Rgb> table;
    for (int i = 0; i < 256; ++i)
        table.push_back({kRG[(i >> 5) & 7], kRG[(i >> 2) & 7], kB[i & 3]});
    return table;
}

// Rows top first as displayed: '.' is black (index 0x00), '#' the bitmap's colour.
// clang-format off
constexpr std::string_view kOnePixel[8] = {
    "#.#.#.#.",
    ".#.#.#.#",
    "#.#.#.#.",
    ".#.#.#.#",
    "#.#.#.#.",
    ".#.#.#.#",
    "#.#.#.#.",
    ".#.#.#.#",
};
constexpr std::string_view kOnePixelGray[8] = {
    ".#.#.#.#",
    "#.#.#.#.",
    ".#.#.#.#",
    "#.#.#.#.",
    ".#.#.#.#",
    "#.#.#.#.",
    ".#.#.#.#",
    "#.#.#.#.",
};
constexpr std::string_view kTwoPixelGray[8] = {
    "..##..##",
    "..##..##",
    "##..##..",
    "##..##..",
    "..##..##",
    "..##..##",
    "##..##..",
    "##..##..",
};
// clang-format on

struct Pattern {
    const char* file;
    const std::string_view* rows;
    std::uint8_t colour;  // index in the colour cube
};
constexpr Pattern kPatterns[] = {
    {"dibp_gray1.bmp", kOnePixelGray, 0xFF},  // white
    {"dibp_gray2.bmp", kTwoPixelGray, 0xFF},  // white
    {"dibp_red.bmp", kOnePixel, 0xE0},        // (255, 0, 0)
    {"dibp_green.bmp", kOnePixel, 0x1C},      // (0, 255, 0)
    {"dibp_blue.bmp", kOnePixel, 0x03},       // (0, 0, 255)
};

}  // namespace

void WritePatterns(const std::filesystem::path& dir) {
    for (const Pattern& p : kPatterns) {
        Picture pic(8, 8, 0x00);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                if (p.rows[y][x] == '#') pic.Set(x, y, p.colour);
        Bytes dib;
        PutDibHeader(dib, {8, 8, 8, 64, 0, 256});
        PutColours(dib, ColourCube());
        PutRows(dib, pic, 8);
        WriteFile(dir / p.file, BmpFile(dib));
    }
}

}  // namespace mkres
