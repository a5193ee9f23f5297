// The program: the window system for this process, then the entry function with the embedded
// resources as the instance.
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "platform/winsys.h"
#include "resources/karolux_resources.h"
#include "shell/calibration/session.h"
#include "shell/karolux_app.h"

namespace {

// --resolve HOST[:PORT] (or --resolve=HOST[:PORT]) asks for the calibration mode. The argument,
// and whether it resolves, is checked before any window opens.
bool CalibrationTarget(int argc, char** argv, std::optional<calibration::Target>& target,
                       std::string& error) {
    constexpr std::string_view kFlag = "--resolve";
    for (int i = 1; i < argc; ++i) {
        const std::string_view a = argv[i];
        std::optional<std::string_view> value;
        if (a == kFlag) {
            if (i + 1 >= argc) {
                error = "--resolve needs HOST[:PORT], the calibration program's address";
                return false;
            }
            value = argv[++i];
        } else if (a.substr(0, kFlag.size() + 1) == "--resolve=") {
            value = a.substr(kFlag.size() + 1);
        }
        if (!value) continue;
        calibration::Target t;
        if (!calibration::Prepare(*value, t, error)) return false;
        target = std::move(t);
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    std::optional<calibration::Target> calibrationTarget;
    std::string error;
    if (!CalibrationTarget(argc, argv, calibrationTarget, error)) {
        std::fprintf(stderr, "karolux: %s\n", error.c_str());
        return 2;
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
    if (calibrationTarget)
        return shell::RunCalibration(resources::KaroluxInstance(), windows.CommandLine().c_str(),
                                     platform::SW_SHOWNORMAL, std::move(*calibrationTarget));
    return shell::WinMain(resources::KaroluxInstance(), 0, windows.CommandLine().c_str(),
                          platform::SW_SHOWNORMAL);
}
