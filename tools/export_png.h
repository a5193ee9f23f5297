// Writing a screen as a PNG file that appears whole or not at all.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <span>
#include <string>

namespace exporter {

// A file written under a temporary name in the folder of its final path, so that the final path
// only ever names a complete file. Unless committed, the temporary file is removed.
class OutputFile {
  public:
    // On failure `error` says why (a missing folder, a folder we may not write in) and the object
    // holds no file.
    OutputFile(const std::string& finalPath, std::string& error);
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    std::FILE* stream() const { return stream_; }
    // Closes the file and gives it its final name; returns an error line or an empty string.
    std::string Commit();

  private:
    std::string finalPath_, tempPath_;
    std::FILE* stream_ = nullptr;
};

// Writes `pixels` (surface pixels, row by row) as an 8-bit RGB PNG. Stops with an error when
// `cancel` becomes true. Returns why it failed ("No space left on device", "interrupted"), or an
// empty string.
std::string WritePng(std::FILE* stream, int width, int height,
                     std::span<const std::uint32_t> pixels, const std::atomic<bool>& cancel);

// The error line for a path that cannot be an output file, or an empty string.
std::string CheckOutputFile(const std::string& path);

}  // namespace exporter
