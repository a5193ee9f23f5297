#include "tools/export_target.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>

#include "tools/export_options.h"

namespace exporter {

namespace {

namespace fs = std::filesystem;

std::string FolderOf(const std::string& path) {
    const fs::path folder = fs::path(path).parent_path();
    return folder.empty() ? std::string(".") : folder.string();
}

// What a file system without unnamed files answers to O_TMPFILE.
bool NoUnnamedFiles(int error) {
    return error == EOPNOTSUPP || error == EISDIR || error == EINVAL;
}

// Whether following the link `path` passes through a descriptor link in /proc, as /dev/stdout
// does: what it reaches is an open file of some process, never a name to replace.
bool ReachesDescriptor(std::string path) {
    for (int hop = 0; hop < 40; ++hop) {
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return false;
        std::error_code ec;
        const fs::path folder = fs::canonical(FolderOf(path), ec);
        if (!ec && (folder == "/proc" || folder.string().starts_with("/proc/"))) return true;
        char target[PATH_MAX];
        const ssize_t n = ::readlink(path.c_str(), target, sizeof target - 1);
        if (n <= 0) return false;
        const fs::path next(std::string(target, std::size_t(n)));
        path = next.is_absolute() ? next.string() : (fs::path(FolderOf(path)) / next).string();
    }
    return false;
}

std::string RandomName() {
    // ".kx-1a2b3c4d.tmp": hidden, plainly not a finished file, and short, so that it fits in any
    // folder that the final name fits in.
    static thread_local std::mt19937 random{std::random_device{}()};
    char name[24];
    std::snprintf(name, sizeof name, ".kx-%08x.tmp", unsigned(random()));
    return name;
}

int WriteAll(int fd, std::span<const std::uint8_t> bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        // A signal here is a request to stop (a reader that takes nothing would block us).
        if (n <= 0) return n < 0 ? errno : EIO;
        bytes = bytes.subspan(std::size_t(n));
    }
    return 0;
}

}  // namespace

int ProbeFolder(const std::string& folder) {
    const int fd = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (fd >= 0) {
        ::close(fd);
        return 0;
    }
    if (!NoUnnamedFiles(errno)) return errno;
    struct stat st {};
    if (::stat(folder.c_str(), &st) != 0) return errno;
    if (!S_ISDIR(st.st_mode)) return ENOTDIR;
    return ::access(folder.c_str(), W_OK | X_OK) == 0 ? 0 : errno;
}

std::string FolderError(int error, const std::string& folder) {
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

std::string CheckTarget(const std::string& path, TargetKind& kind) {
    if (path == "-") {
        kind = TargetKind::StandardOutput;
        return {};
    }
    const std::string name = fs::path(path).filename().string();
    if (name.empty()) return "output " + Quoted(path) + " names no file";
    if (name.size() > NAME_MAX)
        return "output " + Quoted(path) + ": a file name has at most " + std::to_string(NAME_MAX) +
               " bytes, this one " + std::to_string(name.size());
    const std::string folder = FolderOf(path);
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) {
        const int error = errno;
        if (error == ENAMETOOLONG) return "output " + Quoted(path) + ": the path is too long";
        if (error != ENOENT && error != ENOTDIR)
            return "cannot use output " + Quoted(path) + ": " + std::strerror(error);
        struct stat f {};
        if (::stat(folder.c_str(), &f) != 0) return FolderError(errno, folder);
        if (!S_ISDIR(f.st_mode)) return FolderError(ENOTDIR, folder);
        kind = TargetKind::NewFile;
    } else if (S_ISDIR(st.st_mode)) {
        return "output " + Quoted(path) + " is a folder, not a file";
    } else if (S_ISREG(st.st_mode)) {
        kind = TargetKind::Replace;
    } else if (S_ISLNK(st.st_mode)) {
        struct stat to {};
        const bool reaches = ::stat(path.c_str(), &to) == 0;
        if (reaches && S_ISDIR(to.st_mode))
            return "output " + Quoted(path) + " is a link to a folder, not a file";
        // A link to a regular file or to nothing is replaced itself, and what it names is left
        // alone; through a link to anything else, that is written into.
        kind = reaches && (!S_ISREG(to.st_mode) || ReachesDescriptor(path)) ? TargetKind::Direct
                                                                            : TargetKind::Replace;
    } else if (S_ISSOCK(st.st_mode)) {
        return "output " + Quoted(path) + " is a socket, not a file";
    } else {
        kind = TargetKind::Direct;
    }
    if (kind == TargetKind::Direct)
        return ::access(path.c_str(), W_OK) == 0
                   ? std::string()
                   : "cannot write " + Quoted(path) + ": " + std::strerror(errno);
    if (const int error = ProbeFolder(folder)) return FolderError(error, folder);
    return {};
}

