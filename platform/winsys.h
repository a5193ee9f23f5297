// The window system as the shell and its framework see it: window classes and windows, messages,
// painting, popup menus, icons, modal dialogs from templates and the error box. No toolkit appears
// here. platform/qt/ provides it on Qt; platform/null/ provides it in memory, for tests.
//
// What a window system provides (every function below, with these promises):
// - A session (WindowSystem), one per process, that makes the desktop of desktop.h the monitor in
//   use and answers GetWindowRect and GetDC for its own windows through SetWindowHooks.
// - Classes and top-level windows; a window maximised to the screen paints on the desktop's
//   surface, any other on a surface of its own. WM_CREATE, WM_DESTROY and WM_NCDESTROY in order.
// - SendMessage at once, PostMessage and WM_QUIT through the queue that MessageLoop empties; the
//   loop sends WM_PAINT to a window whose client area was invalidated, after WM_ERASEBKGND when
//   the invalidation asked for erasing, and the default erase fills with the class background.
// - One thread: every call is made on the thread that made the session, except PostMessage, which
//   any thread may call while the session lives (the way another thread wakes a window). What
//   one thread posts arrives in the order posted; a post to a window gone by then is dropped.
// - Popup menus as data until tracked; TrackPopupMenu returns when the menu closes and posts the
//   chosen id as WM_COMMAND. Modal dialogs run their own loop until EndDialog.
// - Timers, the key state of the message being handled, the cursor count, the monitors, the
//   overlay text in its corner, and the counts of GetWindowSystemCounts.
// - The toolkit's own command-line options (WindowSystem::ToolkitOptionWords), known before a
//   session exists.
// - The call log: the calls that platform/qt/ records (RecordCall) are recorded alike.
//
// [SECTION] Types and constants
// [SECTION] The session
// [SECTION] Classes, windows and messages
// [SECTION] Painting and coordinates
// [SECTION] Menus
// [SECTION] Icons, dialogs and the error box
// [SECTION] Keyboard, timers and the cursor
// [SECTION] Monitors and the overlay
// [SECTION] Checks for tests
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/gdi.h"
#include "platform/window_styles.h"

