// What the parts of the window system in memory share: the session and its window records.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/desktop.h"
#include "platform/null/null_winsys.h"
#include "platform/surface.h"
#include "platform/winsys.h"
#include "platform/winsys_impl.h"

namespace platform::null {

struct Timer {
    UINT period = 0;
    std::uint64_t due = 0;  // on the session's clock, in ms
};

struct WindowRec : WindowRecord {
    std::uint8_t controlClass = 0;
    bool shown = false;
    std::map<UINT, Timer> timers;  // by id
};

struct Posted {
    HWND hwnd;
    UINT msg;
    WPARAM wParam;
    LPARAM lParam;
};

// The posted messages, first in first out. The only part of the session that another thread
// touches: PostMessage may be called from any thread.
class PostQueue {
  public:
    void Push(const Posted& p);
    std::optional<Posted> Pop();
    void Clear();
    // Until a message is queued or the time is up; true when one is queued.
    bool Wait(std::chrono::milliseconds timeout);

  private:
    std::mutex mutex_;
    std::condition_variable posted_;
    std::deque<Posted> queue_;
};

struct Session {
    std::string commandLine;
    std::vector<Monitor> monitors;
    std::size_t desktopMonitor = 0;
    std::unique_ptr<Surface> screen;  // the desktop monitor's pixels; null without a display
    std::optional<DesktopScope> desktop;
    SessionTables tables;  // classes and menus
    std::map<HWND, WindowRec> windows;
    HWND nextWindow = 0x100;
    std::vector<std::pair<HINSTANCE, WORD>> icons;  // the handle is kFirstIcon + the index
    PostQueue posted;
    std::optional<int> quit;
    std::deque<std::function<void()>> idleAnswers;
    std::deque<std::function<UINT(const TrackedMenu&)>> menuAnswers;
    std::deque<std::function<void(HWND)>> dialogAnswers;
    std::set<WORD> keysDown;
    int cursorCount = 0;
    std::uint64_t now = 0;
    int misuses = 0;
    std::vector<ShownMessage> messageBoxes;
};
// The session of this process, or null before it and after it.
Session* CurrentSession();

// The record of a live window, or null (counted as misuse unless the handle is 0).
WindowRec* FindWindow(HWND hwnd);
HWND AddWindow(WindowRec rec);
using platform::Deliver;
// Delivers one posted message or one paint; false when there is neither.
bool DeliverOne();
}  // namespace platform::null