OutputFile::OutputFile(const std::string& path, std::string& error, Temporary temporary)
    : path_(path) {
    if (std::string e = CheckTarget(path, kind_); !e.empty()) {
        error = e;
        return;
    }
    if (kind_ == TargetKind::StandardOutput) {
        fd_ = STDOUT_FILENO;
        return;
    }
    if (kind_ == TargetKind::Direct) {
        // A FIFO waits here for its reader; a signal ends the wait.
        fd_ = ::open(path.c_str(), O_WRONLY | O_TRUNC | O_NOCTTY | O_CLOEXEC);
        if (fd_ < 0) error = errno == EINTR ? "interrupted" : Fail(errno);
        return;
    }
    const std::string folder = FolderOf(path);
    name_ = fs::path(path).filename().string();
    folderFd_ = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd_ < 0) folderFd_ = ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (folderFd_ < 0) {
        error = FolderError(errno, folder);
        return;
    }
    // Created with 0666 so that the umask gives the file the mode any new file would get.
    if (temporary == Temporary::Unnamed) {
        fd_ = ::openat(folderFd_, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
        unnamed_ = fd_ >= 0;
        if (fd_ < 0 && !NoUnnamedFiles(errno)) {
            error = FolderError(errno, folder);
            return;
        }
    }
    for (int attempt = 0; fd_ < 0 && attempt < 32; ++attempt) {
        const std::string temp = RandomName();
        fd_ = ::openat(folderFd_, temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd_ >= 0) tempName_ = temp;
        if (fd_ < 0 && errno != EEXIST) {
            error = FolderError(errno, folder);
            return;
        }
    }
    if (fd_ < 0) error = "cannot find a free temporary name in folder " + Quoted(folder);
}

OutputFile::~OutputFile() {
    if (fd_ >= 0 && kind_ != TargetKind::StandardOutput) ::close(fd_);
    if (!tempName_.empty()) ::unlinkat(folderFd_, tempName_.c_str(), 0);
    if (folderFd_ >= 0) ::close(folderFd_);
}

int OutputFile::Write(std::span<const std::uint8_t> bytes) {
    return WriteAll(fd_, bytes);
}

std::string OutputFile::Fail(int error) const {
    return "cannot write " + Quoted(path_) + ": " + std::strerror(error);
}

int OutputFile::LinkAs(const std::string& name) const {
    const std::string self = "/proc/self/fd/" + std::to_string(fd_);
    if (::linkat(AT_FDCWD, self.c_str(), folderFd_, name.c_str(), AT_SYMLINK_FOLLOW) == 0) return 0;
    // Without /proc, only a privileged process may link a descriptor.
    if (errno == ENOENT && ::linkat(fd_, "", folderFd_, name.c_str(), AT_EMPTY_PATH) == 0) return 0;
    return errno;
}

std::string OutputFile::Commit() {
    if (fd_ < 0) return Fail(EBADF);
    if (kind_ == TargetKind::StandardOutput) return {};
    const int fd = fd_;
    if (kind_ == TargetKind::Direct) {
        fd_ = -1;
        return ::close(fd) == 0 ? std::string() : Fail(errno);
    }
    // The file it replaces lends it its mode and owner; a set-id bit only with its owner.
    struct stat old {};
    if (::fstatat(folderFd_, name_.c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISREG(old.st_mode)) {
        const bool owner = ::fchown(fd, old.st_uid, old.st_gid) == 0;
        if (::fchmod(fd, old.st_mode & (owner ? 07777 : 0777)) != 0) return Fail(errno);
    }
    // On disk before it takes the name, so that a power cut leaves the old file or the new one.
    if (::fsync(fd) != 0) return Fail(errno);
    if (unnamed_) {
        // A new name is linked in directly; a name in use gets a linked temporary renamed over it.
        int error = kind_ == TargetKind::NewFile ? LinkAs(name_) : EEXIST;
        if (error == EEXIST) {
            for (int attempt = 0; attempt < 32; ++attempt) {
                const std::string temp = RandomName();
                error = LinkAs(temp);
                if (error == EEXIST) continue;
                if (error == 0) tempName_ = temp;
                break;
            }
        }
        if (error != 0) return Fail(error);
    }
    if (!tempName_.empty()) {
        if (::renameat(folderFd_, tempName_.c_str(), folderFd_, name_.c_str()) != 0)
            return Fail(errno);
        tempName_.clear();
    }
    fd_ = -1;
    const bool closed = ::close(fd) == 0;
    const int closeError = errno;
    // The folder too, so that the new name itself survives a power cut.
    ::fsync(folderFd_);
    return closed ? std::string() : Fail(closeError);
}

}  // namespace exporter
