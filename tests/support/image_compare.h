// Comparing a picture with what was expected of it, and leaving the picture behind when they
// differ: a failing pixel test writes the image it got and a difference image under the build
// tree's test-failures/ folder, never beside the sources, from whatever folder it was started in.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/gdi.h"

namespace platform {
class Surface;
}

namespace kxtest {

// A picture as colour values (0xBBGGRR), top row first.
struct Image {
    int W = 0, H = 0;
    std::vector<platform::COLORREF> pixels;

    platform::COLORREF at(int x, int y) const { return pixels[std::size_t(y) * W + x]; }
};

// The pixels of a surface, flushed.
Image ImageOf(platform::Surface& surface);

// Not a colour value, whose top byte is always 0: an expected pixel that may be anything.
inline constexpr platform::COLORREF kAnyColour = 0xFF000000;

// Compares the two pictures pixel by pixel; kAnyColour in `expected` matches anything. On failure
// it names the first mismatches and writes the image and a difference image (mismatches red on a
// dimmed copy) to the failure folder, named after the running test and `name`.
::testing::AssertionResult ImagesMatch(const Image& actual, const Image& expected,
                                       std::string_view name);

// The same against want(x, y), which gives a colour value, or an optional one where nullopt
// matches anything.
template <class Want>
::testing::AssertionResult PixelsMatch(const Image& actual, std::string_view name, Want&& want) {
    Image expected{actual.W, actual.H, {}};
    expected.pixels.reserve(actual.pixels.size());
    for (int y = 0; y < actual.H; ++y)
        for (int x = 0; x < actual.W; ++x) {
            const auto w = want(x, y);
            if constexpr (std::is_same_v<std::decay_t<decltype(w)>,
                                         std::optional<platform::COLORREF>>)
                expected.pixels.push_back(w.value_or(kAnyColour));
            else
                expected.pixels.push_back(platform::COLORREF(w));
        }
    return ImagesMatch(actual, expected, name);
}

// Where failure images go: $KAROLUX_TEST_OUT when it is an absolute path outside the source tree
// (or inside this build tree), otherwise this build tree's test-failures/ folder.
std::filesystem::path FailureFolder();

// Writes the image as a binary PPM to the failure folder, named after the running test and
// `name`. Returns the path written, or a sentence saying why nothing was.
std::string WriteFailureImage(const Image& image, std::string_view name);

}  // namespace kxtest
