// The main window: its attributes and class, what it paints, the commands and the popup menu.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/desktop.h"
#include "shell/commands.h"
#include "shell_session.h"

namespace {

using namespace platform;
using kxtest::RunningApp;

constexpr WORD kPatterns[] = {101, 102, 103, 104, 105, 107, 109, 110, 111, 112, 113, 114, 115, 116,
                              117, 118, 119, 120, 201, 202, 203, 204, 205, 206, 207, 208, 209};

LPARAM At(int x, int y) {
    return LPARAM(MAKELONG(WORD(x), WORD(y)));
}

TEST(MainWindow, CoversTheScreenWithTheAttributesAndClassItWasGiven) {
    RunningApp running;
    const auto& w = running.Window();
    RECT screen;
    GetWindowRect(GetDesktopWindow(), &screen);
    EXPECT_EQ(screen.right, 800);
    EXPECT_EQ(screen.bottom, 600);
    EXPECT_EQ(w.Attr.X, 0);
    EXPECT_EQ(w.Attr.Y, 0);
    EXPECT_EQ(w.Attr.W, screen.right);
    EXPECT_EQ(w.Attr.H, screen.bottom);
    EXPECT_EQ(w.Attr.Style, 0x81800000u);
    EXPECT_EQ(w.Attr.ExStyle, 8u);
    EXPECT_EQ(w.TestId(), 107);

    WNDCLASS wc;
    ASSERT_TRUE(GetClassInfo(resources::KaroluxInstance(), "KvzCl1", &wc));
    EXPECT_EQ(wc.style, CS_HREDRAW | CS_VREDRAW);
    EXPECT_EQ(wc.hbrBackground, 6);
    EXPECT_NE(wc.hIcon, 0);
    EXPECT_EQ(wc.hIcon, LoadIcon(resources::KaroluxInstance(), MAKEINTRESOURCE(101)));
    EXPECT_NE(wc.hIcon, LoadIcon(0, MAKEINTRESOURCE(IDI_APPLICATION)));

    RECT client;
    GetClientRect(w.HWindow, &client);
    EXPECT_EQ(client.right, screen.right);
    EXPECT_EQ(client.bottom, screen.bottom);
    // The first paint came with the window: the test card, whole.
    EXPECT_EQ(kxtest::DiffersFromPattern(running.Hwnd(), 107), 0);
}

// What the window paints is the renderer's picture, pixel for pixel, after the class background;
// a few of the Grid's pixels are checked from its rules as well (800 x 600: cells of 50, the field
// to x = 797, y = 597, the desktop wipe's frame at x = 799 and y = 599).
TEST(MainWindow, PaintsThePatternAfterErasingWithTheWindowColour) {
    RunningApp running;
    auto& w = running.Window();
    CallRecorder recorder;
    kxtest::Command(w.HWindow, 101);
    EXPECT_EQ(w.TestId(), 101);
    null::Pump();

    const auto& calls = recorder.Calls();
    auto at = [&](auto pred) {
        return std::find_if(calls.begin(), calls.end(), pred) - calls.begin();
    };
    const auto erase = at([](const Call& c) {
        return c.op == "Rectangle" && c.args.size() == 5 && c.args[3] == 801 && c.args[4] == 601;
    });
    const auto white = at([](const Call& c) {
        return c.op == "CreateSolidBrush" && c.args == std::vector<std::int32_t>{0xFFFFFF};
    });
    const auto render = at([](const Call& c) { return c.op == "GetDesktopWindow"; });
    ASSERT_LT(erase, std::ptrdiff_t(calls.size())) << "the class background was not painted";
    EXPECT_LT(white, erase);
    EXPECT_LT(erase, render) << "the erase comes before the paint";

    const std::vector<COLORREF> shown = null::Capture(w.HWindow);
    ASSERT_EQ(shown.size(), 800u * 600u);
    struct Px {
        int x, y;
        COLORREF c;
    };
    for (const Px& p : {Px{25, 25, 0x404040}, Px{50, 25, 0xFFFFFF}, Px{25, 50, 0xFFFFFF},
                        Px{797, 25, 0xFFFFFF}, Px{798, 25, 0xFFFFFF}, Px{799, 25, 0x000000},
                        Px{799, 50, 0xFFFFFF}, Px{25, 598, 0xFFFFFF}, Px{25, 599, 0x000000}})
        EXPECT_EQ(shown[std::size_t(p.y) * 800 + p.x], p.c) << p.x << "," << p.y;
    EXPECT_EQ(kxtest::DiffersFromPattern(w.HWindow, 101), 0);
}

TEST(MainWindow, EachPatternCommandSetsTestIdAndInvalidatesWithErasing) {
    RunningApp running;
    auto& w = running.Window();
    for (WORD id : kPatterns) {
        CallRecorder recorder;
        kxtest::Command(w.HWindow, id);
        EXPECT_EQ(w.TestId(), id);
        const auto inval = recorder.CallsNamed("InvalidateRect");
        ASSERT_EQ(inval.size(), 1u) << id;
        EXPECT_EQ(inval[0].args, (std::vector<std::int32_t>{w.HWindow, 0, TRUE})) << id;
        null::Pump();
        EXPECT_EQ(recorder.CallsNamed("BeginPaint").size(), 1u) << id;
    }
    // Ids that are no command of this window change nothing.
    for (WORD id : {99, 106, 121, 200, 210}) {
        kxtest::Command(w.HWindow, id);
        EXPECT_EQ(w.TestId(), 209) << id;
    }
}

// The menu's top left is asked for 20 left of and 45 above the click, in screen coordinates, and
// the window is its owner; closed without a choice it sends nothing.
TEST(PopupMenu, OpensTwentyLeftAndFortyFiveAboveTheClick) {
    struct Case {
        int x, y;
        std::int16_t menuX, menuY;
    };
    RunningApp running;
    auto& w = running.Window();
    for (const Case& c : {Case{300, 200, 280, 155}, Case{5, 10, -15, -35}}) {
        std::optional<null::TrackedMenu> tracked;
        null::OnMenu([&](const null::TrackedMenu& m) {
            tracked = m;
            return 0u;
        });
        CallRecorder recorder;
        SendMessage(w.HWindow, WM_LBUTTONDOWN, MK_LBUTTON, At(c.x, c.y));
        const auto track = recorder.CallsNamed("TrackPopupMenu");
        ASSERT_EQ(track.size(), 1u);
        EXPECT_EQ(track[0].args,
                  (std::vector<std::int32_t>{w.AMenu(), 0, c.menuX, c.menuY, 0, w.HWindow}));
        ASSERT_TRUE(tracked);
        EXPECT_EQ(tracked->menu, w.AMenu());
        EXPECT_EQ(tracked->x, c.menuX);
        EXPECT_EQ(tracked->y, c.menuY);
        null::Pump();
        EXPECT_TRUE(recorder.CallsNamed("PostMessage").empty());
        EXPECT_EQ(w.TestId(), 107);
    }
}

// A choice comes back as WM_COMMAND, posted to the window once the menu has closed.
TEST(PopupMenu, ChoosingAnEntryOrASubmenuEntryRunsItsCommand) {
    struct Case {
        std::initializer_list<std::string_view> path;
        WORD id;
    };
    RunningApp running;
    auto& w = running.Window();
    for (const Case& c :
         {Case{{"Grid"}, 101}, Case{{"Color screen", "RED"}, 114}, Case{{"Lines", "Both"}, 120},
          Case{{"White bands"}, 119}, Case{{"More patterns", "Zone plate"}, 209}}) {
        SCOPED_TRACE(c.id);
        null::OnMenu([&](const null::TrackedMenu& m) {
            EXPECT_EQ(w.TestId(), 107) << "nothing runs while the menu is open";
            return null::FindCommand(m.menu, c.path);
        });
        SendMessage(w.HWindow, WM_LBUTTONDOWN, MK_LBUTTON, At(300, 200));
        EXPECT_EQ(w.TestId(), 107);
        null::Pump();
        EXPECT_EQ(w.TestId(), c.id);
        EXPECT_EQ(kxtest::DiffersFromPattern(w.HWindow, c.id), 0);
        kxtest::Command(w.HWindow, 107);
    }
    // Quit is the menu's last entry.
    null::OnMenu(
        [](const null::TrackedMenu& m) { return null::FindCommand(m.menu, {"Quit    (r-clk)"}); });
    const HWND hwnd = w.HWindow;
    SendMessage(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, At(300, 200));
    null::Pump();
    EXPECT_FALSE(IsWindow(hwnd));
    EXPECT_EQ(running.app->MainWindow, nullptr);
}

// The picture entry opens the About dialog and leaves the pattern alone.
TEST(PopupMenu, ThePictureEntryOpensTheAboutDialog) {
    RunningApp running;
    auto& w = running.Window();
    null::OnMenu([](const null::TrackedMenu& m) { return GetMenuItems(m.menu).at(0).id; });
    bool shown = false;
    null::OnDialog([&](HWND dialog) {
        shown = true;
        SendMessage(dialog, WM_CLOSE, 0, 0);
    });
    CallRecorder recorder;
    SendMessage(w.HWindow, WM_LBUTTONDOWN, MK_LBUTTON, At(300, 200));
    null::Pump();
    EXPECT_TRUE(shown);
    EXPECT_EQ(recorder.CallsNamed("DialogBox").size(), 1u);
    EXPECT_EQ(w.TestId(), 107);
}

}  // namespace
