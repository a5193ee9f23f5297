// Where a picture goes: a regular file that appears whole or not at all, or a device, FIFO or
// standard output written into as it is.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "tools/export_png.h"

namespace exporter {

enum class TargetKind {
    NewFile,         // nothing there yet
    Replace,         // a regular file, or a symbolic link that is replaced itself
    Direct,          // a device, a FIFO, or an open descriptor (/dev/stdout): written into
    StandardOutput,  // "-"
};

// What `path` names as an output, after checking that a file can be written there; returns an
// error line, or an empty string and the kind. Creates and changes nothing.
std::string CheckTarget(const std::string& path, TargetKind& kind);

// Whether a file can be made in the existing folder `folder`: 0, or why not (an errno). Leaves
// nothing behind.
int ProbeFolder(const std::string& folder);

// The error line for making a file in `folder` that failed with `error`.
std::string FolderError(int error, const std::string& folder);

// How a new regular file is written before it takes its name: as an unnamed file where the file
// system has them, so that nothing is left if the process is killed, or under a short hidden
// name in the same folder.
enum class Temporary { Unnamed, Named };

// An output being written. A regular file gets its final name only in Commit, after it is on
// disk, keeping the permission bits (and the owner, where allowed) of the file it replaces;
// unless committed, nothing is left. Other targets are written directly.
class OutputFile final : public ByteSink {
  public:
    // On failure `error` says why and the object holds nothing.
    OutputFile(const std::string& path, std::string& error,
               Temporary temporary = Temporary::Unnamed);
    ~OutputFile() override;
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    int Write(std::span<const std::uint8_t> bytes) override;
    // Makes the written file the output; returns an error line or an empty string.
    std::string Commit();
    // The name of the temporary file while there is one (Temporary::Named), for tests.
    const std::string& TemporaryName() const { return tempName_; }

  private:
    std::string Fail(int error) const;
    int LinkAs(const std::string& name) const;

    std::string path_, name_, tempName_;
    TargetKind kind_ = TargetKind::NewFile;
    int fd_ = -1, folderFd_ = -1;
    bool unnamed_ = false;
};

}  // namespace exporter
