// The PNG writer: every shape of repeating rows, every filter, and every pattern decode to exactly
// the pixels given, with libpng and with Pillow; failed and cancelled writes say why.
#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "platform/surface.h"
#include "support/screen.h"
#include "test_png.h"
#include "test_png16.h"
#include "tools/export_png.h"

namespace {

namespace fs = std::filesystem;

struct MemorySink final : exporter::ByteSink {
    std::vector<std::uint8_t> bytes;
    int Write(std::span<const std::uint8_t> b) override {
        bytes.insert(bytes.end(), b.begin(), b.end());
        return 0;
    }
};

struct FileSink final : exporter::ByteSink {
    std::FILE* file;
    explicit FileSink(std::FILE* f) : file(f) {}
    int Write(std::span<const std::uint8_t> b) override {
        return std::fwrite(b.data(), 1, b.size(), file) == b.size() && std::fflush(file) == 0
                   ? 0
                   : errno;
    }
};

// Decoded by libpng: R, G, B per pixel, or empty when it is not an 8-bit RGB PNG of that size.
std::vector<std::uint8_t> Decode(const std::vector<std::uint8_t>& png, int width, int height) {
    if (!kxtest::WellFormed(png)) return {};
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, png.data(), png.size())) return {};
    const bool rgb8 = image.format == PNG_FORMAT_RGB;
    std::vector<std::uint8_t> rgb(PNG_IMAGE_SIZE(image));
    const bool ok = png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr) != 0;
    const bool sized = int(image.width) == width && int(image.height) == height;
    png_image_free(&image);
    return ok && rgb8 && sized ? rgb : std::vector<std::uint8_t>{};
}

// The colour values as surface pixels, and the R, G, B bytes a decoder must give back.
struct Picture {
    int width = 0, height = 0;
    std::vector<std::uint32_t> pixels;
    std::vector<std::uint8_t> rgb;
};

Picture MakePicture(int width, int height, const std::function<std::uint32_t(int, int)>& colour) {
    Picture p{width, height, {}, {}};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const std::uint32_t c = colour(x, y) & 0xFFFFFF;  // 0x00BBGGRR
            p.pixels.push_back(platform::PixelFromColor(c));
            p.rgb.insert(p.rgb.end(),
                         {std::uint8_t(c), std::uint8_t(c >> 8), std::uint8_t(c >> 16)});
        }
    return p;
}

std::uint32_t Noise(int x, int y, std::uint32_t seed) {
    std::uint32_t h = std::uint32_t(x) * 0x9E3779B1u ^ std::uint32_t(y) * 0x85EBCA77u ^ seed;
    h ^= h >> 15, h *= 0x2C1B3C6Du, h ^= h >> 12;
    return h;
}

TEST(ExportPng, WritesEachColourValueAsItsRedGreenBlue) {
    // Colour values are 0x00BBGGRR; the file holds R, G, B.
    const std::vector<platform::COLORREF> colours = {0x0000FF, 0x00FF00, 0xFF0000,
                                                     0x010203, 0x404040, 0xFFFFFF};
    std::vector<std::uint32_t> pixels;
    for (platform::COLORREF c : colours) pixels.push_back(platform::PixelFromColor(c));
    MemorySink sink;
    const std::atomic<bool> cancel{false};
    const exporter::SurfaceRows rows(3, 2, pixels);
    ASSERT_EQ(exporter::WritePng(sink, rows, exporter::PngFilter::Up, cancel), "");
    const std::vector<std::uint8_t> expected = {0xFF, 0, 0, 0,    0xFF, 0,    0,    0,    0xFF,
                                                3,    2, 1, 0x40, 0x40, 0x40, 0xFF, 0xFF, 0xFF};
    EXPECT_EQ(Decode(sink.bytes, 3, 2), expected);
}

