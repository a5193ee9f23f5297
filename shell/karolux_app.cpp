#include "shell/karolux_app.h"

#include "shell/karolux_window.h"

namespace shell {

TKaroluxApp::TKaroluxApp(const char* AName, platform::HINSTANCE hInstance,
                         platform::HINSTANCE hPrevInstance, const char* lpCmdLine, int nCmdShow)
    : TApplication(AName, hInstance, hPrevInstance, lpCmdLine, nCmdShow) {}

TKaroluxApp::~TKaroluxApp() = default;

void TKaroluxApp::InitMainWindow() {
    MainWindow = new TKaroluxWindow(nullptr, "Karolux for Windows 2.0");
}

std::int16_t WinMain(platform::HINSTANCE hInstance, platform::HINSTANCE hPrevInstance,
                     const char* lpCmdLine, int nCmdShow) {
    TKaroluxApp KaroluxApp("Karolux", hInstance, hPrevInstance, lpCmdLine, nCmdShow);
    KaroluxApp.Run();
    return KaroluxApp.Status;
}

}  // namespace shell