namespace platform {

// [SECTION] Types and constants ----------------------------------------------------------------

using WPARAM = WORD;
using LPARAM = LONG;
using LRESULT = LONG;
using ATOM = WORD;
using HCURSOR = HANDLE;

using WNDPROC = LRESULT (*)(HWND, UINT, WPARAM, LPARAM);
// A dialog procedure answers TRUE for a message it handled, FALSE for the dialog manager's default.
using DLGPROC = BOOL (*)(HWND, UINT, WPARAM, LPARAM);

constexpr WORD LOWORD(DWORD v) {
    return WORD(v & 0xFFFF);
}
constexpr WORD HIWORD(DWORD v) {
    return WORD(v >> 16);
}
constexpr DWORD MAKELONG(WORD lo, WORD hi) {
    return DWORD(lo) | (DWORD(hi) << 16);
}
// A resource number where a name is expected, as the window system has always passed them.
constexpr std::uintptr_t MAKEINTRESOURCE(WORD id) {
    return id;
}

// Messages.
constexpr UINT WM_CREATE = 0x0001;
constexpr UINT WM_DESTROY = 0x0002;
constexpr UINT WM_PAINT = 0x000F;
constexpr UINT WM_CLOSE = 0x0010;
constexpr UINT WM_QUIT = 0x0012;
constexpr UINT WM_ERASEBKGND = 0x0014;
constexpr UINT WM_NCDESTROY = 0x0082;
constexpr UINT WM_KEYDOWN = 0x0100;
constexpr UINT WM_INITDIALOG = 0x0110;
constexpr UINT WM_COMMAND = 0x0111;
constexpr UINT WM_TIMER = 0x0113;
constexpr UINT WM_MOUSEMOVE = 0x0200;
constexpr UINT WM_LBUTTONDOWN = 0x0201;
constexpr UINT WM_LBUTTONUP = 0x0202;
constexpr UINT WM_RBUTTONDOWN = 0x0204;
constexpr UINT WM_RBUTTONUP = 0x0205;
constexpr UINT WM_MBUTTONDOWN = 0x0207;
constexpr UINT WM_MBUTTONUP = 0x0208;
// The first message number a window class may give a meaning of its own.
constexpr UINT WM_USER = 0x0400;

constexpr WPARAM MK_LBUTTON = 0x0001;
constexpr WPARAM MK_RBUTTON = 0x0002;
constexpr WPARAM MK_MBUTTON = 0x0010;
constexpr WORD BN_CLICKED = 0;

// A position or size the window system chooses.
constexpr std::int16_t CW_USEDEFAULT = std::int16_t(0x8000);

// Class styles, system colours and the standard cursor and icon.
constexpr UINT CS_VREDRAW = 0x0001;
constexpr UINT CS_HREDRAW = 0x0002;
constexpr int COLOR_WINDOW = 5;
constexpr WORD IDC_ARROW = 32512;
constexpr WORD IDI_APPLICATION = 32512;

// ShowWindow.
constexpr int SW_HIDE = 0;
constexpr int SW_SHOWNORMAL = 1;

// Menus.
constexpr UINT MF_STRING = 0x0000;
constexpr UINT MF_BITMAP = 0x0004;
constexpr UINT MF_POPUP = 0x0010;
constexpr UINT MF_SEPARATOR = 0x0800;
constexpr UINT TPM_LEFTBUTTON = 0x0000;

// Dialog results and the error box.
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr UINT MB_OK = 0x0000;
constexpr UINT MB_ICONSTOP = 0x0010;

struct WNDCLASS {
    UINT style = 0;
    WNDPROC lpfnWndProc = nullptr;
    int cbClsExtra = 0;
    int cbWndExtra = 0;
    HINSTANCE hInstance = 0;
    HICON hIcon = 0;
    HCURSOR hCursor = 0;
    // A brush, or a system colour index + 1 (1 to kSysColorCount).
    HBRUSH hbrBackground = 0;
    const char* lpszMenuName = nullptr;
    const char* lpszClassName = nullptr;
};

struct PAINTSTRUCT {
    HDC hdc = 0;
    BOOL fErase = FALSE;  // TRUE: the background was not erased and the painter must do it
    RECT rcPaint{};
    BOOL fRestore = FALSE;
    BOOL fIncUpdate = FALSE;
    std::uint8_t rgbReserved[16] = {};
};

// [SECTION] The session ------------------------------------------------------------------------

// The toolkit for this process, and the screen as the desktop window of this thread. Without a
// display the session still exists, but no window can be created. One per process.
class WindowSystem {
  public:
    WindowSystem(int& argc, char** argv);
    ~WindowSystem();
    WindowSystem(const WindowSystem&) = delete;
    WindowSystem& operator=(const WindowSystem&) = delete;

    bool HasDisplay() const;
    // The command line after the toolkit has taken its own options, words joined by spaces.
    const std::string& CommandLine() const;
    // How many of the words after `word` the toolkit takes with it when `word` is one of the
    // toolkit's own command-line options (0 or 1), or -1 when it is none. Answered before any
    // session exists, so that a program can read its own options first.
    static int ToolkitOptionWords(std::string_view word);

    struct Impl;