// Shapes of rows that repeat, or do not, as the writer's shortcuts see them, and frames at the
// edges of the format (one pixel high or wide, rows longer than the compressor's window).
TEST(ExportPng, EveryShapeOfRowsDecodesToItsPixels) {
    struct Shape {
        const char* name;
        int width, height;
        std::function<std::uint32_t(int, int)> colour;
    };
    auto stripes = [](int x, int) { return x / 3 % 2 ? 0x10E0F0u : 0x202020u; };
    auto oneRowDiffers = [](int at) {
        return [at](int x, int y) { return y == at && x % 7 == 3 ? 0x0000FFu : 0x404040u; };
    };
    const std::vector<Shape> shapes = {
        {"all alike", 64, 40, stripes},
        {"alternating", 64, 40, [](int x, int y) { return (x + y) % 2 ? 0xFFFFFFu : 0u; }},
        {"three kinds in turn", 50, 30,
         [](int x, int y) {
             return y % 3 == 0 ? 0xFFu : y % 3 == 1 ? std::uint32_t(x) : 0xABCDEFu;
         }},
        {"five kinds in turn, more than remembered", 33, 50,
         [](int x, int y) { return Noise(x, y % 5, 1); }},
        {"runs of two", 40, 21, [](int x, int y) { return (x / 2 + y / 2) % 2 ? 0xC0C0C0u : 0u; }},
        {"one differs at the start", 48, 20, oneRowDiffers(0)},
        {"one differs in the middle", 48, 20, oneRowDiffers(10)},
        {"one differs at the end", 48, 20, oneRowDiffers(19)},
        {"one pixel high", 300, 1, stripes},
        {"one pixel wide", 1, 300, [](int, int y) { return y / 5 % 3 ? 0x00FF00u : 0x123456u; }},
        {"one pixel", 1, 1, [](int, int) { return 0x7F0080u; }},
        {"every row different", 37, 29, [](int x, int y) { return Noise(x, y, 2); }},
        {"gradient", 256, 64, [](int x, int y) { return std::uint32_t(x * 0x010101 + y); }},
        // 12000 pixels make rows of 36001 bytes: a row above is out of the window.
        {"rows longer than the window", 12000, 6,
         [](int x, int y) { return y == 3 ? Noise(x, 0, 3) : std::uint32_t(x / 100 * 0x030201); }},
        // Bytes as skewed as the Fibonacci numbers, which would need codes longer than 15 bits.
        {"skewed literals", 4000, 8,
         [](int x, int y) {
             std::uint32_t h = Noise(x, y, 4) % 46368, k = 0;
             for (std::uint32_t a = 1, b = 1; h >= b && k < 23; ++k) h -= b, b += a, a = b - a;
             return k * 0x010101u ^ (Noise(x, y, 5) & 0x010000u);
         }},
    };
    const std::atomic<bool> cancel{false};
    for (const Shape& s : shapes) {
        const Picture p = MakePicture(s.width, s.height, s.colour);
        const exporter::SurfaceRows rows(p.width, p.height, p.pixels);
        for (auto filter :
             {exporter::PngFilter::None, exporter::PngFilter::Sub, exporter::PngFilter::Up,
              exporter::PngFilter::Average, exporter::PngFilter::Paeth}) {
            MemorySink sink;
            ASSERT_EQ(exporter::WritePng(sink, rows, filter, cancel), "");
            EXPECT_TRUE(Decode(sink.bytes, p.width, p.height) == p.rgb)
                << s.name << ", filter " << int(filter);
        }
    }
}

// Rows of 16-bit samples, which the writer takes as bytes like any others.
class DeepRows final : public exporter::PngRows {
  public:
    DeepRows(int w, int h) : w_(w), h_(h) {}
    int Width() const override { return w_; }
    int Height() const override { return h_; }
    int BitDepth() const override { return 16; }
    bool Same(int a, int b) const override { return a / 3 == b / 3; }  // runs of three rows
    std::uint64_t Fingerprint(int y) const override { return std::uint64_t(y / 3); }
    void Read(int y, std::span<std::uint8_t> out) const override {
        for (int i = 0; i < w_ * 3; ++i) {
            const std::uint16_t v = Sample(i, y);
            out[std::size_t(2 * i)] = std::uint8_t(v >> 8);
            out[std::size_t(2 * i + 1)] = std::uint8_t(v);
        }
    }
    static std::uint16_t Sample(int i, int y) { return std::uint16_t(i * 1031 + y / 3 * 40009); }

  private:
    int w_, h_;
};

