// The program: the window system for this process, then the entry function with the embedded
// resources as the instance.
#include "platform/winsys.h"
#include "resources/karolux_resources.h"
#include "shell/karolux_app.h"

int main(int argc, char** argv) {
    platform::WindowSystem windows(argc, argv);
    return shell::WinMain(resources::KaroluxInstance(), 0, windows.CommandLine().c_str(),
                          platform::SW_SHOWNORMAL);
}
