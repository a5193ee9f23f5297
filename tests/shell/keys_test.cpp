// The keyboard, the monitor of choice, the overlay and the hidden pointer: every key goes through
// the menu's commands, the overlay never touches the pattern's pixels, the pointer hides when it
// rests.
#include <gtest/gtest.h>

#include "platform/desktop.h"
#include "shell/commands.h"
#include "shell/keys.h"
#include "shell_session.h"

namespace {

using namespace platform;
using kxtest::RunningApp;

// Written out from the menus as the user sees them, top to bottom.
TEST(PatternOrder, FollowsTheMenuWithEachSubmenuWhereItHangs) {
    constexpr WORD expected[] = {107, 101, 102, 103, 110, 111, 112, 113, 104,
                                 114, 115, 116, 105, 109, 117, 118, 120, 119,
                                 201, 202, 203, 204, 205, 206, 207, 208, 209};
    ASSERT_EQ(shell::kPatternOrder.size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i)
        EXPECT_EQ(shell::kPatternOrder[i].id, expected[i]) << "place " << i;
    EXPECT_EQ(shell::PatternName(111), "Gray  0.25");
    EXPECT_EQ(shell::PatternName(209), "Zone plate");
    EXPECT_EQ(shell::StepPattern(119, 1), 201) << "into More patterns";
    EXPECT_EQ(shell::StepPattern(201, -1), 119) << "back to White bands";
    EXPECT_EQ(shell::StepPattern(209, 1), 107) << "wraps at the end";
    EXPECT_EQ(shell::StepPattern(107, -1), 209) << "wraps at the start";
    EXPECT_EQ(shell::StepPattern(116, 1), 105) << "leaves the submenu";
}

// Each stepping key sends the pattern's command, which sets TestId and invalidates with erasing
// exactly as a menu choice does.
TEST(Keys, StepThroughThePatternsByTheMenusCommands) {
    struct Case {
        WORD key;
        WORD from, to;
    };
    const Case cases[] = {
        {VK_RIGHT, 107, 101}, {VK_DOWN, 101, 102}, {VK_SPACE, 103, 110}, {VK_NEXT, 116, 105},
        {VK_RIGHT, 119, 201}, {VK_LEFT, 101, 107}, {VK_UP, 107, 209},    {VK_BACK, 110, 103},
        {VK_PRIOR, 105, 116}, {VK_HOME, 114, 107}, {VK_HOME, 107, 107},
    };
    RunningApp running;
    auto& w = running.Window();
    for (const Case& c : cases) {
        SCOPED_TRACE("key " + std::to_string(c.key) + " from " + std::to_string(c.from));
        kxtest::Command(w.HWindow, c.from);
        CallRecorder recorder;
        null::PressKey(w.HWindow, c.key);
        EXPECT_EQ(w.TestId(), c.to);
        bool command = false;
        for (const Call& call : recorder.CallsNamed("SendMessage"))
            command |= call.args == std::vector<std::int32_t>{w.HWindow, WM_COMMAND, c.to, 0};
        EXPECT_TRUE(command) << "no WM_COMMAND " << c.to;
        const auto inval = recorder.CallsNamed("InvalidateRect");
        ASSERT_EQ(inval.size(), 1u);
        EXPECT_EQ(inval[0].args, (std::vector<std::int32_t>{w.HWindow, 0, TRUE}));
    }
    // A key without a binding, F10 without Shift and a modifier alone change nothing.
    kxtest::Command(w.HWindow, 114);
    CallRecorder recorder;
    null::PressKey(w.HWindow, 'X');
    null::PressKey(w.HWindow, VK_F10);
    null::PressKey(w.HWindow, VK_SHIFT, {VK_SHIFT});
    EXPECT_EQ(w.TestId(), 114);
    EXPECT_TRUE(recorder.CallsNamed("InvalidateRect").empty());
    EXPECT_TRUE(recorder.CallsNamed("TrackPopupMenu").empty());
}

TEST(Keys, EscapeAndQCloseTheProgramWithStatusZero) {
    for (WORD key : {VK_ESCAPE, WORD('Q')}) {
        null::Reset();
        shell::TKaroluxApp app("Karolux", resources::KaroluxInstance(), 0, "", SW_SHOWNORMAL);
        CallRecorder recorder;
        null::OnIdle([&app, key] { null::PressKey(app.MainWindow->HWindow, key); });
        app.Run();
        EXPECT_EQ(app.Status, 0) << key;
        EXPECT_EQ(app.MainWindow, nullptr) << key;
        EXPECT_EQ(GetWindowSystemCounts().liveWindows, 0);
        bool quit = false;
        for (const Call& call : recorder.CallsNamed("SendMessage"))
            quit |= call.args.size() == 4 && call.args[1] == WM_COMMAND && call.args[2] == 100;
        EXPECT_TRUE(quit) << "through the Quit command";
    }
}

// Enter, the Menu key and Shift+F10 open the menu with its top left at the screen's centre; A
// opens the About dialog and leaves the pattern alone.
TEST(Keys, OpenTheMenuAtTheCentreOrTheAboutDialog) {
    RunningApp running;
    auto& w = running.Window();
    struct Case {
        WORD key;
        std::initializer_list<WORD> held;
    };
    for (const Case& c : {Case{VK_RETURN, {}}, Case{VK_APPS, {}}, Case{VK_F10, {VK_SHIFT}}}) {
        CallRecorder recorder;
        null::PressKey(w.HWindow, c.key, c.held);
        const auto track = recorder.CallsNamed("TrackPopupMenu");
        ASSERT_EQ(track.size(), 1u) << c.key;
        EXPECT_EQ(track[0].args, (std::vector<std::int32_t>{w.AMenu(), 0, 400, 300, 0, w.HWindow}));
    }
    kxtest::Command(w.HWindow, 117);
    null::OnDialog([](HWND dialog) { SendMessage(dialog, WM_CLOSE, 0, 0); });
    CallRecorder recorder;
    null::PressKey(w.HWindow, 'A');
    EXPECT_EQ(recorder.CallsNamed("DialogBox").size(), 1u);
    EXPECT_EQ(w.TestId(), 117);
}

// One monitor: Tab and the middle button leave the window where it is.
TEST(Monitors, TabAndTheMiddleButtonNeedASecondMonitor) {
    RunningApp running;
    CallRecorder recorder;
    null::PressKey(running.Hwnd(), VK_TAB);
    SendMessage(running.Hwnd(), WM_MBUTTONDOWN, MK_MBUTTON, LPARAM(MAKELONG(5, 5)));
    EXPECT_TRUE(recorder.CallsNamed("MoveToMonitor").empty());
    EXPECT_TRUE(recorder.CallsNamed("InvalidateRect").empty());
}

// Two monitors: Tab and the middle button take turns between them; the window covers each whole,
// the desktop becomes that monitor, and the pattern is painted anew for its size.
TEST(Monitors, TabAndTheMiddleButtonMoveTheWindowToTheNextMonitorInTurn) {
    RunningApp running;
    const HWND hwnd = running.Hwnd();
    null::SetMonitors({null::Monitor{"LEFT", 0, 0, 800, 600},
                       null::Monitor{"RIGHT", 800, 0, 1025, 769, 1.5, 75.0}});
    kxtest::Command(hwnd, shell::CM_GRID);
    null::Pump();
    struct Step {
        bool tab;
        const char* name;
        std::int16_t w, h, x;
    };
    for (const Step& s : {Step{true, "RIGHT", 1025, 769, 800}, Step{false, "LEFT", 800, 600, 0},
                          Step{false, "RIGHT", 1025, 769, 800}}) {
        SCOPED_TRACE(s.name);
        if (s.tab)
            null::PressKey(hwnd, VK_TAB);
        else
            SendMessage(hwnd, WM_MBUTTONDOWN, MK_MBUTTON, LPARAM(MAKELONG(5, 5)));
        MONITORINFO info;
        ASSERT_TRUE(GetMonitorInfo(MonitorFromWindow(hwnd), &info));
        EXPECT_EQ(info.name, s.name);
        RECT desktop, client;
        GetWindowRect(GetDesktopWindow(), &desktop);
        GetClientRect(hwnd, &client);
        EXPECT_EQ(desktop.right, s.w);
        EXPECT_EQ(desktop.bottom, s.h);
        EXPECT_EQ(client.right, s.w);
        EXPECT_EQ(client.bottom, s.h);
        POINT origin{};
        ClientToScreen(hwnd, &origin);
        EXPECT_EQ(origin.x, s.x);
        null::Pump();
        EXPECT_EQ(kxtest::DiffersFromPattern(hwnd, shell::CM_GRID), 0);
    }
}

// The overlay names the monitor, its size, its pixel ratio and rate and the pattern; the pattern's
// pixels are never touched; it goes with the next key, on I again or after three seconds.
TEST(Overlay, ShowsTheMonitorAndPatternAndLeavesThePixelsAlone) {
    RunningApp running;
    auto& w = running.Window();
    kxtest::Command(w.HWindow, shell::CM_RED);
    null::Pump();

    CallRecorder recorder;
    null::PressKey(w.HWindow, 'I');
    null::Pump();
    const std::string text = GetOverlayText(w.HWindow);
    EXPECT_EQ(text,
              "Monitor 1: NULL-1\n800 x 600 device pixels, 1:1\npixel ratio 1\n60.00 Hz\n8 bits a "
              "channel\nRED");
    EXPECT_EQ(kxtest::DiffersFromPattern(w.HWindow, shell::CM_RED), 0);
    EXPECT_EQ(recorder.CallsNamed("SetTimer").back().args,
              (std::vector<std::int32_t>{w.HWindow, 1, 3000}));

    // The next key takes it away and does its own work; I takes it away only.
    null::PressKey(w.HWindow, VK_RIGHT);
    EXPECT_EQ(GetOverlayText(w.HWindow), "");
    EXPECT_EQ(w.TestId(), shell::CM_GREEN);
    null::PressKey(w.HWindow, 'I');
    EXPECT_NE(GetOverlayText(w.HWindow), "");
    null::PressKey(w.HWindow, VK_SHIFT, {VK_SHIFT});
    EXPECT_NE(GetOverlayText(w.HWindow), "") << "a modifier alone leaves it up";
    null::PressKey(w.HWindow, 'I');
    EXPECT_EQ(GetOverlayText(w.HWindow), "");
    EXPECT_FALSE(null::TimerPeriod(w.HWindow, shell::TKaroluxWindow::kOverlayTimer));

    // Left alone, it goes after three seconds.
    null::PressKey(w.HWindow, 'I');
    null::AdvanceTime(2999);
    EXPECT_NE(GetOverlayText(w.HWindow), "");
    null::AdvanceTime(1);
    EXPECT_EQ(GetOverlayText(w.HWindow), "");
    null::Pump();
    EXPECT_EQ(kxtest::DiffersFromPattern(w.HWindow, shell::CM_GREEN), 0);
}

// Where the system resamples the picture, the overlay says so beside the true size and ratio.
TEST(Overlay, SaysWhenThePictureIsNotOneToOne) {
    RunningApp running;
    null::SetMonitors({null::Monitor{"SCALED-1", 0, 0, 1920, 1080, 1.5, 60.0, false}});
    null::Pump();
    null::PressKey(running.Hwnd(), 'I');
    EXPECT_EQ(GetOverlayText(running.Hwnd()),
              "Monitor 1: SCALED-1\n1920 x 1080 device pixels, not 1:1 (scaled)\npixel ratio "
              "1.5\n60.00 Hz\n8 bits a channel\n"
              "Karolux");
}

// On a screen of 10 bits a channel the window paints 10-bit codes, and the overlay says so.
TEST(Overlay, SaysTheScreensDepth) {
    RunningApp running;
    auto& w = running.Window();
    null::Monitor deep{"DEEP-1", 0, 0, 640, 480};
    deep.channelBits = 10;
    null::SetMonitors({deep});
    null::Pump();
    ASSERT_EQ(null::WindowSurface(w.HWindow)->ChannelBits(), 10);
    EXPECT_EQ(kxtest::DiffersFromPattern(w.HWindow, shell::CM_KAROLUX), 0);
    EXPECT_EQ(null::Capture(w.HWindow)[641], RGB10(257, 257, 257)) << "the field's 0x404040";
    null::PressKey(w.HWindow, 'I');
    EXPECT_NE(GetOverlayText(w.HWindow).find("\n60.00 Hz\n10 bits a channel\nKarolux"),
              std::string::npos)
        << GetOverlayText(w.HWindow);
}

TEST(Cursor, HidesWhenThePointerRestsAndReturnsWhenItMoves) {
    RunningApp running;
    const HWND hwnd = running.Hwnd();
    const int shown = null::CursorCount();
    auto move = [hwnd](int x, int y) {
        SendMessage(hwnd, WM_MOUSEMOVE, 0, LPARAM(MAKELONG(WORD(x), WORD(y))));
    };
    move(100, 100);
    null::AdvanceTime(1999);
    EXPECT_EQ(null::CursorCount(), shown);
    null::AdvanceTime(1);
    EXPECT_EQ(null::CursorCount(), shown - 1);
    null::AdvanceTime(10000);
    EXPECT_EQ(null::CursorCount(), shown - 1) << "hidden once";
    // A move message at the same place is no movement.
    move(100, 100);
    EXPECT_EQ(null::CursorCount(), shown - 1);
    move(101, 100);
    EXPECT_EQ(null::CursorCount(), shown);
    // Closing with the pointer hidden gives it back.
    null::AdvanceTime(2000);
    EXPECT_EQ(null::CursorCount(), shown - 1);
    running.app.reset();
    EXPECT_EQ(null::CursorCount(), shown);
}

}  // namespace