// The file's samples as stored, most significant byte first, and its bit depth.
std::vector<std::uint8_t> ReadStored(const std::vector<std::uint8_t>& png, int& depth) {
    struct Source {
        const std::vector<std::uint8_t>* bytes;
        std::size_t at = 0;
    } source{&png};
    png_structp read = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(read);
    std::vector<std::uint8_t> samples;
    if (setjmp(png_jmpbuf(read))) {
        png_destroy_read_struct(&read, &info, nullptr);
        return {};
    }
    png_set_read_fn(read, &source, [](png_structp r, png_bytep data, png_size_t n) {
        auto* s = static_cast<Source*>(png_get_io_ptr(r));
        if (s->bytes->size() - s->at < n) png_error(r, "short file");
        std::memcpy(data, s->bytes->data() + s->at, n);
        s->at += n;
    });
    png_read_png(read, info, PNG_TRANSFORM_IDENTITY, nullptr);
    depth = png_get_bit_depth(read, info);
    const png_bytepp rows = png_get_rows(read, info);
    for (png_uint_32 y = 0; y < png_get_image_height(read, info); ++y)
        samples.insert(samples.end(), rows[y], rows[y] + png_get_rowbytes(read, info));
    png_destroy_read_struct(&read, &info, nullptr);
    return samples;
}

TEST(ExportPng, WritesSixteenBitSamples) {
    const DeepRows rows(300, 10);
    MemorySink sink;
    const std::atomic<bool> cancel{false};
    ASSERT_EQ(exporter::WritePng(sink, rows, exporter::PngFilter::Up, cancel), "");
    ASSERT_TRUE(kxtest::WellFormed(sink.bytes));
    int depth = 0;
    const std::vector<std::uint8_t> stored = ReadStored(sink.bytes, depth);
    EXPECT_EQ(depth, 16);
    ASSERT_EQ(stored.size(), std::size_t(300 * 3 * 2 * 10));
    int wrong = 0;
    for (int y = 0; y < 10; ++y)
        for (int i = 0; i < 900; ++i) {
            const std::size_t at = (std::size_t(y) * 900 + std::size_t(i)) * 2;
            wrong += (stored[at] << 8 | stored[at + 1]) != DeepRows::Sample(i, y);
        }
    EXPECT_EQ(wrong, 0);
}

// From a 10-bit surface: 16-bit RGB whose samples repeat each code's bits (v * 64 + v / 16), with
// sBIT 10 in every channel before the pixels; libpng's own reader and its simplified one both
// take the file.
TEST(ExportPng, WritesTenBitCodesAsSixteenBitSamples) {
    constexpr auto k10 = platform::PixelLayout::Xrgb2101010;
    // Every code once in each channel, red rising, green falling, blue stepping by 5; the last
    // rows repeat, as most of a pattern's do.
    constexpr int kW = 64, kH = 20;
    auto code = [](int x, int y) { return std::min(y, 15) * kW + x; };
    std::vector<std::uint32_t> pixels;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const int i = code(x, y);
            pixels.push_back(
                platform::PixelFromColor(platform::RGB10(std::uint16_t(i), std::uint16_t(1023 - i),
                                                         std::uint16_t(i * 5 % 1024)),
                                         k10));
        }
    const exporter::SurfaceRows rows(kW, kH, pixels, k10);
    MemorySink sink;
    const std::atomic<bool> cancel{false};
    ASSERT_EQ(exporter::WritePng(sink, rows, exporter::PngFilter::Up, cancel), "");
    ASSERT_TRUE(kxtest::WellFormed(sink.bytes));
    const fs::path folder = fs::path(KAROLUX_TEST_OUT) / ("png-deep-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    const std::string path = (folder / "deep.png").string();
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(sink.bytes.data()),
               std::streamsize(sink.bytes.size()));

    const kxtest::RawPng png = kxtest::ReadRawPng(path);
    ASSERT_TRUE(png.ok);
    EXPECT_EQ(png.bitDepth, 16);
    EXPECT_EQ(png.colourType, PNG_COLOR_TYPE_RGB);
    ASSERT_TRUE(png.hasSBit);
    EXPECT_EQ(png.sBit.red, 10);
    EXPECT_EQ(png.sBit.green, 10);
    EXPECT_EQ(png.sBit.blue, 10);
    auto sample = [](int v) { return std::uint16_t(v << 6 | v >> 4); };
    int wrong = 0;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const int i = code(x, y);
            wrong += png.At(x, y, 0) != sample(i) || png.At(x, y, 1) != sample(1023 - i) ||
                     png.At(x, y, 2) != sample(i * 5 % 1024);
        }
    EXPECT_EQ(wrong, 0);
    // Worked out by hand: 0 and 1023 are the ends of the range, 1 is 0x0040, 512 is 0x8020.
    EXPECT_EQ(png.At(0, 0, 0), 0);
    EXPECT_EQ(png.At(0, 0, 1), 65535);
    EXPECT_EQ(png.At(1, 0, 0), 0x0040);
    EXPECT_EQ(png.At(0, 8, 0), 0x8020);
    const kxtest::PngImage simple = kxtest::ReadPng(path);
    EXPECT_TRUE(simple.ok);
    EXPECT_FALSE(simple.rgb8);
    fs::remove_all(folder);
}

