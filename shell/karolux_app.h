// The application and the program's entry function.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/owl.h"
#include "shell/calibration/session.h"

namespace shell {

class TKaroluxApp : public platform::TApplication {
  public:
    TKaroluxApp(const char* AName, platform::HINSTANCE hInstance, platform::HINSTANCE hPrevInstance,
                const char* lpCmdLine, int nCmdShow);
    ~TKaroluxApp() override;
    void InitMainWindow() override;

    // Set before Run: the main window shows what this calibration program sends instead of the
    // patterns.
    std::optional<calibration::Target> Calibration;
};

// Runs the program; returns its status, 0 after a normal close and negative when the main window
// cannot be made.
std::int16_t WinMain(platform::HINSTANCE hInstance, platform::HINSTANCE hPrevInstance,
                     const char* lpCmdLine, int nCmdShow);
// The same in calibration mode, connected to `target`.
std::int16_t RunCalibration(platform::HINSTANCE hInstance, const char* lpCmdLine, int nCmdShow,
                            calibration::Target target);

}  // namespace shell
