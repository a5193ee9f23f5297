#include "tools/export_run.h"

#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <new>
#include <thread>

#include "platform/desktop.h"
#include "render/render.h"
#include "resources/karolux_resources.h"
#include "tools/export_options.h"
#include "tools/export_png.h"

namespace exporter {

namespace {

namespace fs = std::filesystem;

// A surface pixel plus what the recorded calls and a PNG row cost, rounded up.
constexpr std::int64_t kBytesPerPixel = 5;

std::int64_t JobBytes(const Job& job) {
    return std::int64_t(job.size.width) * job.size.height * kBytesPerPixel;
}

// Screens in flight share a memory allowance; one screen alone is always let through, so that a
// single large screen fails by its own allocation (with a clear message) rather than waiting.
class MemoryBudget {
  public:
    explicit MemoryBudget(std::int64_t bytes) : free_(bytes), total_(bytes) {}
    void Acquire(std::int64_t bytes) {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return bytes <= free_ || free_ == total_; });
        free_ -= bytes;
    }
    void Release(std::int64_t bytes) {
        {
            std::lock_guard lock(mutex_);
            free_ += bytes;
        }
        changed_.notify_all();
    }

  private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::int64_t free_, total_;
};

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
        std::fprintf(stderr, "\r[%s] %d/%d %s\x1b[K", bar.c_str(), done, total_, name.c_str());
        std::fflush(stderr);
    }
    bool shown_;
    int total_;
};

std::string RunJob(const Job& job, int threads, std::atomic<bool>& stop) {
    // The output file comes first, so that an unwritable folder fails before any work is done.
    std::string error;
    OutputFile file(job.path, error);
    if (!error.empty()) return error;
    const std::string sizeName = SizeName(job.size);
    try {
        platform::Surface screen(job.size.width, job.size.height);
        screen.SetThreads(threads);
        PaintScreen(screen, job.pattern);
        error = WritePng(file.stream(), job.size.width, job.size.height, screen.Pixels(), stop);
    } catch (const std::bad_alloc&) {
        return "not enough memory to render a " + sizeName + " screen";
    } catch (const std::exception& e) {
        return "cannot render a " + sizeName + " screen: " + e.what();
    }
    if (!error.empty()) return "cannot write " + Quoted(job.path) + ": " + error;
    return file.Commit();
}

std::string MakeFolder(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) return {};
        return "output " + Quoted(path) + " is not a folder";
    }
    if (::mkdir(path.c_str(), 0777) == 0) return {};
    if (errno == ENOENT) {
        const fs::path parent = fs::path(path).parent_path();
        return "folder " + Quoted(parent.empty() ? "." : parent.string()) + " does not exist";
    }
    return "cannot create folder " + Quoted(path) + ": " + std::strerror(errno);
}

}  // namespace

std::vector<Job> PlanJobs(const Options& options) {
    std::vector<Job> jobs;
    if (!options.allPatterns) {
        jobs.push_back({options.pattern, options.sizes.front(), options.output});
        return jobs;
    }
    const bool several = options.sizes.size() > 1;
    for (const Size& size : options.sizes) {
        fs::path folder = options.output;
        if (several) folder /= SizeName(size);
        for (const render::PatternInfo& p : render::Patterns())
            jobs.push_back({p.id, size, (folder / FileName(p)).string()});
    }
    return jobs;
}

std::string PrepareOutput(const Options& options) {
    if (!options.allPatterns) return CheckOutputFile(options.output);
    if (std::string error = MakeFolder(options.output); !error.empty()) return error;
    if (options.sizes.size() > 1)
        for (const Size& size : options.sizes)
            if (std::string error =
                    MakeFolder((fs::path(options.output) / SizeName(size)).string());
                !error.empty())
                return error;
    return {};
}

void PaintScreen(platform::Surface& screen, std::uint16_t id) {
    platform::DesktopScope desktop(screen);
    platform::SurfaceDC dc(screen);
    render::Paint(dc.get(), id, resources::KaroluxInstance());
    screen.Flush();
}

RunResult RunJobs(const std::vector<Job>& jobs, int cores, std::int64_t memoryBytes, bool progress,
                  std::atomic<bool>& stop) {
    RunResult result;
    const int workers = std::clamp(int(jobs.size()), 1, std::max(cores, 1));
    // Cores no file needs go to the rasteriser's bands.
    const int threadsPerScreen = std::max(1, cores / workers);
    MemoryBudget budget(memoryBytes);
    std::atomic<std::size_t> next{0};
    std::mutex mutex;  // guards result and the progress bar
    ProgressBar bar(progress, int(jobs.size()));

    auto work = [&] {
        for (std::size_t i; !stop.load() && (i = next++) < jobs.size();) {
            const Job& job = jobs[i];
            budget.Acquire(JobBytes(job));
            // Another job may have failed while this one waited for memory.
            const bool run = !stop.load();
            const std::string error = run ? RunJob(job, threadsPerScreen, stop) : std::string();
            budget.Release(JobBytes(job));
            std::lock_guard lock(mutex);
            if (!error.empty()) {
                if (result.error.empty()) result.error = error;
                stop = true;
            } else if (run) {
                bar.Done(++result.written, job.path);
            }
        }
    };
    std::vector<std::jthread> threads;
    for (int i = 1; i < workers; ++i) threads.emplace_back(work);
    work();
    threads.clear();
    return result;
}

int UsableCores() {
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
    return int(std::max(1u, std::thread::hardware_concurrency()));
}

std::int64_t UsableMemory() {
    const long pages = sysconf(_SC_PHYS_PAGES), pageSize = sysconf(_SC_PAGESIZE);
    if (pages <= 0 || pageSize <= 0) return std::int64_t{2} << 30;
    // Half of it, leaving the rest to everything else on the machine.
    return std::int64_t(pages) * pageSize / 2;
}

}  // namespace exporter
