#include "tools/export_png.h"

#include <fcntl.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <random>
#include <utility>
#include <vector>

#include "platform/surface.h"
#include "tools/export_options.h"

namespace exporter {

namespace {

namespace fs = std::filesystem;

std::string FolderOf(const std::string& path) {
    const fs::path folder = fs::path(path).parent_path();
    return folder.empty() ? std::string(".") : folder.string();
}

std::string CreateError(int error, const std::string& folder) {
    switch (error) {
        case ENOENT:
            // Also what a file system that takes no new files (/proc) answers.
            if (std::error_code ec; !fs::exists(folder, ec))
                return "folder " + Quoted(folder) + " does not exist";
            break;
        case ENOTDIR:
            return Quoted(folder) + " is not a folder";
    }
    return "cannot write in folder " + Quoted(folder) + ": " + std::strerror(error);
}

struct PngErrors {
    std::FILE* stream = nullptr;
    int writeError = 0;  // errno of a failed write
    char message[160] = "";
};

[[noreturn]] void OnPngError(png_structp png, png_const_charp message) {
    auto* errors = static_cast<PngErrors*>(png_get_error_ptr(png));
    std::snprintf(errors->message, sizeof errors->message, "%s", message);
    png_longjmp(png, 1);
}

void OnPngWarning(png_structp, png_const_charp) {}

// Our own output functions, to report why a write failed (a full disk) rather than only that.
void OnPngWrite(png_structp png, png_bytep data, png_size_t length) {
    auto* errors = static_cast<PngErrors*>(png_get_error_ptr(png));
    if (std::fwrite(data, 1, length, errors->stream) != length) {
        errors->writeError = errno ? errno : EIO;
        png_error(png, "write failed");
    }
}

void OnPngFlush(png_structp png) {
    auto* errors = static_cast<PngErrors*>(png_get_error_ptr(png));
    if (std::fflush(errors->stream) != 0) {
        errors->writeError = errno ? errno : EIO;
        png_error(png, "write failed");
    }
}

// An error in libpng jumps back into this frame, so nothing in it may need destroying.
bool WriteRows(png_structp png, png_infop info, int width, int height, const std::uint32_t* pixels,
               std::uint8_t* row, const std::atomic<bool>& cancel) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_set_write_fn(png, png_get_error_ptr(png), OnPngWrite, OnPngFlush);
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // Patterns are large runs of a few colours: the fastest level already packs them tightly,
    // and a batch at 8K spends most of its time here.
    png_set_compression_level(png, 1);
    png_write_info(png, info);
    for (int y = 0; y < height; ++y) {
        if (cancel.load(std::memory_order_relaxed)) png_error(png, "interrupted");
        const std::uint32_t* in = pixels + std::size_t(y) * std::size_t(width);
        std::uint8_t* out = row;
        for (int x = 0; x < width; ++x) {
            const platform::COLORREF c = platform::ColorFromPixel(in[x]);
            *out++ = platform::GetRValue(c);
            *out++ = platform::GetGValue(c);
            *out++ = platform::GetBValue(c);
        }
        png_write_row(png, row);
    }
    png_write_end(png, nullptr);
    return true;
}

}  // namespace

std::string CheckOutputFile(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
        return "output " + Quoted(path) + " is a folder, not a file";
    if (fs::path(path).filename().empty()) return "output " + Quoted(path) + " names no file";
    return {};
}

OutputFile::OutputFile(const std::string& finalPath, std::string& error) : finalPath_(finalPath) {
    const fs::path path(finalPath);
    const std::string folder = FolderOf(finalPath);
    std::random_device random;
    for (int attempt = 0; attempt < 32; ++attempt) {
        // ".NAME.1a2b3c4d.tmp": hidden, and plainly not a finished file.
        char suffix[16];
        std::snprintf(suffix, sizeof suffix, ".%08x.tmp", unsigned(random()));
        std::string name(1, '.');
        name += path.filename().string();
        name += suffix;
        const std::string temp = (fs::path(folder) / name).string();
        // Created with 0666 so that the umask gives the file the mode any new file would get.
        const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            error = CreateError(errno, folder);
            return;
        }
        tempPath_ = temp;
        stream_ = ::fdopen(fd, "wb");
        if (!stream_) {
            error = CreateError(errno, folder);
            ::close(fd);
        }
        return;
    }
    error = "cannot find a free temporary name in folder " + Quoted(folder);
}

OutputFile::~OutputFile() {
    if (stream_) std::fclose(stream_);
    if (!tempPath_.empty()) ::unlink(tempPath_.c_str());
}

std::string OutputFile::Commit() {
    std::FILE* stream = std::exchange(stream_, nullptr);
    if (!stream) return "cannot write " + Quoted(finalPath_);
    int error = 0;
    if (std::fflush(stream) != 0 || std::ferror(stream)) error = errno ? errno : EIO;
    if (std::fclose(stream) != 0 && error == 0) error = errno;
    if (error == 0 && ::rename(tempPath_.c_str(), finalPath_.c_str()) != 0) error = errno;
    if (error != 0) return "cannot write " + Quoted(finalPath_) + ": " + std::strerror(error);
    tempPath_.clear();
    return {};
}

std::string WritePng(std::FILE* stream, int width, int height,
                     std::span<const std::uint32_t> pixels, const std::atomic<bool>& cancel) {
    std::vector<std::uint8_t> row(std::size_t(width) * 3);
    PngErrors errors;
    errors.stream = stream;
    png_structp png =
        png_create_write_struct(PNG_LIBPNG_VER_STRING, &errors, OnPngError, OnPngWarning);
    if (!png) return "out of memory";
    png_infop info = png_create_info_struct(png);
    const bool started = info != nullptr;
    const bool ok =
        started && WriteRows(png, info, width, height, pixels.data(), row.data(), cancel);
    png_destroy_write_struct(&png, &info);
    if (ok && std::fflush(stream) != 0) errors.writeError = errno ? errno : EIO;
    if (ok && errors.writeError == 0) return {};
    if (errors.writeError) return std::strerror(errors.writeError);
    return started ? errors.message : "out of memory";
}

}  // namespace exporter
