// Rendering patterns into PNG files, several at once.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/surface.h"
#include "tools/export_options.h"

namespace exporter {

struct Job {
    std::uint16_t pattern;
    Size size;
    std::string path;
};

// One file per pattern and size: FILE for one pattern, DIR/ID-NAME.png for all at one size,
// DIR/WxH/ID-NAME.png for all at several.
std::vector<Job> PlanJobs(const Options& options);

// Checks the output and creates the folders the jobs write into; returns an error line or "".
std::string PrepareOutput(const Options& options);

// Paints pattern `id` on `screen` as the desktop, exactly as the program shows it.
void PaintScreen(platform::Surface& screen, std::uint16_t id);

struct RunResult {
    std::string error;  // the first failure; empty when every file was written
    int written = 0;
};

// Renders and writes the jobs on up to `cores` threads, holding no more screens in memory at
// once than `memoryBytes` allows (always at least one). Setting `stop` ends the run early; a
// failure sets it too. With `progress`, a progress bar goes to stderr.
RunResult RunJobs(const std::vector<Job>& jobs, int cores, std::int64_t memoryBytes, bool progress,
                  std::atomic<bool>& stop);

// The cores this process may run on, and the memory a batch may fill.
int UsableCores();
std::int64_t UsableMemory();

}  // namespace exporter
