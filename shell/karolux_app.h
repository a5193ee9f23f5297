// The application and the program's entry function.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/owl.h"
#include "shell/calibration/session.h"
#include "shell/options.h"

namespace shell {

class TKaroluxApp : public platform::TApplication {
  public:
    TKaroluxApp(const char* AName, platform::HINSTANCE hInstance, platform::HINSTANCE hPrevInstance,
                const char* lpCmdLine, int nCmdShow, StartOptions start = {});
    ~TKaroluxApp() override;
    void InitMainWindow() override;

    // Set before Run: the main window shows what this calibration program sends instead of the
    // patterns.
    std::optional<calibration::Target> Calibration;

  private:
    StartOptions start_;
};

// Runs the program; returns its status, 0 after a normal close and negative when the main window
// cannot be made. With `calibration`, the window shows what that calibration program sends.
std::int16_t WinMain(platform::HINSTANCE hInstance, platform::HINSTANCE hPrevInstance,
                     const char* lpCmdLine, int nCmdShow, const StartOptions& start = {},
                     std::optional<calibration::Target> calibration = std::nullopt);

}  // namespace shell
