// The shell's tests run in-process on the window system in memory: one session for the whole test
// program, and the application as Run leaves it before the loop.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "platform/null/null_winsys.h"
#include "platform/owl.h"
#include "platform/winsys.h"
#include "resources/karolux_resources.h"
#include "shell/karolux_app.h"
#include "shell/karolux_window.h"
#include "support/screen.h"

namespace kxtest {

// The program started with nothing on the command line but without the start hint: most tests
// look at the pattern alone.
inline shell::StartOptions WithoutHint() {
    shell::StartOptions start;
    start.startHint = false;
    return start;
}

// An application with its main window made, shown and painted, as Run leaves it before the loop.
// Each starts on one monitor of 800 x 600.
struct RunningApp {
    explicit RunningApp(shell::StartOptions start = WithoutHint());
    ~RunningApp();
    shell::TKaroluxWindow& Window() const;
    platform::HWND Hwnd() const { return Window().HWindow; }
    std::unique_ptr<shell::TKaroluxApp> app;
};

// The pixels of the window's client area that differ from pattern `id` as the renderer paints it
// on a screen of the same size; -1 when the sizes differ.
int DiffersFromPattern(platform::HWND hwnd, platform::WORD id);

// Sends a command as the menu does.
void Command(platform::HWND hwnd, platform::WORD id);

}  // namespace kxtest