  private:
    std::unique_ptr<Impl> impl_;
};

// [SECTION] Classes, windows and messages ---------------------------------------------------------

ATOM RegisterClass(const WNDCLASS* wc);
BOOL GetClassInfo(HINSTANCE instance, const char* className, WNDCLASS* wc);

// Top-level windows only (`parent` is the owner). WS_POPUP | WS_MAXIMIZE covers the screen, its
// client area the screen's size in device pixels; WS_EX_TOPMOST keeps it above other windows.
// Returns 0 without a display or for an unknown class.
HWND CreateWindowEx(DWORD exStyle, const char* className, const char* title, DWORD style,
                    std::int16_t x, std::int16_t y, std::int16_t w, std::int16_t h, HWND parent,
                    HMENU menu, HINSTANCE instance, void* param);
BOOL DestroyWindow(HWND hwnd);
BOOL IsWindow(HWND hwnd);
BOOL ShowWindow(HWND hwnd, int cmdShow);

LRESULT SendMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
// Delivered by the message loop after what is being handled now. Callable from any thread.
BOOL PostMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
void PostQuitMessage(int exitCode);
LRESULT DefWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
// Runs until the quit message arrives and returns its exit code.
int MessageLoop();

// [SECTION] Painting and coordinates --------------------------------------------------------------

// The whole client area when `rect` is null. With `erase`, the next BeginPaint first sends
// WM_ERASEBKGND, whose default fills with the class background.
void InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase);
HDC BeginPaint(HWND hwnd, PAINTSTRUCT* ps);
void EndPaint(HWND hwnd, const PAINTSTRUCT* ps);
void GetClientRect(HWND hwnd, RECT* rect);
void ClientToScreen(HWND hwnd, POINT* point);
// The system colour (0x00BBGGRR) of an index: COLOR_WINDOW is white.
COLORREF GetSysColor(int index);
constexpr int kSysColorCount = 21;

// [SECTION] Menus --------------------------------------------------------------------------------

HMENU CreatePopupMenu();
// `item` is the text for MF_STRING, ignored for MF_SEPARATOR; with MF_POPUP `id` is the submenu.
BOOL AppendMenu(HMENU menu, UINT flags, UINT id, const char* item);
// MF_BITMAP: the picture is shown in place of a text while the menu lives.
BOOL AppendMenu(HMENU menu, UINT flags, UINT id, HBITMAP picture);
// Destroys the menu and the submenus attached to it.
BOOL DestroyMenu(HMENU menu);
// Opens the menu with its top left at the screen point (x, y) and returns when it closes; a chosen
// entry's id is posted to `owner` as WM_COMMAND. Opened by a left button press, the menu takes no
// pick from the presses and releases that reach it within the system's double-click interval of
// that press: the rest of the click, or of a double click.
BOOL TrackPopupMenu(HMENU menu, UINT flags, std::int16_t x, std::int16_t y, int reserved,
                    HWND owner, const RECT* rect);

struct MenuItem {
    UINT flags = 0;
    UINT id = 0;          // the command id, the submenu for MF_POPUP
    std::string text;     // empty for pictures and separators
    HBITMAP picture = 0;  // MF_BITMAP
};
// The entries of a menu, in order; empty for an unknown menu.
std::vector<MenuItem> GetMenuItems(HMENU menu);

// [SECTION] Icons, dialogs and the error box ------------------------------------------------------

// An icon of the module, shared for the module's lifetime (never destroyed by its user); the
// standard icons with instance 0.
HICON LoadIcon(HINSTANCE instance, std::uintptr_t name);
HCURSOR LoadCursor(HINSTANCE instance, std::uintptr_t name);

// Runs the dialog of template `templateId` modally, owned by `owner`, until EndDialog; returns
// the value given to EndDialog, or -1 when the dialog cannot be made. Dialog units become pixels
// through the template font's average character size.
int DialogBox(HINSTANCE instance, WORD templateId, HWND owner, DLGPROC proc);
BOOL EndDialog(HWND dialog, int result);
// The default processing of a dialog's message that its procedure left alone.
LRESULT DefDlgProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

// Writes the message to stderr and, where a display exists, shows it in a box with that caption.
int MessageBox(HWND owner, const char* text, const char* caption, UINT type);

// [SECTION] Keyboard, timers and the cursor ----------------------------------------------------

