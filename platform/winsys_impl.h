// For the window systems themselves, not their users: what every implementation of winsys.h does
// alike. winsys_impl.cpp also defines the calls of winsys.h that need nothing of a toolkit: the
// window classes, popup menus as data, GetSysColor, DefDlgProc, and painting and client
// coordinates over the window record below.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/resources.h"
#include "platform/surface.h"
#include "platform/winsys.h"

namespace platform {

struct ClassRec {
    WNDCLASS wc;
    std::string name;  // wc.lpszClassName points here
};

// What every session keeps alike: the window classes by name, the popup menus (data until a menu
// is tracked), and how often a stale menu handle was used.
struct SessionTables {
    std::map<std::string, ClassRec> classes;
    std::map<HMENU, std::vector<MenuItem>> menus;
    HMENU nextMenu = 0x0400;
    int misuses = 0;
};
// The current session's tables, which each window system gives; null without a session.
SessionTables* CurrentTables();

// What every window system keeps of a window, a dialog or a control; each adds its own.
struct WindowRecord {
    HWND hwnd = 0;
    WNDPROC proc = nullptr;     // windows
    DLGPROC dlgProc = nullptr;  // dialogs
    HWND owner = 0;
    HWND parent = 0;  // controls: their dialog
    DWORD style = 0, exStyle = 0;
    WORD id = 0;  // controls
    HBRUSH background = 0;
    std::string title;
    // What BeginPaint draws on: the screen for a window covering it, or the window's own pixels.
    Surface* surface = nullptr;
    std::unique_ptr<Surface> own;
    RECT client{};   // device pixels, origin (0, 0)
    POINT origin{};  // the client area's top left on the screen, device pixels
    // A paint is due (BeginPaint validates), and the background is erased first: a newly made
    // window is both.
    bool invalid = true;
    bool erase = true;
    bool ended = false;  // dialogs
    int result = 0;
    std::string overlay;  // drawn over the client area when not empty
    OverlayCorner overlayCorner = OverlayCorner::TopLeft;
};
// The current session's record of a window, which each window system gives; null for a handle
// that is no window.
WindowRecord* FindWindowRecord(HWND hwnd);

// Delivers a message to the window's own procedure, a dialog's or a window's; 0 for a handle
// that is no window.
LRESULT Deliver(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

// A handle made from a counter, skipping those in use; 0 when all are. The counter never goes
// below `first`, so 0 and the handles under it are never given.
template <class Map>
typename Map::key_type NextHandle(const Map& used, typename Map::key_type& next,
                                  typename Map::key_type first) {
    for (int tries = 0; tries < 0x10000; ++tries) {
        const auto h = next++;
        if (next < first) next = first;
        if (!used.contains(h)) return h;
    }
    return 0;
}

// A session's windows by handle: each window system's session keeps a map `windows` of its own
// records, a `nextWindow` counter and a `misuses` count.
template <class Session>
auto* FindWindowIn(Session* s, HWND hwnd) {
    using Rec = typename decltype(s->windows)::mapped_type;
    if (!s || hwnd == 0) return static_cast<Rec*>(nullptr);
    auto it = s->windows.find(hwnd);
    if (it == s->windows.end()) {
        ++s->misuses;
        return static_cast<Rec*>(nullptr);
    }
    return &it->second;
}

template <class Session, class Rec>
HWND AddWindowTo(Session* s, Rec rec) {
    if (!s) return 0;
    // Handles are not reused while a window holds them; 0 and the desktop's are never given.
    const HWND h = NextHandle(s->windows, s->nextWindow, HWND(0x100));
    if (!h) return 0;
    rec.hwnd = h;
    s->windows.emplace(h, std::move(rec));
    return h;
}

// What CreateWindowEx makes of its arguments and the window's class on every window system: a
// maximised window covers the desktop's monitor, whose top left on the screen is
// `monitorOrigin`, and draws on the screen's pixels; any other has pixels of its own.
WindowRecord TopLevelRecord(const WNDCLASS& cls, const char* title, DWORD style, DWORD exStyle,
                            std::int16_t x, std::int16_t y, std::int16_t w, std::int16_t h,
                            HWND owner, Surface& screen, POINT monitorOrigin);

// The first half of DestroyWindow: the window is told, then its controls go, after it has been
// told; then the window is told it is the last. Its record may be gone afterwards.
template <class Windows>
void EndWindowAndControls(const Windows& windows, HWND hwnd) {
    SendMessage(hwnd, WM_DESTROY, 0, 0);
    std::vector<HWND> children;
    for (const auto& [h, r] : windows)
        if (r.parent == hwnd) children.push_back(h);
    for (HWND child : children) DestroyWindow(child);
    SendMessage(hwnd, WM_NCDESTROY, 0, 0);
}

// The class of that name, or null.
const WNDCLASS* FindClass(const char* name);
// A menu's entries, or null for a handle that is no menu (counted as misuse).
std::vector<MenuItem>* FindMenu(HMENU menu);
// Whether `id` is the command of an entry of the menu or of its submenus.
bool MenuHolds(HMENU menu, UINT id);

// The default WM_ERASEBKGND: fills `client` with the class background, a brush or a system
// colour index + 1. False when there is no background.
bool EraseWithBackground(HDC hdc, HBRUSH background, const RECT& client);

// Dialog base units: the average character width and the height of the template's font.
struct DialogBaseUnits {
    int x = 8, y = 16;
};
DialogBaseUnits MeasureDialogBaseUnits(const DialogTemplate& t);

// A rectangle of dialog units in device pixels.
struct DeviceRect {
    int x, y, w, h;
};
DeviceRect DialogToDevice(const DialogBaseUnits& u, int x, int y, int cx, int cy);

// What DialogBox makes of its template on every window system: a window of its own pixels,
// `frame` in size, placed at `frame`'s corner counted from the owner's client area.
WindowRecord DialogRecord(const DialogTemplate& t, const DeviceRect& frame, HWND owner,
                          DLGPROC proc);

}  // namespace platform
