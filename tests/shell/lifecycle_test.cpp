// Start to end: the status of a normal close and of a window that cannot be made, and what is
// left alive after many dialogs and pattern choices.
#include <gtest/gtest.h>

#include <algorithm>

#include "shell/commands.h"
#include "shell_session.h"

namespace {

using namespace platform;

TEST(Lifecycle, ARightClickOrQuitEndsTheProgramWithStatusZeroAndReleasesEverything) {
    // Taken before any window exists, so each round must come back to exactly this count.
    const int objectsBefore = LiveObjectCount();
    const int misusesBefore = GetWindowSystemCounts().misuses;
    for (bool rightClick : {true, false}) {
        SCOPED_TRACE(rightClick ? "right click" : "Quit");
        null::Reset();
        shell::TKaroluxApp app("Karolux", resources::KaroluxInstance(), 0, "", SW_SHOWNORMAL);
        CallRecorder recorder;
        // The answer runs inside Run's loop once the queue is empty, when the main window already
        // exists. The right click is handled at once within the answer, while Quit takes the way
        // through the message queue.
        null::OnIdle([&app, rightClick] {
            const HWND hwnd = app.MainWindow->HWindow;
            if (rightClick)
                SendMessage(hwnd, WM_RBUTTONDOWN, MK_RBUTTON, LPARAM(MAKELONG(10, 10)));
            else
                PostMessage(hwnd, WM_COMMAND, shell::CM_QUIT, 0);
        });
        app.Run();
        EXPECT_EQ(app.Status, 0);
        // The application object is still in scope, so the window, its menus and its drawing
        // objects must be gone by the time Run returns, not merely after the destructor.
        EXPECT_EQ(app.MainWindow, nullptr);
        EXPECT_EQ(GetWindowSystemCounts().liveMenus, 0);
        EXPECT_EQ(GetWindowSystemCounts().liveWindows, 0);
        EXPECT_EQ(LiveObjectCount(), objectsBefore);
        // The window is destroyed, and the quit message posted, before the object releases its
        // menus.
        const auto& calls = recorder.Calls();
        // Gives the position of the first call with that name, or the number of calls when there
        // is none.
        auto first = [&](const char* op) {
            return std::find_if(calls.begin(), calls.end(),
                                [op](const Call& c) { return c.op == op; }) -
                   calls.begin();
        };
        EXPECT_LT(first("PostQuitMessage"), first("DestroyMenu"));
        // A missing DestroyMenu would satisfy the comparison above: among 40 calls it would get
        // position 40, after everything. This line rules that out.
        EXPECT_LT(first("DestroyMenu"), std::ptrdiff_t(calls.size()));
    }
    EXPECT_EQ(GetWindowSystemCounts().misuses, misusesBefore);
}

// Without a display the main window cannot be made: the error box captioned with the
// application's name, a negative status and no loop.
TEST(Lifecycle, WithoutADisplayTheProgramReportsAndReturnsNegative) {
    null::Reset();
    // An empty monitor list stands for the missing display.
    null::SetMonitors({});
    // Boxes are counted against this number, so ones reported earlier do not matter.
    const std::size_t boxesBefore = null::MessageBoxes().size();
    {
        // The inner scope destroys the application before the menus and windows are counted.
        shell::TKaroluxApp app("Karolux", resources::KaroluxInstance(), 0, "", SW_SHOWNORMAL);
        app.Run();
        EXPECT_EQ(app.Status, EM_INVALIDMAINWINDOW);
        EXPECT_EQ(app.MainWindow, nullptr);
    }
    ASSERT_EQ(null::MessageBoxes().size(), boxesBefore + 1);
    EXPECT_EQ(null::MessageBoxes().back().caption, "Karolux");
    EXPECT_EQ(GetWindowSystemCounts().liveMenus, 0) << "the window object was deleted";
    EXPECT_EQ(GetWindowSystemCounts().liveWindows, 0);
    null::Reset();
}

TEST(Lifecycle, FiftyAboutOpeningsAndAHundredPatternsLeaveOnlyTheWindowsOwn) {
    kxtest::RunningApp running;
    auto& w = running.Window();
    // Clears the drawing diagnostics so their misuses can be compared with zero at the end; the
    // window system's misuses are compared with a starting count instead.
    ResetDiagnostics();
    const int misusesBefore = GetWindowSystemCounts().misuses;
    // Taken with the window already up, so what the window itself keeps is part of the baseline
    // and only growth shows as a leak.
    const int objects = LiveObjectCount();
    EXPECT_EQ(objects, 1) << "the window's picture";
    EXPECT_EQ(GetWindowSystemCounts().liveMenus, 4);

    for (int i = 0; i < 50; ++i) {
        // The answer has to be registered before the command, because the dialog runs to its end
        // inside it. Each opening gets its own answer.
        null::OnDialog([i](HWND dialog) {
            null::Expose(dialog);  // painted again, as after being uncovered
            // Even rounds press OK and odd ones close the window, 25 of each, so both ways out are
            // checked for leaks.
            if (i % 2)
                SendMessage(dialog, WM_CLOSE, 0, 0);
            else
                EXPECT_TRUE(null::ClickButton(dialog, "OK"));
        });
        kxtest::Command(w.HWindow, shell::CM_ABOUT);
        null::Pump();
    }
    constexpr WORD kPatterns[] = {101, 102, 103, 104, 105, 107, 109, 110, 111,
                                  112, 113, 114, 115, 116, 117, 118, 119, 120,
                                  201, 202, 203, 204, 205, 206, 207, 208, 209};
    for (int i = 0; i < 100; ++i) {
        // The list has 27 entries, so 100 rounds go through it three times and then take the first
        // 19 again. Neighbouring rounds always choose different patterns.
        kxtest::Command(w.HWindow, kPatterns[i % std::size(kPatterns)]);
        // Pumping after each choice paints every pattern; otherwise the pending invalidations
        // would merge into a single paint.
        null::Pump();
    }
    EXPECT_EQ(LiveObjectCount(), objects);
    // No drawing context may stay open once painting is over.
    EXPECT_EQ(LiveContextCount(), 0);
    EXPECT_EQ(GetDiagnostics().misuses, 0);
    // Turns each logged misuse into a failure of its own, so a wrong count above comes with its
    // details.
    for (const std::string& line : GetDiagnostics().misuseLog) ADD_FAILURE() << line;
    EXPECT_EQ(GetWindowSystemCounts().liveMenus, 4);
    EXPECT_EQ(GetWindowSystemCounts().liveWindows, 1);
    EXPECT_EQ(GetWindowSystemCounts().misuses, misusesBefore);
}

}  // namespace
