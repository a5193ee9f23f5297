// The tests' own image comparison: what it reports, the images it leaves, and that they land under
// the build tree whatever KAROLUX_TEST_OUT says and whatever folder the test runs in.
#include "support/image_compare.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

namespace fs = std::filesystem;
using kxtest::Image;
using platform::COLORREF;

namespace {

// KAROLUX_TEST_OUT set (or unset) for one scope, as it was afterwards.
class TestOut {
  public:
    explicit TestOut(const char* value) {
        if (const char* v = std::getenv("KAROLUX_TEST_OUT")) old_ = v;
        value ? setenv("KAROLUX_TEST_OUT", value, 1) : unsetenv("KAROLUX_TEST_OUT");
    }
    ~TestOut() {
        old_ ? setenv("KAROLUX_TEST_OUT", old_->c_str(), 1) : unsetenv("KAROLUX_TEST_OUT");
    }
    TestOut(const TestOut&) = delete;
    TestOut& operator=(const TestOut&) = delete;

  private:
    std::optional<std::string> old_;
};

// This file lies in <source>/tests/platform/.
const fs::path kSourceDir = fs::path(__FILE__).parent_path().parent_path().parent_path();

std::string Contents(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

TEST(FailureImages, GoUnderTheBuildTreeUnlessSentSafelyElsewhere) {
    ASSERT_TRUE(kSourceDir.is_absolute());
    ASSERT_TRUE(fs::exists(kSourceDir / "CMakePresets.json"));
    fs::path fallback;
    {
        TestOut unset(nullptr);
        fallback = kxtest::FailureFolder();
    }
    EXPECT_TRUE(fallback.is_absolute());
    EXPECT_EQ(fallback.filename(), "test-failures");
    EXPECT_TRUE(fs::exists(fallback.parent_path() / "CMakeCache.txt")) << fallback;

    // A relative folder, or one among the sources, is not taken, from whatever folder.
    const fs::path cwd = fs::current_path();
    fs::current_path(kSourceDir);
    for (const std::string& bad : {std::string("."), std::string("out"), kSourceDir.string(),
                                   (kSourceDir / "tests" / "failures").string(),
                                   (kSourceDir / "tests" / ".." / "x").string()}) {
        TestOut out(bad.c_str());
        EXPECT_EQ(kxtest::FailureFolder(), fallback) << bad;
    }
    fs::current_path(cwd);
    // Inside the build tree or outside the sources it is.
    for (const fs::path& good : {fallback / "sub", fs::temp_directory_path() / "kx-failures"}) {
        TestOut out(good.c_str());
        EXPECT_EQ(kxtest::FailureFolder(), good);
    }
}

TEST(FailureImages, AMismatchIsReportedAndLeavesTheImageAndItsDifference) {
    const fs::path folder =
        fs::temp_directory_path() / ("kx-image-compare-" + std::to_string(getpid()));
    fs::remove_all(folder);
    TestOut out(folder.c_str());

    const Image want{3, 2, {0x000000, 0x111111, 0x222222, 0x333333, 0x444444, 0x555555}};
    EXPECT_TRUE(kxtest::ImagesMatch(want, want, "same"));
    Image got = want;
    got.pixels[4] = 0x00FF00;
    EXPECT_TRUE(kxtest::PixelsMatch(got, "any", [&](int x, int y) -> std::optional<COLORREF> {
        if (x == 1 && y == 1) return std::nullopt;
        return want.at(x, y);
    }));
    EXPECT_FALSE(fs::exists(folder)) << "a match wrote something";

    const auto result = kxtest::ImagesMatch(got, want, "odd");
    ASSERT_FALSE(result);
    const std::string message = result.message();
    EXPECT_NE(message.find("1 pixels differ: (1, 1) is 0x00FF00, not 0x444444;"), std::string::npos)
        << message;
    const fs::path image =
        folder / "FailureImages.AMismatchIsReportedAndLeavesTheImageAndItsDifference-odd.ppm";
    const fs::path diff = folder /
                          "FailureImages.AMismatchIsReportedAndLeavesTheImageAndItsDifference-odd-"
                          "diff.ppm";
    EXPECT_NE(message.find(image.string()), std::string::npos) << message;
    // Colour values are 0xBBGGRR; a PPM holds red, green, blue.
    EXPECT_EQ(Contents(image),
              std::string("P6\n3 2\n255\n") + std::string("\x00\x00\x00\x11\x11\x11\x22\x22\x22"
                                                          "\x33\x33\x33\x00\xFF\x00\x55\x55\x55",
                                                          18));
    // Mismatches red on a copy dimmed to a quarter.
    EXPECT_EQ(Contents(diff),
              std::string("P6\n3 2\n255\n") + std::string("\x00\x00\x00\x04\x04\x04\x08\x08\x08"
                                                          "\x0C\x0C\x0C\xFF\x00\x00\x15\x15\x15",
                                                          18));
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 2);

    const auto sized = kxtest::ImagesMatch(Image{1, 1, {0}}, want, "size");
    ASSERT_FALSE(sized);
    EXPECT_NE(std::string(sized.message()).find("the image is 1 x 1, not 3 x 2"),
              std::string::npos);
    fs::remove_all(folder);
}

}  // namespace
