#include "shell/karolux_app.h"

#include "shell/calibration_window.h"
#include "shell/karolux_window.h"

namespace shell {

TKaroluxApp::TKaroluxApp(const char* AName, platform::HINSTANCE hInstance,
                         platform::HINSTANCE hPrevInstance, const char* lpCmdLine, int nCmdShow)
    : TApplication(AName, hInstance, hPrevInstance, lpCmdLine, nCmdShow) {}

TKaroluxApp::~TKaroluxApp() = default;

void TKaroluxApp::InitMainWindow() {
    if (Calibration)
        MainWindow = new TCalibrationWindow(nullptr, "Karolux for Windows 2.0", *Calibration);
    else
        MainWindow = new TKaroluxWindow(nullptr, "Karolux for Windows 2.0");
}

std::int16_t WinMain(platform::HINSTANCE hInstance, platform::HINSTANCE hPrevInstance,
                     const char* lpCmdLine, int nCmdShow) {
    TKaroluxApp KaroluxApp("Karolux", hInstance, hPrevInstance, lpCmdLine, nCmdShow);
    KaroluxApp.Run();
    return KaroluxApp.Status;
}

std::int16_t RunCalibration(platform::HINSTANCE hInstance, const char* lpCmdLine, int nCmdShow,
                            calibration::Target target) {
    TKaroluxApp KaroluxApp("Karolux", hInstance, 0, lpCmdLine, nCmdShow);
    KaroluxApp.Calibration = std::move(target);
    KaroluxApp.Run();
    return KaroluxApp.Status;
}

}  // namespace shell
