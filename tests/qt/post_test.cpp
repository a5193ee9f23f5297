// PostMessage from other threads on Qt: every message reaches the window on the application's
// thread, each thread's in the order it posted them, while the loop runs.
#include <gtest/gtest.h>

#include <QTimer>
#include <thread>
#include <vector>

#include "platform/winsys.h"

namespace {

using namespace platform;

// Thread t posts WM_USER + t with wParam 0 to 1999, so a message carries both its sender and its
// place in the sender's order; 6000 are due in all.
constexpr int kThreads = 3, kEach = 2000;

struct Received {
    std::thread::id loop;
    std::vector<std::vector<WPARAM>> byThread = std::vector<std::vector<WPARAM>>(kThreads);
    int total = 0, strays = 0;
};
// A window procedure takes no context argument, so the test and Proc share this one record.
Received& Got() {
    static Received got;
    return got;
}

LRESULT Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    Received& got = Got();
    if (msg < WM_USER || msg >= WM_USER + kThreads) return DefWindowProc(hwnd, msg, wParam, lParam);
    if (std::this_thread::get_id() != got.loop) ++got.strays;
    got.byThread[msg - WM_USER].push_back(wParam);
    // The 6000th message ends the loop with 0; the watchdog ends it with 1 after ten seconds, so
    // MessageLoop's result tells completion from a time-out.
    if (++got.total == kThreads * kEach) PostQuitMessage(0);
    return 0;
}

TEST(QtPostMessage, FromOtherThreadsArrivesOnTheLoopsThreadInOrder) {
    Got() = Received{};
    Got().loop = std::this_thread::get_id();
    WNDCLASS wc;
    wc.lpfnWndProc = &Proc;
    wc.lpszClassName = "QtPostTest";
    ASSERT_TRUE(RegisterClass(&wc));
    const HWND hwnd = CreateWindowEx(0, "QtPostTest", "", WS_POPUP, 0, 0, 20, 20, 0, 0, 0, nullptr);
    ASSERT_NE(hwnd, 0);
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, [] { PostQuitMessage(1); });
    watchdog.start(10000);
    {
        // The posters start before the loop and are joined at the end of this block, so no thread
        // still uses hwnd when the window is destroyed.
        std::vector<std::jthread> posters;
        for (int t = 0; t < kThreads; ++t)
            posters.emplace_back([hwnd, t] {
                for (int i = 0; i < kEach; ++i) PostMessage(hwnd, WM_USER + t, WPARAM(i), 0);
            });
        EXPECT_EQ(MessageLoop(), 0) << "only " << Got().total << " came";
    }
    DestroyWindow(hwnd);
    EXPECT_EQ(Got().strays, 0) << "delivered on another thread";
    for (int t = 0; t < kThreads; ++t) {
        const std::vector<WPARAM>& seen = Got().byThread[t];
        // The size is asserted first so that the indexing below stays in range.
        ASSERT_EQ(seen.size(), std::size_t(kEach)) << "thread " << t;
        for (int i = 0; i < kEach; ++i) ASSERT_EQ(seen[i], WPARAM(i)) << "thread " << t;
    }
}

}  // namespace
