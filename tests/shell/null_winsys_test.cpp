// The window system in memory on its own, with a window of the test's: what the shell's tests rely
// on, and that a test which forgets an answer fails instead of hanging.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

#include "platform/null/null_winsys.h"
#include "platform/winsys.h"
#include "resources/karolux_resources.h"

namespace {

using namespace platform;

constexpr UINT WM_USER_TEST = 0x0400;

struct Seen {
    UINT msg;
    WPARAM wParam;
};
std::vector<Seen>& Log() {
    static std::vector<Seen> log;
    return log;
}

LRESULT Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg != WM_PAINT) Log().push_back({msg, wParam});
    if (msg == WM_TIMER && wParam == 3) KillTimer(hwnd, 3);  // a one-shot
    if (msg == WM_PAINT) Log().push_back({msg, 0});
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

int Count(UINT msg) {
    int n = 0;
    for (const Seen& s : Log()) n += s.msg == msg;
    return n;
}

class NullWindowSystem : public ::testing::Test {
  protected:
    void SetUp() override {
        null::Reset();
        WNDCLASS wc;
        if (!GetClassInfo(0, "NullTest", &wc)) {
            wc.lpfnWndProc = &Proc;
            wc.hbrBackground = HBRUSH(1 + 1);  // the desktop's colour, 0x808000
            wc.lpszClassName = "NullTest";
            ASSERT_TRUE(RegisterClass(&wc));
        }
        hwnd = CreateWindowEx(0, "NullTest", "", WS_POPUP, 10, 20, 30, 40, 0, 0, 0, nullptr);
        ASSERT_NE(hwnd, 0);
        Log().clear();
        misuses = GetWindowSystemCounts().misuses;
    }
    void TearDown() override { EXPECT_EQ(null::Reset(), 0); }
    int NewMisuses() const { return GetWindowSystemCounts().misuses - misuses; }

    HWND hwnd = 0;
    int misuses = 0;
};

TEST_F(NullWindowSystem, PaintsOnlyShownWindowsAndErasesOnlyWhenAsked) {
    null::Pump();
    EXPECT_EQ(Count(WM_PAINT), 0) << "not shown yet";
    ShowWindow(hwnd, SW_SHOWNORMAL);
    null::Pump();
    EXPECT_EQ(Count(WM_PAINT), 1);
    EXPECT_EQ(Count(WM_ERASEBKGND), 1) << "a new window is erased first";
    const std::vector<COLORREF> pixels = null::Capture(hwnd);
    ASSERT_EQ(pixels.size(), 30u * 40u);
    EXPECT_EQ(pixels.front(), 0x808000u);
    EXPECT_EQ(pixels.back(), 0x808000u);

    InvalidateRect(hwnd, nullptr, FALSE);
    InvalidateRect(hwnd, nullptr, FALSE);
    null::Pump();
    EXPECT_EQ(Count(WM_PAINT), 2) << "two invalidations, one paint";
    EXPECT_EQ(Count(WM_ERASEBKGND), 1);
    null::Expose(hwnd);
    EXPECT_EQ(Count(WM_PAINT), 3);
    EXPECT_EQ(Count(WM_ERASEBKGND), 2);

    POINT p{1, 2};
    ClientToScreen(hwnd, &p);
    EXPECT_EQ(p.x, 11);
    EXPECT_EQ(p.y, 22);
    EXPECT_EQ(NewMisuses(), 0);
}

// Posted messages come before idle answers, idle answers in order, and the quit message's code
// ends the loop; a loop with nothing left to wait for gives up instead of hanging.
TEST_F(NullWindowSystem, TheMessageLoopRunsTheQueueThenTheIdleAnswersUntilQuit) {
    PostMessage(hwnd, WM_USER_TEST, 1, 0);
    null::OnIdle([this] { PostMessage(hwnd, WM_USER_TEST, 2, 0); });
    null::OnIdle([] { PostQuitMessage(7); });
    EXPECT_EQ(MessageLoop(), 7);
    ASSERT_EQ(Count(WM_USER_TEST), 2);
    EXPECT_EQ(Log()[0].wParam, 1);
    EXPECT_EQ(Log()[1].wParam, 2);
    EXPECT_EQ(NewMisuses(), 0);

    EXPECT_EQ(MessageLoop(), -1);
    EXPECT_EQ(NewMisuses(), 1);
}

// Other threads post while this one delivers: nothing is lost, and each thread's messages come in
// the order it posted them. Waiting for a post ends when one is queued, or when the time is up.
TEST_F(NullWindowSystem, PostsFromOtherThreadsArriveEachInItsOrder) {
    using namespace std::chrono_literals;
    EXPECT_FALSE(null::AwaitPost(1ms)) << "nothing posted";
    constexpr int kThreads = 3, kEach = 2000;
    {
        std::vector<std::jthread> posters;
        for (int t = 0; t < kThreads; ++t)
            posters.emplace_back([this, t] {
                for (int i = 0; i < kEach; ++i) PostMessage(hwnd, WM_USER_TEST + t, WPARAM(i), 0);
            });
        while (Log().size() < std::size_t(kThreads * kEach) && null::AwaitPost(5s)) null::Pump();
    }
    null::Pump();
    ASSERT_EQ(Log().size(), std::size_t(kThreads * kEach));
    int next[kThreads] = {};
    for (const Seen& s : Log()) {
        const int t = int(s.msg - WM_USER_TEST);
        ASSERT_TRUE(t >= 0 && t < kThreads) << s.msg;
        ASSERT_EQ(s.wParam, next[t]++) << "thread " << t;
    }
    EXPECT_EQ(NewMisuses(), 0);
}

