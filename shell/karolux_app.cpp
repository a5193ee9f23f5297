/*
 * Chooses the main window and runs the application. WinMain moves the calibration target into the
 * application before Run, because InitMainWindow decides by it: with a target it makes the
 * calibration window, otherwise the pattern window.
 */
#include "shell/karolux_app.h"

#include "shell/calibration_window.h"
#include "shell/karolux_window.h"

namespace shell {

TKaroluxApp::TKaroluxApp(const char* AName, platform::HINSTANCE hInstance,
                         platform::HINSTANCE hPrevInstance, const char* lpCmdLine, int nCmdShow,
                         StartOptions start)
    : TApplication(AName, hInstance, hPrevInstance, lpCmdLine, nCmdShow), start_(start) {}

TKaroluxApp::~TKaroluxApp() = default;

// In calibration mode only the monitor is taken from start_; its pattern, slideshow and hint
// settings go to the pattern window alone.
void TKaroluxApp::InitMainWindow() {
    if (Calibration)
        MainWindow = new TCalibrationWindow(nullptr, "Karolux for Windows 2.0", *Calibration, {},
                                            start_.monitor);
    else
        MainWindow = new TKaroluxWindow(nullptr, "Karolux for Windows 2.0", start_);
}

std::int16_t WinMain(platform::HINSTANCE hInstance, platform::HINSTANCE hPrevInstance,
                     const char* lpCmdLine, int nCmdShow, const StartOptions& start,
                     std::optional<calibration::Target> calibration) {
    TKaroluxApp KaroluxApp("Karolux", hInstance, hPrevInstance, lpCmdLine, nCmdShow, start);
    KaroluxApp.Calibration = std::move(calibration);
    KaroluxApp.Run();
    return KaroluxApp.Status;
}

}  // namespace shell
