#include "tools/export_run.h"

#include <sched.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <new>
#include <optional>
#include <thread>

#include "platform/desktop.h"
#include "render/render.h"
#include "resources/karolux_resources.h"
#include "tools/export_options.h"
#include "tools/export_png.h"
#include "tools/export_target.h"

namespace exporter {

namespace {

namespace fs = std::filesystem;

// What a thread reserves of the address space besides what it uses: its stack and, once it
// allocates, a heap arena of the C library.
constexpr std::int64_t kThreadAddressSpace = std::int64_t{72} << 20;

// A new screen costs the kernel its pages, about what painting and writing two patterns cost: a
// batch makes each screen serve a few jobs rather than one screen for every core.
constexpr int kJobsPerScreen = 4;

// What one screen in flight fills: its pixels, the rasteriser's bands, the encoder's rows and
// parses, with room to spare.
std::int64_t ScreenBytes(Size size, int bandThreads) {
    return std::int64_t(size.width) * size.height * 4 + std::int64_t(size.width) * 96 +
           (std::int64_t{4} << 20) + std::int64_t(bandThreads) * (std::int64_t{1} << 20);
}

class ProgressBar {
  public:
    ProgressBar(bool shown, int total) : shown_(shown), total_(total) { Show(0, ""); }
    void Done(int done, const std::string& name) { Show(done, name); }
    ~ProgressBar() {
        if (shown_) std::fputs("\n", stderr);
    }

