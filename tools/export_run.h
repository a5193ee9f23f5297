// Rendering patterns into PNG files, several at once.
#pragma once

#include <atomic>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "platform/surface.h"
#include "tools/export_options.h"

namespace exporter {

struct Job {
    std::uint16_t pattern;
    Size size;
    std::string path;
    int depth = 8;  // bits a channel of the screen
};

// One file per pattern and size: FILE for one pattern, DIR/ID-NAME.png for all at one size,
// DIR/WxH/ID-NAME.png for all at several; the jobs of one size one after another.
std::vector<Job> PlanJobs(const Options& options);

// Checks every folder and every target the jobs write before anything is made, then creates the
// missing folders; returns an error line or "". A refusal leaves everything as it was.
std::string PrepareOutput(const Options& options, const std::vector<Job>& jobs);

// Paints pattern `id` on `screen` as the desktop, exactly as the program shows it. Every pixel
// is painted, so a screen can be used again for the next pattern.
void PaintScreen(platform::Surface& screen, std::uint16_t id);

// Memory this process may still take, in bytes.
struct MemoryLimits {
    static constexpr std::int64_t kNone = std::numeric_limits<std::int64_t>::max();
    std::int64_t addressSpace = kNone;  // under its address-space limit
    std::int64_t resident = kNone;      // under its control group's limit and in free memory
};
MemoryLimits UsableMemory();

// How many screens of one size are rendered at once, and on how many threads each is rasterised.
struct WorkPlan {
    int screens = 1;
    int bandThreads = 1;
    friend bool operator==(const WorkPlan&, const WorkPlan&) = default;
};
// A screen for every four jobs, at most one a core, fewer while they would not fit in `limits`,
// down to one; the cores no screen needs go to the rasteriser's bands, as many as still fit.
WorkPlan PlanWork(Size size, int jobs, int cores, const MemoryLimits& limits);

struct RunResult {
    std::string error;  // the first failure; empty when every file was written
    int written = 0;
};

// Renders and writes the jobs on up to `cores` threads as `limits` allow, each thread using one
// screen for all its jobs of a size. Setting `stop` ends the run early; a failure sets it too.
// With `progress`, a progress bar goes to stderr.
RunResult RunJobs(const std::vector<Job>& jobs, int cores, const MemoryLimits& limits,
                  bool progress, std::atomic<bool>& stop);

// The cores this process may run on.
int UsableCores();

}  // namespace exporter
