// The application and the program's entry function.
#pragma once

#include <cstdint>

#include "platform/owl.h"
#include "shell/options.h"

namespace shell {

class TKaroluxApp : public platform::TApplication {
  public:
    TKaroluxApp(const char* AName, platform::HINSTANCE hInstance, platform::HINSTANCE hPrevInstance,
                const char* lpCmdLine, int nCmdShow, StartOptions start = {});
    ~TKaroluxApp() override;
    void InitMainWindow() override;

  private:
    StartOptions start_;
};

// Runs the program; returns its status, 0 after a normal close and negative when the main window
// cannot be made.
std::int16_t WinMain(platform::HINSTANCE hInstance, platform::HINSTANCE hPrevInstance,
                     const char* lpCmdLine, int nCmdShow, const StartOptions& start = {});

}  // namespace shell