// Virtual-key codes: the WParam of WM_KEYDOWN. Letters and digits are their capital ASCII codes.
constexpr WORD VK_BACK = 0x08;
constexpr WORD VK_TAB = 0x09;
constexpr WORD VK_RETURN = 0x0D;
constexpr WORD VK_SHIFT = 0x10;
constexpr WORD VK_CONTROL = 0x11;
constexpr WORD VK_MENU = 0x12;  // Alt
constexpr WORD VK_ESCAPE = 0x1B;
constexpr WORD VK_SPACE = 0x20;
constexpr WORD VK_PRIOR = 0x21;  // Page Up
constexpr WORD VK_NEXT = 0x22;   // Page Down
constexpr WORD VK_END = 0x23;
constexpr WORD VK_HOME = 0x24;
constexpr WORD VK_LEFT = 0x25;
constexpr WORD VK_UP = 0x26;
constexpr WORD VK_RIGHT = 0x27;
constexpr WORD VK_DOWN = 0x28;
constexpr WORD VK_APPS = 0x5D;  // the Menu key
constexpr WORD VK_F1 = 0x70;
constexpr WORD VK_F10 = 0x79;
// '?' as typed, with whichever modifiers the keyboard layout needs for it.
constexpr WORD VK_OEM_2 = 0xBF;

// Negative (high bit set) while the key is down, as of the key message being handled.
std::int16_t GetKeyState(int virtualKey);

// WM_TIMER with the timer's id in WParam comes to the window every `elapse` ms until KillTimer;
// setting a timer again restarts it. Timers die with their window.
UINT SetTimer(HWND hwnd, UINT id, UINT elapse, void* reserved);
BOOL KillTimer(HWND hwnd, UINT id);

// Hides the pointer over the windows (not over dialogs and menus, which keep theirs) while the
// count is below 0; returns the new count. Each call with FALSE must be balanced by one with TRUE.
int ShowCursor(BOOL show);

// [SECTION] Monitors and the overlay ---------------------------------------------------------

using HMONITOR = HANDLE;

struct MONITORINFO {
    RECT rcMonitor{};  // device pixels, on the screen that spans every monitor
    bool primary = false;
    std::string name;          // as the system names it ("HDMI-1")
    double pixelRatio = 1.0;   // device pixels per logical pixel
    double refreshRate = 0.0;  // Hz
    // The picture reaches these device pixels one to one; false where the system is known to
    // resample it (a compositor that scales what it cannot show otherwise).
    bool exact = true;
    int channelBits = 8;  // bits a channel of what the program paints there: 8 or 10
};

// The monitors in the system's order; empty without a display.
std::vector<HMONITOR> EnumDisplayMonitors();
// The monitor a window is on (for a full-screen window the one it covers); 0 when none.
HMONITOR MonitorFromWindow(HWND hwnd);
BOOL GetMonitorInfo(HMONITOR monitor, MONITORINFO* info);
// Moves a full-screen window to cover `monitor`, which becomes the desktop: the desktop window's
// rectangle is then (0, 0, that monitor's size in device pixels). A window whose size changes
// this way is invalidated whole with erasing.
BOOL MoveToMonitor(HWND hwnd, HMONITOR monitor);

enum class OverlayCorner : std::uint8_t { TopLeft, BottomLeft };

// A box of text drawn over the window's client area in a corner, never into its pixels: showing
// or removing it repaints the window. An empty text removes it. Lines end at '\n'; a tab starts a
// line's second column, and the second columns of all lines start at one place.
void SetOverlayText(HWND hwnd, const std::string& text,
                    OverlayCorner corner = OverlayCorner::TopLeft);
// The text on show over the window, empty when none.
std::string GetOverlayText(HWND hwnd);

// [SECTION] Checks for tests ---------------------------------------------------------------------

struct WindowSystemCounts {
    int liveMenus = 0;    // made by CreatePopupMenu and not yet destroyed
    int liveWindows = 0;  // windows, dialogs and their controls
    int misuses = 0;      // stale menu or window handles
};
WindowSystemCounts GetWindowSystemCounts();

}  // namespace platform
