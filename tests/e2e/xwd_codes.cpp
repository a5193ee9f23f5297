// Compares the codes of a screen dump (xwd -root, any depth) with a PNG from the exporter, channel
// by channel and code for code, at the screen's own bits a channel: an 8-bit PNG's samples are
// codes, a 16-bit one's top ten bits are (its sBIT must say 10).
//
//   xwd_codes DUMP.xwd EXPECTED.png
//
// Prints "BITS DIFFERING" (the screen's bits a channel and the pixels that differ) and exits 0 when
// none differ, 1 when some do, 2 when a file cannot be read or their sizes or depths differ.
#include <png.h>

#include <bit>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Both readers bring their file to this one form, so main can compare the two without knowing
// either format. The codes lie row by row with no padding, width * height * 3 of them, and mean
// something only together with bits: 255 is full at 8 bits but about a quarter at 10.
struct Codes {
    int width = 0, height = 0, bits = 0;
    std::vector<std::uint16_t> rgb;  // R, G, B codes per pixel
};

// Each byte is widened before its shift, since a byte of 0x80 or more shifted by 24 as an int
// would reach the sign bit.
std::uint32_t Big32(const unsigned char* p) {
    return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
}

// The codes of a channel given by its mask, and how many bits the mask has.
std::uint16_t Field(std::uint32_t pixel, std::uint32_t mask) {
    // The mask must not be zero, or the shift would be by 32; ReadXwd refuses such masks first.
    // With mask 0x3FF00000, pixel 0xFFF00000 leaves 0x3FF00000, which shifted by 20 gives 1023.
    return std::uint16_t((pixel & mask) >> std::countr_zero(mask));
}

bool ReadXwd(const char* path, Codes& out, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened gives no bytes and so fails the length check below.
    const std::vector<unsigned char> d((std::istreambuf_iterator<char>(in)), {});
    if (d.size() < 100) return error = "too short for an xwd header", false;
    // Header words are read big-endian whatever byteOrder says, as that applies to the pixels
    // alone. The highest index used, 19, ends at byte 79, within the 100 already checked.
    auto field = [&](int i) { return Big32(d.data() + 4 * i); };
    const std::uint32_t headerSize = field(0), version = field(1), format = field(2);
    const std::uint32_t width = field(4), height = field(5), byteOrder = field(7);
    const std::uint32_t bpp = field(11), bytesPerLine = field(12);
    const std::uint32_t red = field(14), green = field(15), blue = field(16);
    const std::uint32_t ncolors = field(19);
    if (version != 7 || format != 2 || bpp != 32)
        return error = "not a 32-bit ZPixmap xwd of version 7", false;
    // Equal widths let the single number in bits stand for all three channels.
    if (!red || !green || !blue || std::popcount(red) != std::popcount(green) ||
        std::popcount(red) != std::popcount(blue))
        return error = "masks of unequal widths", false;
    // The pixels follow the header and a colour map of 12 bytes an entry: a 107-byte header with
    // 256 entries puts them at 107 + 3072 = 3179.
    const std::size_t data = std::size_t(headerSize) + std::size_t(ncolors) * 12;
    // The limits on width come before width * 4, which therefore cannot wrap. A row may be longer
    // than its pixels, but not shorter.
    if (width == 0 || height == 0 || width > 32767 || height > 32767 || bytesPerLine < width * 4 ||
        d.size() < data + std::size_t(bytesPerLine) * height)
        return error = "truncated pixels", false;
    out.width = int(width), out.height = int(height), out.bits = std::popcount(red);
    out.rgb.reserve(std::size_t(width) * height * 3);
    for (std::uint32_t y = 0; y < height; ++y)
        for (std::uint32_t x = 0; x < width; ++x) {
            // Rows are stepped by bytesPerLine, which skips any padding at their ends.
            const unsigned char* p = d.data() + data + std::size_t(y) * bytesPerLine + x * 4;
            const std::uint32_t pixel = byteOrder ? Big32(p)
                                                  : std::uint32_t(p[3]) << 24 |
                                                        std::uint32_t(p[2]) << 16 |
                                                        std::uint32_t(p[1]) << 8 | p[0];
            out.rgb.push_back(Field(pixel, red));
            out.rgb.push_back(Field(pixel, green));
            out.rgb.push_back(Field(pixel, blue));
        }
    return true;
}

