// The program in calibration mode on the window system in memory, fed by our test server: the
// status on black, then exactly the patch asked for; no menu, no pointer, no patterns by key.
#include <gtest/gtest.h>

#include <thread>

#include "calibration/test_server.h"
#include "platform/null/null_winsys.h"
#include "shell/calibration_window.h"
#include "shell/karolux_app.h"
#include "shell_session.h"
#include "support/image_compare.h"

namespace {

using namespace platform;
using namespace std::chrono_literals;

struct CalibrationApp {
    explicit CalibrationApp(std::uint16_t port) {
        null::Reset();
        app = std::make_unique<shell::TKaroluxApp>("Karolux", resources::KaroluxInstance(), 0, "",
                                                   SW_SHOWNORMAL);
        calibration::Target t;
        std::string error;
        EXPECT_TRUE(calibration::Prepare("127.0.0.1:" + std::to_string(port), t, error)) << error;
        app->Calibration = std::move(t);
        app->InitInstance();
        null::Pump();
    }
    ~CalibrationApp() {
        app.reset();
        null::Pump();
        EXPECT_EQ(null::Reset(), 0);
    }
    shell::TCalibrationWindow& Window() const {
        return *static_cast<shell::TCalibrationWindow*>(app->MainWindow);
    }
    // Delivers what the client's thread posts until `done` holds. The clock stands still: no
    // timer could help.
    template <typename Pred>
    bool RunUntil(Pred done) {
        const auto end = std::chrono::steady_clock::now() + 5s;
        for (;;) {
            null::Pump();
            if (done(Window())) return true;
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                end - std::chrono::steady_clock::now());
            if (left <= 0ms || !null::AwaitPost(left)) return false;
        }
    }
    std::unique_ptr<shell::TKaroluxApp> app;
};

// Black, with some grey text: the status screen.
bool IsStatusScreen(HWND hwnd) {
    int grey = 0;
    for (COLORREF c : null::Capture(hwnd)) {
        if (c == RGB(128, 128, 128))
            ++grey;
        else if (c != RGB(0, 0, 0))
            return false;
    }
    return grey > 50;
}

// The patch over the rectangle, the background elsewhere, on the 800 x 600 screen.
::testing::AssertionResult ShowsPatch(HWND hwnd, int left, int top, int right, int bottom,
                                      COLORREF patch, COLORREF background) {
    return kxtest::PixelsMatch(kxtest::Image{800, 600, null::Capture(hwnd)}, "patch",
                               [&](int x, int y) {
                                   const bool in = x >= left && x < right && y >= top && y < bottom;
                                   return in ? patch : background;
                               });
}

TEST(CalibrationMode, ShowsTheStatusThenExactlyThePatchAndNothingElse) {
    kxtest::TestServer server;
    CalibrationApp running(server.Port());
    shell::TCalibrationWindow& w = running.Window();
    const HWND hwnd = w.HWindow;
    EXPECT_TRUE(IsStatusScreen(hwnd)) << "waiting";
    EXPECT_LT(null::CursorCount(), 0) << "no pointer";

    ASSERT_TRUE(server.Accept(5s));
    ASSERT_TRUE(running.RunUntil(
        [](auto& w) { return w.Session().State().status == calibration::Status::Connected; }));
    EXPECT_TRUE(IsStatusScreen(hwnd)) << "connected, no message yet";

    // 800 x 600: 0.45 .. 0.55 is 360 .. 440 across and 270 .. 330 down.
    ASSERT_TRUE(server.SendMessage(
        "<?xml version=\"1.0\" encoding=\"utf-8\"?><calibration><color red=\"1023\" "
        "green=\"512\" blue=\"0\" bits=\"10\"/><background red=\"0\" green=\"0\" blue=\"64\" "
        "bits=\"8\"/><geometry x=\"0.4500\" y=\"0.4500\" cx=\"0.1000\" cy=\"0.1000\"/>"
        "</calibration>"));
    ASSERT_TRUE(running.RunUntil([](auto& w) { return w.Session().State().messages == 1; }));
    EXPECT_TRUE(ShowsPatch(hwnd, 360, 270, 440, 330, RGB(255, 128, 0), RGB(0, 0, 64)));
    ASSERT_TRUE(w.LastLatency());

    // No menu on a left click, no pattern by key, the pointer stays hidden when it moves.
    {
        CallRecorder calls;
        SendMessage(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELONG(10, 10));
        for (WORD key : {VK_RIGHT, VK_HOME, VK_SPACE, VK_RETURN, VK_F1}) null::PressKey(hwnd, key);
        SendMessage(hwnd, WM_MOUSEMOVE, 0, MAKELONG(20, 20));
        null::AdvanceTime(3000);
        null::Pump();
        EXPECT_TRUE(calls.CallsNamed("TrackPopupMenu").empty());
        EXPECT_TRUE(calls.CallsNamed("DialogBox").empty());
    }
    EXPECT_TRUE(ShowsPatch(hwnd, 360, 270, 440, 330, RGB(255, 128, 0), RGB(0, 0, 64)));
    EXPECT_LT(null::CursorCount(), 0);

    // I: the monitor, the peer, the patch as received and as shown, its rectangle; pixels alone.
    null::PressKey(hwnd, 'I');
    const std::string overlay = GetOverlayText(hwnd);
    for (const std::string& part :
         {std::string("800 x 600 device pixels"),
          "Connected to 127.0.0.1:" + std::to_string(server.Port()),
          std::string("Patch 1023 512 0 (10 bits) shown 255 128 0 (8 bits)"),
          std::string("Pixels 360,270 to 440,330 (80 x 60)"), std::string("ms after it came")})
        EXPECT_NE(overlay.find(part), std::string::npos) << part << " in\n" << overlay;
    EXPECT_TRUE(ShowsPatch(hwnd, 360, 270, 440, 330, RGB(255, 128, 0), RGB(0, 0, 64)));
    null::PressKey(hwnd, 'I');
    EXPECT_EQ(GetOverlayText(hwnd), "");

    // The connection goes: back to the status screen, in the same window.
    server.Stop();
    ASSERT_TRUE(running.RunUntil(
        [](auto& w) { return w.Session().State().status == calibration::Status::Lost; }));
    EXPECT_TRUE(IsStatusScreen(hwnd));
    EXPECT_TRUE(IsWindow(hwnd));

    null::PressKey(hwnd, VK_ESCAPE);
    null::Pump();
    EXPECT_FALSE(IsWindow(hwnd));
    EXPECT_EQ(null::CursorCount(), 0) << "the pointer is given back";
}

TEST(CalibrationMode, QAndARightClickQuit) {
    kxtest::TestServer server;
    for (int how = 0; how < 2; ++how) {
        CalibrationApp running(server.Port());
        const HWND hwnd = running.Window().HWindow;
        if (how == 0)
            null::PressKey(hwnd, 'Q');
        else
            SendMessage(hwnd, WM_RBUTTONDOWN, MK_RBUTTON, MAKELONG(5, 5));
        null::Pump();
        EXPECT_FALSE(IsWindow(hwnd)) << how;
    }
}

}  // namespace
