// The window system in memory, as a test drives it. Windows paint onto surfaces of the drawing
// layer, messages wait in a queue until Pump or the message loop delivers them, time stands still
// until AdvanceTime, and every modal thing (a tracked menu, a dialog, the idle message loop) asks
// the next answer that the test queued for it.
//
// [SECTION] Messages and time
// [SECTION] Menus and dialogs
// [SECTION] Input
// [SECTION] Monitors, pixels and what was shown
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/surface.h"
#include "platform/winsys.h"

namespace platform::null {

// [SECTION] Messages and time -------------------------------------------------------------------

// Delivers the posted messages, then WM_PAINT to each shown window that needs it, until nothing
// is left; what the message loop does between two waits.
void Pump();
// Runs once when the message loop has nothing left to do; each answer is used once, in order. A
// loop that falls idle with no answer left returns -1 and counts a misuse: it would wait forever.
void OnIdle(std::function<void()> answer);
// Waits, in real time, until a message is posted (from another thread, say) or the time is up;
// true when one waits in the queue. The clock of AdvanceTime stands still meanwhile.
bool AwaitPost(std::chrono::milliseconds timeout);

// Back to a new session's state between tests: windows destroyed, the queue and a posted quit
// dropped, one monitor of 800 x 600. Returns how many queued answers were never asked for.
int Reset();

// Moves the clock on by `ms`, sending WM_TIMER for each timer as it falls due, in time order.
void AdvanceTime(std::uint32_t ms);
// The period of a window's timer, or nothing when it is not set.
std::optional<UINT> TimerPeriod(HWND hwnd, UINT id);

// [SECTION] Menus and dialogs -------------------------------------------------------------------

struct TrackedMenu {
    HMENU menu;
    std::int16_t x, y;  // the screen position asked for
    HWND owner;
};
// Answers the next TrackPopupMenu while the menu is open: the id of the entry to choose (in the
// menu or a submenu), or 0 to close it unchosen. A menu with no answer queued closes unchosen; an
// id the menu does not hold counts a misuse and chooses nothing.
void OnMenu(std::function<UINT(const TrackedMenu&)> answer);
// The command id of the entry reached through submenus by their texts ({"Color screen", "RED"}),
// or 0 when there is none.
UINT FindCommand(HMENU menu, std::initializer_list<std::string_view> texts);

// Acts on the next dialog once it is shown and painted: press its buttons, close it, look at it.
// The dialog must have ended when the answer returns (after the posted messages); otherwise it is
// ended with IDCANCEL and a misuse is counted. A dialog with no answer queued is ended so too.
void OnDialog(std::function<void(HWND dialog)> answer);
// Sends the dialog the notification of its button with that text, as a click does; false when the
// dialog has no such button.
bool ClickButton(HWND dialog, std::string_view text);
// Invalidates the window whole with erasing and paints it at once, as when it is uncovered.
void Expose(HWND hwnd);

// [SECTION] Input -------------------------------------------------------------------------------

// Sends WM_KEYDOWN for `vk` with the keys `held` (VK_SHIFT, VK_CONTROL, VK_MENU) down meanwhile.
void PressKey(HWND hwnd, WORD vk, std::initializer_list<WORD> held = {});
// ShowCursor's count: the pointer is hidden while it is below 0.
int CursorCount();
// The corner the window's overlay is drawn in.
OverlayCorner GetOverlayCorner(HWND hwnd);

// [SECTION] Monitors, pixels and what was shown ---------------------------------------------------

struct Monitor {
    std::string name = "NULL-1";
    std::int16_t x = 0, y = 0;  // top left on the screen that spans every monitor
    std::int16_t width = 800, height = 600;
    double pixelRatio = 1.0;
    double refreshRate = 60.0;
    bool exact = true;
    int channelBits = 8;  // 8 or 10: the depth of the screen's surface while it is the desktop
};
// The monitors, the first of them primary, and the first the desktop; none: there is no display,
// and no window can be made. A new session has one monitor of 800 x 600. Full-screen windows move
// to the new desktop.
void SetMonitors(std::vector<Monitor> monitors);

// The surface a window paints on (the screen's for a full-screen window), or null.
Surface* WindowSurface(HWND hwnd);
// A window's client area as colour values (0x00BBGGRR), top row first; empty for a bad handle.
std::vector<COLORREF> Capture(HWND hwnd);

struct ShownMessage {
    std::string caption, text;
};
// The error boxes shown so far, oldest first.
const std::vector<ShownMessage>& MessageBoxes();

}  // namespace platform::null