TEST(ExportPng, FailedAndCancelledWritesSayWhy) {
    const Picture p = MakePicture(256, 256, [](int x, int y) { return Noise(x, y, 6); });
    const exporter::SurfaceRows rows(p.width, p.height, p.pixels);
    std::atomic<bool> cancel{false};

    std::FILE* full = std::fopen("/dev/full", "wb");
    ASSERT_NE(full, nullptr);
    FileSink fullSink(full);
    EXPECT_EQ(exporter::WritePng(fullSink, rows, exporter::PngFilter::Up, cancel),
              "No space left on device");
    std::fclose(full);

    MemorySink sink;
    cancel = true;
    EXPECT_EQ(exporter::WritePng(sink, rows, exporter::PngFilter::Up, cancel), "interrupted");
}

// Every pattern, painted on a fresh screen, against what the exporter's batch wrote (one screen
// used again for pattern after pattern), read by libpng here and by Pillow in a second process.
TEST(ExportPng, EveryPatternDecodesToItsPaintedPixels) {
    const fs::path folder =
        fs::path(KAROLUX_TEST_OUT) / ("png-patterns-" + std::to_string(::getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    const std::string sizes = "1x1,7x3,129x97,640x480,1366x768";
    const std::string command = std::string(KAROLUX_RENDER_BINARY) + " --pattern all --size " +
                                sizes + " --output " + (folder / "png").string() + " >/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;

    std::ofstream list(folder / "list.txt");
    for (std::size_t begin = 0; begin < sizes.size();) {
        const std::size_t end = std::min(sizes.find(',', begin), sizes.size());
        const std::string size = sizes.substr(begin, end - begin);
        begin = end + 1;
        const int w = std::stoi(size), h = std::stoi(size.substr(size.find('x') + 1));
        for (const fs::directory_entry& e : fs::directory_iterator(folder / "png" / size)) {
            const std::string name = e.path().filename().string();
            const kxtest::Screenshot shot =
                kxtest::PaintPattern(std::uint16_t(std::stoi(name)), w, h);
            std::vector<std::uint8_t> rgb;
            for (platform::COLORREF c : shot.pixels)
                rgb.insert(rgb.end(),
                           {std::uint8_t(c), std::uint8_t(c >> 8), std::uint8_t(c >> 16)});
            std::ifstream in(e.path(), std::ios::binary);
            const std::vector<std::uint8_t> png{std::istreambuf_iterator<char>(in), {}};
            EXPECT_TRUE(Decode(png, w, h) == rgb) << size << "/" << name;
            const fs::path raw = folder / (size + "-" + name + ".rgb");
            std::ofstream(raw, std::ios::binary)
                .write(reinterpret_cast<const char*>(rgb.data()), std::streamsize(rgb.size()));
            list << e.path().string() << ' ' << raw.string() << ' ' << w << ' ' << h << '\n';
        }
    }
    list.close();
    // Pillow decodes with its own code on top of zlib; it prints the files it reads otherwise.
    const std::string pillow =
        "/usr/bin/python3 -c \"import sys\nfrom PIL import Image\nbad = 0\n"
        "for line in open(sys.argv[1]):\n"
        "    png, raw, w, h = line.split()\n"
        "    im = Image.open(png)\n"
        "    ok = im.mode == 'RGB' and im.size == (int(w), int(h)) and "
        "im.tobytes() == open(raw, 'rb').read()\n"
        "    bad += not ok\n"
        "    print('differs:', png) if not ok else None\n"
        "sys.exit(1 if bad else 0)\" " +
        (folder / "list.txt").string();
    EXPECT_EQ(std::system(pillow.c_str()), 0) << "Pillow (Debian python3-pil) reads other pixels";
    if (!::testing::Test::HasFailure()) fs::remove_all(folder);
}

}  // namespace