TEST_F(NullWindowSystem, TimersFallDueInTimeOrderAndRepeatUntilKilled) {
    SetTimer(hwnd, 1, 300, nullptr);
    SetTimer(hwnd, 2, 200, nullptr);
    SetTimer(hwnd, 3, 250, nullptr);  // kills itself when it fires
    null::AdvanceTime(199);
    EXPECT_EQ(Count(WM_TIMER), 0);
    null::AdvanceTime(401);  // to 600: 2 at 200, 3 at 250, 1 at 300, 2 at 400, 1 and 2 at 600
    std::vector<WPARAM> order;
    for (const Seen& s : Log())
        if (s.msg == WM_TIMER) order.push_back(s.wParam);
    EXPECT_EQ(order, (std::vector<WPARAM>{2, 3, 1, 2, 1, 2}));
    EXPECT_EQ(null::TimerPeriod(hwnd, 1), 300);
    EXPECT_FALSE(null::TimerPeriod(hwnd, 3));
    // Setting a timer again restarts it; a window's timers die with it.
    null::AdvanceTime(100);
    SetTimer(hwnd, 1, 300, nullptr);
    Log().clear();
    null::AdvanceTime(299);
    EXPECT_EQ(Count(WM_TIMER), 1) << "only 2, at 800";
    DestroyWindow(hwnd);
    null::AdvanceTime(1000);
    EXPECT_EQ(Count(WM_TIMER), 1);
}

// A menu answer can only choose what the menu holds; a menu without an answer closes unchosen.
TEST_F(NullWindowSystem, AMenuChoosesOnlyItsOwnEntries) {
    const HMENU sub = CreatePopupMenu();
    AppendMenu(sub, MF_STRING, 12, "Inner");
    const HMENU menu = CreatePopupMenu();
    AppendMenu(menu, MF_STRING, 11, "Outer");
    AppendMenu(menu, MF_POPUP, sub, "Sub");
    EXPECT_EQ(null::FindCommand(menu, {"Sub", "Inner"}), 12u);
    EXPECT_EQ(null::FindCommand(menu, {"Inner"}), 0u);
    EXPECT_EQ(null::FindCommand(menu, {"Sub"}), 0u) << "a submenu is no command";

    for (UINT id : {12u, 11u, 99u, 0u}) {
        null::OnMenu([id](const null::TrackedMenu&) { return id; });
        TrackPopupMenu(menu, 0, 5, 6, 0, hwnd, nullptr);
    }
    TrackPopupMenu(menu, 0, 5, 6, 0, hwnd, nullptr);
    null::Pump();
    std::vector<WPARAM> commands;
    for (const Seen& s : Log())
        if (s.msg == WM_COMMAND) commands.push_back(s.wParam);
    EXPECT_EQ(commands, (std::vector<WPARAM>{12, 11}));
    EXPECT_EQ(NewMisuses(), 1) << "99 is not in the menu";
    DestroyMenu(menu);
    EXPECT_EQ(GetWindowSystemCounts().liveMenus, 0) << "the submenu went with it";
}

// A dialog whose procedure handles nothing: OK is not its end. Whatever the answer leaves open is
// ended with IDCANCEL and counted, so that the test fails instead of hanging.
TEST_F(NullWindowSystem, ADialogLeftOpenIsEndedAndCounted) {
    auto ignoring = [](HWND, UINT, WPARAM, LPARAM) -> BOOL { return FALSE; };
    const HINSTANCE instance = resources::KaroluxInstance();
    null::OnDialog([](HWND dialog) { EXPECT_TRUE(null::ClickButton(dialog, "OK")); });
    EXPECT_EQ(DialogBox(instance, 100, hwnd, ignoring), IDCANCEL);
    EXPECT_EQ(NewMisuses(), 1);
    null::OnDialog([](HWND dialog) {
        EXPECT_FALSE(null::ClickButton(dialog, "Cancel"));
        EndDialog(dialog, 5);
    });
    EXPECT_EQ(DialogBox(instance, 100, hwnd, ignoring), 5);
    EXPECT_EQ(NewMisuses(), 1);
    EXPECT_EQ(DialogBox(instance, 100, hwnd, ignoring), IDCANCEL) << "no answer";
    EXPECT_EQ(NewMisuses(), 2);
    EXPECT_EQ(GetWindowSystemCounts().liveWindows, 1) << "dialogs and their controls are gone";
}

}  // namespace
