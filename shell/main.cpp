// The program: its command line, the window system for this process, then the entry function
// with the embedded resources as the instance.
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/winsys.h"
#include "resources/karolux_resources.h"
#include "shell/calibration/session.h"
#include "shell/karolux_app.h"
#include "shell/options.h"

#ifndef KAROLUX_VERSION
#define KAROLUX_VERSION "unknown"
#endif

namespace {

constexpr int kBadCommandLine = 2;

int Refuse(const std::string& error) {
    std::fprintf(stderr, "karolux: %s\n%s\n", error.c_str(), shell::UsageHint().c_str());
    return kBadCommandLine;
}

}  // namespace

int main(int argc, char** argv) {
    // Read before the toolkit takes its own options out of argv, and before a display is opened:
    // --help, --version and a refusal need none.
    const std::vector<std::string_view> args(argv + (argc > 0), argv + argc);
    shell::ParsedCommandLine parsed =
        shell::ParseCommandLine(args, platform::WindowSystem::ToolkitOptionWords);
    if (!parsed.error.empty()) return Refuse(parsed.error);
    if (parsed.line.action == shell::CommandLine::Action::Help) {
        std::fputs(shell::HelpText().c_str(), stdout);
        return 0;
    }
    if (parsed.line.action == shell::CommandLine::Action::Version) {
        std::printf("karolux %s\n", KAROLUX_VERSION);
        return 0;
    }

    // The calibration program's address is checked, and resolved, before a window opens.
    std::optional<calibration::Target> calibrationTarget;
    if (!parsed.line.resolve.empty()) {
        calibration::Target target;
        std::string error;
        if (!calibration::Prepare(parsed.line.resolve, target, error)) return Refuse(error);
        calibrationTarget = std::move(target);
    }

    platform::WindowSystem windows(argc, argv);
    if (!windows.HasDisplay()) {
        // No error box can be shown without a display, and the framework's words for a window
        // that cannot be made do not say why: name what is missing.
        std::fputs(
            "karolux: cannot open a display (DISPLAY and WAYLAND_DISPLAY are not set, or "
            "the server is not running)\n",
            stderr);
        return platform::EM_INVALIDMAINWINDOW;
    }
    shell::StartOptions& start = parsed.line.start;
    if (!parsed.line.monitor.empty()) {
        std::string error;
        const auto monitor = shell::ChooseMonitor(parsed.line.monitor, error);
        if (!monitor) return Refuse(error);
        start.monitor = *monitor;
    }
    return shell::WinMain(resources::KaroluxInstance(), 0, windows.CommandLine().c_str(),
                          platform::SW_SHOWNORMAL, start, std::move(calibrationTarget));
}