bool ReadPng(const char* path, Codes& out, std::string& error) {
    std::FILE* f = std::fopen(path, "rb");
    if (!f) return error = "cannot open", false;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    bool ok = false;
    // A libpng error in this block jumps back to setjmp, which then returns nonzero and leads to
    // the else branch, so the cleanup below runs on every path.
    if (png && info && !setjmp(png_jmpbuf(png))) {
        png_init_io(png, f);
        png_read_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
        const int depth = png_get_bit_depth(png, info);
        png_color_8p sbit = nullptr;
        const bool tenBits = depth == 16 && png_get_sBIT(png, info, &sbit) && sbit &&
                             sbit->red == 10 && sbit->green == 10 && sbit->blue == 10;
        // Palette, gray and alpha images are refused, so the loop can count on exactly three
        // samples a pixel.
        if (png_get_color_type(png, info) != PNG_COLOR_TYPE_RGB || (depth != 8 && !tenBits)) {
            error = "neither 8-bit RGB nor 16-bit RGB with an sBIT of 10";
        } else {
            out.width = int(png_get_image_width(png, info));
            out.height = int(png_get_image_height(png, info));
            out.bits = depth == 8 ? 8 : 10;
            png_bytepp rows = png_get_rows(png, info);
            for (int y = 0; y < out.height; ++y)
                for (int i = 0; i < out.width * 3; ++i) {
                    const png_bytep s = rows[y] + (depth == 8 ? i : 2 * i);
                    // PNG stores the high byte first. Code 512 is stored as 512 * 64 + 512 / 16 =
                    // 32800, bytes 0x80 and 0x20, and the shift by 6 gives 512 again.
                    out.rgb.push_back(depth == 8 ? s[0] : std::uint16_t((s[0] << 8 | s[1]) >> 6));
                }
            ok = true;
        }
    } else {
        error = "not a PNG";
    }
    if (png) png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
    std::fclose(f);
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: xwd_codes DUMP.xwd EXPECTED.png\n");
        return 2;
    }
    Codes screen, want;
    std::string error;
    if (!ReadXwd(argv[1], screen, error)) {
        std::fprintf(stderr, "xwd_codes: %s: %s\n", argv[1], error.c_str());
        return 2;
    }
    if (!ReadPng(argv[2], want, error)) {
        std::fprintf(stderr, "xwd_codes: %s: %s\n", argv[2], error.c_str());
        return 2;
    }
    const int w = want.width, h = want.height;
    // Equal sizes are needed before the loop below, which uses one index for both arrays.
    if (w != screen.width || h != screen.height) {
        std::fprintf(stderr, "xwd_codes: the screen is %dx%d, the PNG %dx%d\n", screen.width,
                     screen.height, w, h);
        return 2;
    }
    if (screen.bits != want.bits) {
        // Codes of different depths cannot be compared, so every pixel is reported as differing.
        std::printf("%d %d\n", screen.bits, w * h);
        std::fprintf(stderr, "xwd_codes: the screen has %d bits a channel, the PNG %d\n",
                     screen.bits, want.bits);
        return 2;
    }
    int differing = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const std::size_t i = (std::size_t(y) * std::size_t(w) + std::size_t(x)) * 3;
            const std::uint16_t *s = &screen.rgb[i], *e = &want.rgb[i];
            // A pixel adds one at most, however many of its channels differ.
            differing += s[0] != e[0] || s[1] != e[1] || s[2] != e[2];
        }
    std::printf("%d %d\n", screen.bits, differing);
    return differing ? 1 : 0;
}
