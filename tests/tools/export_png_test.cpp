#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <vector>

#include "platform/surface.h"
#include "test_png.h"
#include "tools/export_png.h"

namespace {

namespace fs = std::filesystem;

fs::path FreshFolder(const std::string& name) {
    const fs::path folder =
        fs::temp_directory_path() / ("karolux-png-" + name + "-" + std::to_string(::getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    return folder;
}

TEST(ExportPng, WritesEachColourValueAsItsRedGreenBlue) {
    // Colour values are 0x00BBGGRR; the file holds R, G, B.
    const std::vector<platform::COLORREF> colours = {0x0000FF, 0x00FF00, 0xFF0000,
                                                     0x010203, 0x404040, 0xFFFFFF};
    std::vector<std::uint32_t> pixels;
    for (platform::COLORREF c : colours) pixels.push_back(platform::PixelFromColor(c));
    const fs::path folder = FreshFolder("colours");
    const std::string path = (folder / "c.png").string();

    std::string error;
    {
        exporter::OutputFile file(path, error);
        ASSERT_EQ(error, "");
        std::atomic<bool> cancel{false};
        ASSERT_EQ(exporter::WritePng(file.stream(), 3, 2, pixels, cancel), "");
        ASSERT_EQ(file.Commit(), "");
    }
    const kxtest::PngImage png = kxtest::ReadPng(path);
    ASSERT_TRUE(png.ok);
    EXPECT_TRUE(png.rgb8);
    EXPECT_EQ(png.width, 3);
    EXPECT_EQ(png.height, 2);
    const std::uint32_t expected[] = {0xFF0000, 0x00FF00, 0x0000FF, 0x030201, 0x404040, 0xFFFFFF};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(png.At(i % 3, i / 3), expected[i]) << "pixel " << i;
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
    fs::remove_all(folder);
}

TEST(ExportPng, AFileNotCommittedLeavesNothing) {
    const fs::path folder = FreshFolder("uncommitted");
    std::string error;
    {
        exporter::OutputFile file((folder / "a.png").string(), error);
        ASSERT_EQ(error, "");
        std::fputs("half a file", file.stream());
        EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
    }
    EXPECT_TRUE(fs::is_empty(folder));
    fs::remove_all(folder);
}

TEST(ExportPng, FailedAndCancelledWritesSayWhy) {
    const std::vector<std::uint32_t> pixels(std::size_t(256) * 256, platform::PixelFromColor(0));
    std::atomic<bool> cancel{false};

    std::FILE* full = std::fopen("/dev/full", "wb");
    ASSERT_NE(full, nullptr);
    EXPECT_EQ(exporter::WritePng(full, 256, 256, pixels, cancel), "No space left on device");
    std::fclose(full);

    std::FILE* null = std::fopen("/dev/null", "wb");
    ASSERT_NE(null, nullptr);
    cancel = true;
    EXPECT_EQ(exporter::WritePng(null, 256, 256, pixels, cancel), "interrupted");
    std::fclose(null);
}

}  // namespace
