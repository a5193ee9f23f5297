/*
 * Compares two pictures and, when they differ, leaves PPM files to look at. ImagesMatch counts the
 * mismatches while it builds the difference picture, then passes both pictures to
 * WriteFailureImage, which takes the folder from FailureFolder and the start of the file name from
 * the running test. A failed write comes back as text inside the assertion message, so the pixel
 * mismatch is still reported.
 */
#include "support/image_compare.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <system_error>

#include "platform/surface.h"

#ifndef KAROLUX_SOURCE_DIR
#error "KAROLUX_SOURCE_DIR must name the source tree"
#endif
#ifndef KAROLUX_FAILURE_DIR
#error "KAROLUX_FAILURE_DIR must name the build tree's folder for failure images"
#endif

namespace kxtest {

namespace fs = std::filesystem;
using platform::COLORREF;

namespace {

std::string Hex(COLORREF c) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%06X", unsigned(c));
    return buf;
}

// Links are resolved in the part of the path that exists, so a folder not made yet can be compared
// too. On an error the path is used as given, only normalised.
fs::path Resolved(const fs::path& p) {
    std::error_code ec;
    const fs::path r = fs::weakly_canonical(p, ec);
    return (ec ? p : r).lexically_normal();
}

// Compares whole path elements, not characters, so /a/bc is not inside /a/b. A folder counts as
// inside itself.
bool Inside(const fs::path& path, const fs::path& folder) {
    const fs::path p = Resolved(path), f = Resolved(folder);
    auto [fi, pi] = std::mismatch(f.begin(), f.end(), p.begin(), p.end());
    // A trailing separator leaves an empty last element.
    return fi == f.end() || (std::next(fi) == f.end() && fi->empty());
}

// The running test's full name, fit for a file name: "Suite.Test", parameters included.
std::string TestFileStem() {
    std::string stem = "no-test";
    if (const auto* info = ::testing::UnitTest::GetInstance()->current_test_info())
        stem = std::string(info->test_suite_name()) + "." + info->name();
    // Parameterised tests have slashes in their names, which would be read as folders:
    // "Sizes/Paint.Works/0" becomes "Sizes_Paint.Works_0".
    for (char& c : stem)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '_'))
            c = '_';
    return stem;
}

}  // namespace

Image ImageOf(platform::Surface& surface) {
    Image image{surface.Width(), surface.Height(), {}};
    const auto pixels = surface.Pixels();
    image.pixels.reserve(pixels.size());
    // The surface's layout decides how a packed pixel is read, so a 10-bit surface gives 10-bit
    // colour values.
    for (std::uint32_t p : pixels)
        image.pixels.push_back(platform::ColorFromPixel(p, surface.Layout()));
    return image;
}

fs::path FailureFolder() {
    const fs::path fallback = KAROLUX_FAILURE_DIR;
    const char* env = std::getenv("KAROLUX_TEST_OUT");
    if (!env || !*env) return fallback;
    const fs::path asked = env;
    // A relative path would depend on the folder the test was started in.
    if (!asked.is_absolute()) return fallback;
    // The build tree may lie inside the source tree, so its own folders are let through. With
    // sources in /src and a fallback of /src/build/test-failures, /src/build/out is accepted but
    // /src/out gives the fallback.
    if (Inside(asked, KAROLUX_SOURCE_DIR) && !Inside(asked, fallback.parent_path()))
        return fallback;
    return asked;
}

std::string WriteFailureImage(const Image& image, std::string_view name) {
    // The header written below promises W * H pixels, so an image with another number is refused
    // before a file is made.
    if (image.W < 1 || image.H < 1 || image.pixels.size() != std::size_t(image.W) * image.H)
        return "(no image: it has no pixels or the wrong number)";
    const fs::path folder = FailureFolder();
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec) return "(no image: cannot make " + folder.string() + ": " + ec.message() + ")";
    std::string file = TestFileStem();
    if (!name.empty()) file.append("-").append(name);
    // The caller's name was not covered by TestFileStem; a slash in it would point to a folder
    // that does not exist.
    for (char& c : file)
        if (c == '/' || c == '\\') c = '_';
    const fs::path path = folder / (file + ".ppm");
    const fs::path part = folder / (file + ".ppm.part");
    {
        std::ofstream out(part, std::ios::binary | std::ios::trunc);
        out << "P6\n" << image.W << " " << image.H << "\n255\n";
        for (COLORREF c : image.pixels) {
            // A 10-bit colour is shown at 8 bits, as an 8-bit surface shows it.
            if (platform::IsRGB10(c)) c = platform::ColorFromPixel(platform::PixelFromColor(c));
            const char rgb[3] = {char(platform::GetRValue(c)), char(platform::GetGValue(c)),
                                 char(platform::GetBValue(c))};
            out.write(rgb, 3);
        }
        // Closing writes out what is still buffered, so a full disk shows up in the test below and
        // not after the rename.
        out.close();
        if (!out) {
            fs::remove(part, ec);
            return "(no image: cannot write " + path.string() + ")";
        }
    }
    // Renamed into place, so that a reader never finds half an image.
    fs::rename(part, path, ec);
    if (ec) {
        fs::remove(part, ec);
        return "(no image: cannot write " + path.string() + ")";
    }
    return path.string();
}

::testing::AssertionResult ImagesMatch(const Image& actual, const Image& expected,
                                       std::string_view name) {
    // With different sizes the same index would mean different positions, so no pixels are
    // compared and just the actual image is written.
    if (actual.W != expected.W || actual.H != expected.H ||
        actual.pixels.size() != expected.pixels.size())
        return ::testing::AssertionFailure()
               << "the image is " << actual.W << " x " << actual.H << ", not " << expected.W
               << " x " << expected.H << "; image: " << WriteFailureImage(actual, name);
    Image diff = actual;
    std::string first;
    long bad = 0;
    for (int y = 0; y < actual.H; ++y)
        for (int x = 0; x < actual.W; ++x) {
            const std::size_t i = std::size_t(y) * actual.W + x;
            const COLORREF got = actual.pixels[i], want = expected.pixels[i];
            // Divides each 8-bit channel by four; the mask drops the bits shifted in from the
            // channel above. 0x80FF40 becomes 0x203FD0 after the shift and 0x203F10 after the
            // mask.
            diff.pixels[i] = (got >> 2) & 0x3F3F3F;
            if (want == kAnyColour || got == want) continue;
            // Red is the low byte of a colour value, so this is full red, brighter than any dimmed
            // pixel.
            diff.pixels[i] = 0x0000FF;
            // The count goes on past five, but just the first five are spelled out, to keep the
            // message short.
            if (++bad <= 5)
                first += " (" + std::to_string(x) + ", " + std::to_string(y) + ") is " + Hex(got) +
                         ", not " + Hex(want) + ";";
        }
    if (bad == 0) return ::testing::AssertionSuccess();
    // The suffix keeps the difference image from overwriting the actual one, as both start with
    // the same test name.
    const std::string stem = name.empty() ? std::string("diff") : std::string(name) + "-diff";
    return ::testing::AssertionFailure()
           << bad << " pixels differ:" << first << " image: " << WriteFailureImage(actual, name)
           << ", difference: " << WriteFailureImage(diff, stem);
}

}  // namespace kxtest