  private:
    void Show(int done, const std::string& name) {
        if (!shown_) return;
        constexpr int kWidth = 30;
        const int filled = total_ ? done * kWidth / total_ : kWidth;
        std::string bar(std::size_t(filled), '#');
        bar.resize(kWidth, '.');
        // \x1b[K clears what a longer name left on the line.
        std::fprintf(stderr, "\r[%s] %d/%d %s\x1b[K", bar.c_str(), done, total_,
                     Escaped(name).c_str());
        std::fflush(stderr);
    }
    bool shown_;
    int total_;
};

// Renders one job on `screen`, made at the job's size when the thread has none yet.
std::string RunJob(const Job& job, int bandThreads, std::optional<platform::Surface>& screen,
                   std::atomic<bool>& stop) {
    // The output comes first, so that an unwritable target fails before any work is done.
    std::string error;
    OutputFile file(job.path, error);
    if (!error.empty()) return error;
    const std::string sizeName = SizeName(job.size);
    try {
        if (!screen) {
            screen.emplace(job.size.width, job.size.height, 0, platform::LayoutForDepth(job.depth));
            screen->SetThreads(bandThreads);
        }
        PaintScreen(*screen, job.pattern);
        const SurfaceRows rows(job.size.width, job.size.height, screen->Pixels(), screen->Layout());
        error = WritePng(file, rows, PngFilter::Up, stop);
    } catch (const std::bad_alloc&) {
        return "not enough memory to render a " + sizeName + " screen";
    } catch (const std::exception& e) {
        return "cannot render a " + sizeName + " screen: " + e.what();
    }
    if (!error.empty()) return "cannot write " + Quoted(job.path) + ": " + error;
    return file.Commit();
}

std::string FolderOf(const std::string& path) {
    const fs::path folder = fs::path(path).parent_path();
    return folder.empty() ? std::string(".") : folder.string();
}

// The folders of a batch: what is missing goes into `missing`, in the order to create them.
std::string CheckFolder(const std::string& folder, std::vector<std::string>& missing) {
    const std::string parent = FolderOf(folder);
    if (std::find(missing.begin(), missing.end(), parent) != missing.end()) {
        missing.push_back(folder);
        return {};
    }
    struct stat st {};
    if (::stat(folder.c_str(), &st) == 0) {
        if (!S_ISDIR(st.st_mode)) return "output " + Quoted(folder) + " is not a folder";
        const int error = ProbeFolder(folder);
        return error ? FolderError(error, folder) : std::string();
    }
    if (errno == ENOTDIR) return FolderError(ENOTDIR, parent);
    if (errno != ENOENT) return "cannot use folder " + Quoted(folder) + ": " + std::strerror(errno);
    if (::stat(parent.c_str(), &st) != 0) return FolderError(errno, parent);
    if (!S_ISDIR(st.st_mode)) return FolderError(ENOTDIR, parent);
    if (const int error = ProbeFolder(parent))
        return "cannot create folder " + Quoted(folder) + ": " + std::strerror(error);
    missing.push_back(folder);
    return {};
}

std::optional<std::int64_t> ReadNumber(const fs::path& file) {
    std::ifstream in(file);
    std::int64_t value = 0;
    if (in >> value) return value;
    return std::nullopt;
}

// Free bytes under the memory limit of this process's control group, version 2 or 1.
std::int64_t ControlGroupFree() {
    std::int64_t free = MemoryLimits::kNone;
    std::ifstream cgroups("/proc/self/cgroup");
    for (std::string line; std::getline(cgroups, line);) {
        const std::size_t a = line.find(':'), b = line.find(':', a + 1);
        if (a == std::string::npos || b == std::string::npos) continue;
        const std::string controllers = line.substr(a + 1, b - a - 1), path = line.substr(b + 1);
        const bool v2 = controllers.empty();
        if (!v2 && controllers != "memory") continue;
        const fs::path root = v2 ? "/sys/fs/cgroup" : "/sys/fs/cgroup/memory";
        const char* limitFile = v2 ? "memory.max" : "memory.limit_in_bytes";
        const char* usageFile = v2 ? "memory.current" : "memory.usage_in_bytes";
        // In a container the group is often mounted as the root itself.
        for (fs::path dir : {root / fs::path(path).relative_path(), root}) {
            const auto limit = ReadNumber(dir / limitFile), usage = ReadNumber(dir / usageFile);
            if (!limit || !usage) continue;
            if (*limit < (std::int64_t{1} << 60))
                free = std::min(free, std::max<std::int64_t>(0, *limit - *usage));
            break;
        }
    }
    return free;
}

std::int64_t FreePhysicalMemory() {
    std::ifstream meminfo("/proc/meminfo");
    for (std::string key; meminfo >> key;) {
        std::int64_t kib = 0;
        if (key == "MemAvailable:" && meminfo >> kib) return kib * 1024;
        meminfo.ignore(1 << 10, '\n');
    }
    const long pages = sysconf(_SC_PHYS_PAGES), pageSize = sysconf(_SC_PAGESIZE);
    if (pages <= 0 || pageSize <= 0) return MemoryLimits::kNone;
    return std::int64_t(pages) * pageSize / 2;
}

}  // namespace

std::vector<Job> PlanJobs(const Options& options) {
    std::vector<Job> jobs;
    if (!options.allPatterns) {
        jobs.push_back({options.pattern, options.sizes.front(), options.output, options.depth});
        return jobs;
    }
    const bool several = options.sizes.size() > 1;
    for (const Size& size : options.sizes) {
        fs::path folder = options.output;
        if (several) folder /= SizeName(size);
        for (const render::PatternInfo& p : render::Patterns())
            jobs.push_back({p.id, size, (folder / FileName(p)).string(), options.depth});
    }
    return jobs;
}

std::string PrepareOutput(const Options& options, const std::vector<Job>& jobs) {
    TargetKind kind;
    if (!options.allPatterns) return CheckTarget(options.output, kind);
    std::vector<std::string> missing;
    if (std::string error = CheckFolder(options.output, missing); !error.empty()) return error;
    if (options.sizes.size() > 1)
        for (const Size& size : options.sizes)
            if (std::string error =
                    CheckFolder((fs::path(options.output) / SizeName(size)).string(), missing);
                !error.empty())
                return error;
    for (const Job& job : jobs)
        if (std::find(missing.begin(), missing.end(), FolderOf(job.path)) == missing.end())
            if (std::string error = CheckTarget(job.path, kind); !error.empty()) return error;

    // Only now are folders made; one that another process makes at the same moment is as good.
    std::vector<std::string> made;
    for (const std::string& folder : missing) {
        if (::mkdir(folder.c_str(), 0777) == 0) {
            made.push_back(folder);
            continue;
        }
        const int error = errno;
        struct stat st {};
        if (error == EEXIST && ::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) continue;
        for (auto it = made.rbegin(); it != made.rend(); ++it) ::rmdir(it->c_str());
        return "cannot create folder " + Quoted(folder) + ": " + std::strerror(error);
    }
    return {};
}

void PaintScreen(platform::Surface& screen, std::uint16_t id) {
    platform::DesktopScope desktop(screen);
    platform::SurfaceDC dc(screen);
    render::Paint(dc.get(), id, resources::KaroluxInstance());
    screen.Flush();
}

MemoryLimits UsableMemory() {
    MemoryLimits limits;
    rlimit as{};
    if (::getrlimit(RLIMIT_AS, &as) == 0 && as.rlim_cur != RLIM_INFINITY) {
        // What is mapped already counts against the limit.
        std::int64_t pages = 0;
        std::ifstream("/proc/self/statm") >> pages;
        const std::int64_t used = pages * std::int64_t(sysconf(_SC_PAGESIZE));
        limits.addressSpace = std::max<std::int64_t>(0, std::int64_t(as.rlim_cur) - used);
    }
    limits.resident = std::min(ControlGroupFree(), FreePhysicalMemory());
    return limits;
}

WorkPlan PlanWork(Size size, int jobs, int cores, const MemoryLimits& limits) {
    cores = std::max(cores, 1);
    for (int screens = std::clamp((jobs + kJobsPerScreen - 1) / kJobsPerScreen, 1, cores);
         screens >= 1; --screens) {
        auto addressSpace = [&](int threads) {
            return screens * (ScreenBytes(size, threads) + (threads + 1) * kThreadAddressSpace);
        };
        int threads = std::max(1, cores / screens);
        while (threads > 1 && addressSpace(threads) > limits.addressSpace) --threads;
        if (addressSpace(threads) <= limits.addressSpace &&
            screens * ScreenBytes(size, threads) <= limits.resident)
            return {screens, threads};
    }
    // Not even one screen fits by these figures: try it; its allocation says whether it can be.
    return {1, 1};
}

RunResult RunJobs(const std::vector<Job>& jobs, int cores, const MemoryLimits& limits,
                  bool progress, std::atomic<bool>& stop) {
    RunResult result;
    std::mutex mutex;  // guards result and the progress bar
    ProgressBar bar(progress, int(jobs.size()));
    // The jobs of one size at a time, each with its own plan.
    for (std::size_t begin = 0; begin < jobs.size() && !stop.load();) {
        std::size_t end = begin;
        while (end < jobs.size() && jobs[end].size == jobs[begin].size) ++end;
        const WorkPlan plan = PlanWork(jobs[begin].size, int(end - begin), cores, limits);
        std::atomic<std::size_t> next{begin};
        auto work = [&] {
            std::optional<platform::Surface> screen;
            for (std::size_t i; !stop.load() && (i = next++) < end;) {
                const std::string error = RunJob(jobs[i], plan.bandThreads, screen, stop);
                std::lock_guard lock(mutex);
                if (!error.empty()) {
                    if (result.error.empty()) result.error = error;
                    stop = true;
                } else {
                    bar.Done(++result.written, jobs[i].path);
                }
            }
        };
        {
            std::vector<std::jthread> threads;
            for (int i = 1; i < plan.screens; ++i) threads.emplace_back(work);
            work();
        }
        begin = end;
    }
    return result;
}

int UsableCores() {
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
    return int(std::max(1u, std::thread::hardware_concurrency()));
}

}  // namespace exporter
