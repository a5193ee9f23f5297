// karolux-render: the test patterns as PNG files, without any window system.
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <string_view>
#include <vector>

#include "render/render.h"
#include "resources/karolux_resources.h"
#include "tools/export_options.h"
#include "tools/export_run.h"

#ifndef KAROLUX_VERSION
#define KAROLUX_VERSION "unknown"
#endif

namespace {

constexpr int kBadInput = 2;
constexpr int kInterrupted = 130;

// Set from a signal handler, so that an interrupted batch removes its temporary files.
std::atomic<bool> stopRequested{false};
volatile std::sig_atomic_t interrupted = 0;

extern "C" void OnSignal(int) {
    interrupted = 1;
    stopRequested = true;
}

int Fail(const std::string& message) {
    std::fprintf(stderr, "karolux-render: %s\n", message.c_str());
    return kBadInput;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string_view> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    const exporter::Parsed parsed = exporter::ParseArguments(args);
    if (!parsed.error.empty()) return Fail(parsed.error);
    const exporter::Options& options = parsed.options;

    switch (options.action) {
        case exporter::Action::Help:
            std::fputs(exporter::HelpText().c_str(), stdout);
            return 0;
        case exporter::Action::Version:
            std::printf("karolux-render %s\n", KAROLUX_VERSION);
            return 0;
        case exporter::Action::List:
            for (const render::PatternInfo& p : render::Patterns())
                std::printf("%u %-14.*s %.*s\n", unsigned(p.id), int(p.slug.size()), p.slug.data(),
                            int(p.menuText.size()), p.menuText.data());
            return 0;
        case exporter::Action::Render:
            break;
    }

    const std::vector<exporter::Job> jobs = exporter::PlanJobs(options);
    if (std::string error = exporter::PrepareOutput(options, jobs); !error.empty())
        return Fail(error);

    // Without SA_RESTART, so that a wait for a FIFO's reader ends too.
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) sigaction(signal, &action, nullptr);
    // A reader that goes away is a failed write, told in one line like any other.
    std::signal(SIGPIPE, SIG_IGN);

    // Registers the resources once, before the workers look them up.
    resources::KaroluxInstance();
    const bool progress = options.allPatterns && isatty(STDERR_FILENO);
    const exporter::RunResult result = exporter::RunJobs(
        jobs, exporter::UsableCores(), exporter::UsableMemory(), progress, stopRequested);
    if (interrupted) {
        std::fputs("karolux-render: interrupted\n", stderr);
        return kInterrupted;
    }
    if (!result.error.empty()) return Fail(result.error);
    if (options.allPatterns)
        std::printf("%d files written in %s\n", result.written,
                    exporter::Escaped(options.output).c_str());
    return 0;
}
