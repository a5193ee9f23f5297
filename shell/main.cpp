// The program: the window system for this process, then the entry function with the embedded
// resources as the instance.
#include <cstdio>

#include "platform/winsys.h"
#include "resources/karolux_resources.h"
#include "shell/karolux_app.h"

int main(int argc, char** argv) {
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
    return shell::WinMain(resources::KaroluxInstance(), 0, windows.CommandLine().c_str(),
                          platform::SW_SHOWNORMAL);
}
