/*
 * Runs the full-screen pattern window: menu, keys, mouse, slideshow, overlay and pointer. Messages
 * enter through Respond, which looks them up in two tables and then in the base class. Menu
 * choices, pattern keys and slideshow ticks all become commands that end in ShowPattern, which
 * stores the id in testId_ and invalidates the window for Paint to draw. Three timers share
 * WMTimer, and UserInput is the common point where a click or key stops the slideshow and removes
 * the overlay.
 */
#include "shell/karolux_window.h"

#include "platform/desktop.h"
#include "platform/resources.h"
#include "render/render.h"
#include "shell/about_dlg.h"
#include "shell/commands.h"
#include "shell/keys.h"

#include <algorithm>
#include <cstdio>
#include <string>

namespace shell {

using namespace platform;

namespace {

// Rows bind a message or command number, offset by WM_FIRST or CM_FIRST so that the two ranges
// stay apart, to a method. Respond searches this table before kAddedResponses.
constexpr TResponse<TKaroluxWindow> kResponses[] = {
    {WM_FIRST + WM_LBUTTONDOWN, &TKaroluxWindow::WMLButtonDown, "WMLButtonDown"},
    {WM_FIRST + WM_RBUTTONDOWN, &TKaroluxWindow::WMRButtonDown, "WMRButtonDown"},
    {CM_FIRST + CM_QUIT, &TKaroluxWindow::CMQuit, "CMQuit"},
    {CM_FIRST + CM_ABOUT, &TKaroluxWindow::CMAbout, "CMAbout"},
    {CM_FIRST + CM_KAROLUX, &TKaroluxWindow::CMCM_KAROLUX, "CMCM_KAROLUX"},
    {CM_FIRST + CM_GRID, &TKaroluxWindow::CMCM_GRID, "CMCM_GRID"},
    {CM_FIRST + CM_GAMMA, &TKaroluxWindow::CMCM_GAMMA, "CMCM_GAMMA"},
    {CM_FIRST + CM_SHADE, &TKaroluxWindow::CMCM_SHADE, "CMCM_SHADE"},
    {CM_FIRST + CM_WHITE, &TKaroluxWindow::CMCM_WHITE, "CMCM_WHITE"},
    {CM_FIRST + CM_DOTS, &TKaroluxWindow::CMCM_DOTS, "CMCM_DOTS"},
    {CM_FIRST + CM_DOTS2, &TKaroluxWindow::CMCM_DOTS2, "CMCM_DOTS2"},
    {CM_FIRST + CM_GRAY25, &TKaroluxWindow::CMCM_GRAY25, "CMCM_GRAY25"},
    {CM_FIRST + CM_GRAY50, &TKaroluxWindow::CMCM_GRAY50, "CMCM_GRAY50"},
    {CM_FIRST + CM_GRAY75, &TKaroluxWindow::CMCM_GRAY75, "CMCM_GRAY75"},
    {CM_FIRST + CM_BLACK, &TKaroluxWindow::CMCM_BLACK, "CMCM_BLACK"},
    {CM_FIRST + CM_RED, &TKaroluxWindow::CMCM_RED, "CMCM_RED"},
    {CM_FIRST + CM_GREEN, &TKaroluxWindow::CMCM_GREEN, "CMCM_GREEN"},
    {CM_FIRST + CM_BLUE, &TKaroluxWindow::CMCM_BLUE, "CMCM_BLUE"},
    {CM_FIRST + CM_HLINES, &TKaroluxWindow::CMCM_HLINES, "CMCM_HLINES"},
    {CM_FIRST + CM_VLINES, &TKaroluxWindow::CMCM_VLINES, "CMCM_VLINES"},
    {CM_FIRST + CM_WHITEBANDS, &TKaroluxWindow::CMCM_WHITEBANDS, "CMCM_WHITEBANDS"},
    {CM_FIRST + CM_HVLINES, &TKaroluxWindow::CMCM_HVLINES, "CMCM_HVLINES"},
};

// The added pattern commands share one method, which tells them apart by the id in the message. A
// new pattern of this kind needs its row here as well as its menu entry, or the command finds no
// method in these tables.
constexpr TResponse<TKaroluxWindow> kAddedResponses[] = {
    {WM_FIRST + WM_CREATE, &TKaroluxWindow::WMCreate, "WMCreate"},
    {WM_FIRST + WM_KEYDOWN, &TKaroluxWindow::WMKeyDown, "WMKeyDown"},
    {WM_FIRST + WM_MBUTTONDOWN, &TKaroluxWindow::WMMButtonDown, "WMMButtonDown"},
    {WM_FIRST + WM_MOUSEMOVE, &TKaroluxWindow::WMMouseMove, "WMMouseMove"},
    {WM_FIRST + WM_TIMER, &TKaroluxWindow::WMTimer, "WMTimer"},
    {CM_FIRST + CM_COLOURBARS, &TKaroluxWindow::CMMorePattern, "CMMorePattern"},
    {CM_FIRST + CM_BLACKLEVEL, &TKaroluxWindow::CMMorePattern, "CMMorePattern"},
    {CM_FIRST + CM_WHITELEVEL, &TKaroluxWindow::CMMorePattern, "CMMorePattern"},
    {CM_FIRST + CM_RAMPS, &TKaroluxWindow::CMMorePattern, "CMMorePattern"},
    {CM_FIRST + CM_GRAYSTEPS, &TKaroluxWindow::CMMorePattern, "CMMorePattern"},
    {CM_FIRST + CM_CYAN, &TKaroluxWindow::CMMorePattern, "CMMorePattern"},
    {CM_FIRST + CM_MAGENTA, &TKaroluxWindow::CMMorePattern, "CMMorePattern"},
    {CM_FIRST + CM_YELLOW, &TKaroluxWindow::CMMorePattern, "CMMorePattern"},
    {CM_FIRST + CM_ZONEPLATE, &TKaroluxWindow::CMMorePattern, "CMMorePattern"},
};

// Fills `menu` in the order of `entries`. The submenu handles and the picture matter only for
// entries flagged MF_POPUP or MF_BITMAP; the three submenus have neither, so they are built with
// zeros.
void AppendEntries(HMENU menu, std::span<const MenuEntry> entries, HMENU color, HMENU lines,
                   HMENU more, HBITMAP picture) {
    for (const MenuEntry& e : entries) {
        // For a bitmap entry the last argument is the picture's handle instead of text, and for a
        // popup entry the id's place takes the submenu's handle. A popup entry marked neither
        // Color nor Lines gets `more`.
        if (e.flags & MF_BITMAP)
            AppendMenu(menu, e.flags, e.id, picture);
        else if (e.flags & MF_POPUP)
            AppendMenu(menu, e.flags,
                       e.submenu == Submenu::Color   ? color
                       : e.submenu == Submenu::Lines ? lines
                                                     : more,
                       e.text);
        else
            AppendMenu(menu, e.flags, e.id, e.text);
    }
}

}  // namespace

// Sets the creation attributes to cover the desktop from its top left, then builds the menus once
// for the life of the window.
TKaroluxWindow::TKaroluxWindow(TWindowsObject* AParent, const char* AName, StartOptions start)
    : TWindow(AParent, AName), start_(start) {
    const HWND hwnd = GetDesktopWindow();
    RECT r;
    GetWindowRect(hwnd, &r);
    Attr.X = 0;
    Attr.Y = 0;
    Attr.W = r.right;
    Attr.H = r.bottom;
    Attr.Style = WS_POPUP | WS_MAXIMIZE | WS_BORDER;
    Attr.ExStyle = WS_EX_TOPMOST;
    // A pattern's id is its menu command's id, so the start option and the menu use the same
    // numbers.
    testId_ = start_.pattern.value_or(CM_KAROLUX);
    hbmpAbout_ = platform::Bitmap(LoadBitmap(Instance(), "ABOUTBMP"));

    // The submenus and the picture must exist before the main menu is filled, since its entries
    // take their handles.
    smColor_ = CreatePopupMenu();
    AppendEntries(smColor_, kColorMenu, 0, 0, 0, 0);
    smLines_ = CreatePopupMenu();
    AppendEntries(smLines_, kLinesMenu, 0, 0, 0, 0);
    smMore_ = CreatePopupMenu();
    AppendEntries(smMore_, kMoreMenu, 0, 0, 0, 0);
    aMenu_ = CreatePopupMenu();
    AppendEntries(aMenu_, kMainMenu, smColor_, smLines_, smMore_, hbmpAbout_.get());
}

TKaroluxWindow::~TKaroluxWindow() {
    // ShowCursor keeps a count rather than a flag, so the one hide still outstanding must be
    // undone here or the pointer would stay hidden after the window goes.
    if (cursorHidden_) ShowCursor(TRUE);
    DestroyMenu(aMenu_);  // and the submenus attached to it; the picture goes after
}

void TKaroluxWindow::GetWindowClass(WNDCLASS& wndcl) {
    // The base fills in the whole class first; done afterwards, it could overwrite the icon set
    // below.
    TWindow::GetWindowClass(wndcl);
    wndcl.hIcon = LoadIcon(Instance(), MAKEINTRESOURCE(kIcon));
}

const char* TKaroluxWindow::GetClassName() {
    return "KvzCl1";
}

void TKaroluxWindow::Paint(HDC hdc, PAINTSTRUCT&) {
    render::Paint(hdc, testId_, Instance());
}

bool TKaroluxWindow::Respond(WORD key, RTMessage Msg) {
    // A click ends the slideshow and takes the overlay away, and then does what it always does.
    if (key == WM_FIRST + WM_LBUTTONDOWN || key == WM_FIRST + WM_RBUTTONDOWN ||
        key == WM_FIRST + WM_MBUTTONDOWN)
        UserInput();
    // The first handler that accepts the message ends the search, so the base class sees only what
    // both tables leave. Keys aren't in the test above because WMKeyDown must note which overlay
    // is up before UserInput clears it.
    return RespondFrom(ResponseTable(), *this, key, Msg) ||
           RespondFrom(AddedResponseTable(), *this, key, Msg) || TWindow::Respond(key, Msg);
}

void TKaroluxWindow::WMLButtonDown(RTMessage Msg) {
    // The halves of LParam are unsigned; the casts restore the sign, so that 0xFFFF is read as -1
    // and not as 65535.
    POINT p{std::int16_t(LOWORD(Msg.LParam)), std::int16_t(HIWORD(Msg.LParam))};
    ClientToScreen(HWindow, &p);
    // The offsets move the menu up and left of the click: a click at (500, 300) on the screen asks
    // for (480, 255).
    TrackPopupMenu(aMenu_, TPM_LEFTBUTTON, std::int16_t(p.x + kMenuOffsetX),
                   std::int16_t(p.y + kMenuOffsetY), 0, HWindow, nullptr);
}

void TKaroluxWindow::WMRButtonDown(RTMessage) {
    SendMessage(HWindow, WM_CLOSE, 0, 0);
}

void TKaroluxWindow::CMQuit(RTMessage) {
    SendMessage(HWindow, WM_CLOSE, 0, 0);
}

void TKaroluxWindow::CMAbout(RTMessage) {
    GetApplication()->ExecDialog(new TAboutDlg(this, kAboutDialog, nullptr));
}

// The pattern commands: each selects its pattern and has the whole window erased and repainted.
void TKaroluxWindow::CMCM_KAROLUX(RTMessage) {
    ShowPattern(CM_KAROLUX);
}
void TKaroluxWindow::CMCM_GRID(RTMessage) {
    ShowPattern(CM_GRID);
}
void TKaroluxWindow::CMCM_GAMMA(RTMessage) {
    ShowPattern(CM_GAMMA);
}
void TKaroluxWindow::CMCM_SHADE(RTMessage) {
    ShowPattern(CM_SHADE);
}
void TKaroluxWindow::CMCM_WHITE(RTMessage) {
    ShowPattern(CM_WHITE);
}
void TKaroluxWindow::CMCM_DOTS(RTMessage) {
    ShowPattern(CM_DOTS);
}
void TKaroluxWindow::CMCM_DOTS2(RTMessage) {
    ShowPattern(CM_DOTS2);
}
void TKaroluxWindow::CMCM_GRAY25(RTMessage) {
    ShowPattern(CM_GRAY25);
}
void TKaroluxWindow::CMCM_GRAY50(RTMessage) {
    ShowPattern(CM_GRAY50);
}
void TKaroluxWindow::CMCM_GRAY75(RTMessage) {
    ShowPattern(CM_GRAY75);
}
void TKaroluxWindow::CMCM_BLACK(RTMessage) {
    ShowPattern(CM_BLACK);
}
void TKaroluxWindow::CMCM_RED(RTMessage) {
    ShowPattern(CM_RED);
}
void TKaroluxWindow::CMCM_GREEN(RTMessage) {
    ShowPattern(CM_GREEN);
}
void TKaroluxWindow::CMCM_BLUE(RTMessage) {
    ShowPattern(CM_BLUE);
}
void TKaroluxWindow::CMCM_HLINES(RTMessage) {
    ShowPattern(CM_HLINES);
}
void TKaroluxWindow::CMCM_VLINES(RTMessage) {
    ShowPattern(CM_VLINES);
}
void TKaroluxWindow::CMCM_WHITEBANDS(RTMessage) {
    ShowPattern(CM_WHITEBANDS);
}
void TKaroluxWindow::CMCM_HVLINES(RTMessage) {
    ShowPattern(CM_HVLINES);
}
// The "More patterns" submenu's entries, which the response table binds by their ids.
void TKaroluxWindow::CMMorePattern(RTMessage Msg) {
    // For a command, WParam holds the menu id, which is also the pattern's id.
    ShowPattern(Msg.WParam);
}

std::span<const TResponse<TKaroluxWindow>> TKaroluxWindow::ResponseTable() {
    return kResponses;
}

std::span<const TResponse<TKaroluxWindow>> TKaroluxWindow::AddedResponseTable() {
    return kAddedResponses;
}

// [SECTION] The keyboard, the monitor of choice, the overlay and the pointer ----------------------

void TKaroluxWindow::WMCreate(RTMessage Msg) {
    // Zero lets creation go on; -1 would have the window destroyed.
    Msg.Result = 0;
    // Started here as well as on movement, so the pointer also hides when the mouse is never
    // touched.
    SetTimer(HWindow, kCursorTimer, kCursorIdleMs, nullptr);
    // Before the window is first shown: it opens on the monitor of choice.
    if (start_.monitor) MoveToMonitor(HWindow, start_.monitor);
    if (start_.slideshowMs) {
        // StartSlideshowPart takes its period from this count, so it must be set first. A
        // slideshowMs of zero leaves the count alone and no slideshow starts.
        slideshowLeftMs_ = start_.slideshowMs;
        StartSlideshowPart();
    }
    if (start_.startHint) ShowOverlay(Overlay::StartHint);
}

// Every key goes through the commands the menu sends, so that nothing draws differently.
void TKaroluxWindow::WMKeyDown(RTMessage Msg) {
    const WORD key = Msg.WParam;
    // Left before UserInput, so pressing Shift alone ends neither the slideshow nor the overlay;
    // its state is read together with the key that follows.
    if (IsModifierKey(key)) return;
    // Any key ends the slideshow and the overlay; the key that shows a box, while that box is up,
    // only takes it away.
    const Overlay shown = overlay_;
    // This resets overlay_, which is why its value was copied first. It also comes before the
    // lookup, so a key with no action still dismisses the overlay.
    UserInput();
    // GetKeyState sets the top bit while a key is down, which makes the signed result negative.
    const auto action = FindKeyAction(key, GetKeyState(VK_SHIFT) < 0);
    if (!action) return;
    switch (*action) {
        case KeyAction::Close:
            SendMessage(HWindow, WM_COMMAND, CM_QUIT, 0);
            break;
        case KeyAction::Next:
            // SendMessage returns only after the command has been handled, so testId_ already
            // names the new pattern when the next key arrives.
            SendMessage(HWindow, WM_COMMAND, StepPattern(testId_, 1), 0);
            break;
        case KeyAction::Previous:
            SendMessage(HWindow, WM_COMMAND, StepPattern(testId_, -1), 0);
            break;
        case KeyAction::TestCard:
            SendMessage(HWindow, WM_COMMAND, CM_KAROLUX, 0);
            break;
        case KeyAction::Menu:
            OpenMenuAtCentre();
            break;
        case KeyAction::About:
            SendMessage(HWindow, WM_COMMAND, CM_ABOUT, 0);
            break;
        case KeyAction::NextMonitor:
            MoveToNextMonitor();
            break;
        case KeyAction::Overlay:
            // With the facts up, UserInput has just removed them and this leaves them off; with
            // the help up, the same key replaces it with the facts.
            if (shown != Overlay::Facts) ShowOverlay(Overlay::Facts);
            break;
        case KeyAction::Help:
            if (shown != Overlay::Help) ShowOverlay(Overlay::Help);
            break;
    }
}

void TKaroluxWindow::WMMButtonDown(RTMessage) {
    MoveToNextMonitor();
}

// The pointer hides when it has rested over the pattern for a while and shows when it moves. A
// move message at the same place (the system sends them on showing and raising) is no movement.
void TKaroluxWindow::WMMouseMove(RTMessage Msg) {
    // LParam packs both coordinates, so one comparison covers x and y.
    if (Msg.LParam == lastMouse_) return;
    lastMouse_ = Msg.LParam;
    if (cursorHidden_) {
        ShowCursor(TRUE);
        cursorHidden_ = false;
    }
    // Setting a timer under an id already in use restarts it, so the idle time counts from the
    // last movement.
    SetTimer(HWindow, kCursorTimer, kCursorIdleMs, nullptr);
}

void TKaroluxWindow::WMTimer(RTMessage Msg) {
    if (Msg.WParam == kOverlayTimer) {
        // This also kills the timer, so an overlay's time runs out once and doesn't repeat.
        HideOverlay();
    } else if (Msg.WParam == kSlideshowTimer && slideshowLeftMs_) {
        // A pause longer than kLongestTimerMs is run in parts, and `part` is the one that has just
        // ended. If the longest part were 60 s, a pause of 150 s would run as 60, 60 and 30. A
        // tick that arrives after UserInput has zeroed the count never gets here.
        const std::uint32_t part = std::min(slideshowLeftMs_, kLongestTimerMs);
        slideshowLeftMs_ -= part;
        if (slideshowLeftMs_ == 0) {
            // Refilled with the full pause for the next pattern. In the 150 s example the
            // comparison below then finds 60 against the 30 just ended and sets the longer period
            // again.
            slideshowLeftMs_ = start_.slideshowMs;
            // A command doesn't pass through UserInput, so the slideshow doesn't stop itself by
            // stepping.
            SendMessage(HWindow, WM_COMMAND, StepPattern(testId_, 1), 0);
        }
        // The timer runs on with the same period unless the next part is another.
        if (std::min(slideshowLeftMs_, kLongestTimerMs) != part) StartSlideshowPart();
    } else if (Msg.WParam == kCursorTimer) {
        // Once the pointer is hidden no more ticks are needed; the next movement starts the timer
        // again.
        KillTimer(HWindow, kCursorTimer);
        // Hiding twice would lower the count by two, and the single show in WMMouseMove wouldn't
        // bring the pointer back.
        if (!cursorHidden_) {
            ShowCursor(FALSE);
            cursorHidden_ = true;
        }
    }
}

// The keyboard's way to the same menu. It takes the middle of the client area, (960, 540) for 1920
// x 1080, and leaves out the click offsets, as there is no click to be relative to.
void TKaroluxWindow::OpenMenuAtCentre() {
    RECT r;
    GetClientRect(HWindow, &r);
    POINT p{std::int16_t(r.right / 2), std::int16_t(r.bottom / 2)};
    ClientToScreen(HWindow, &p);
    TrackPopupMenu(aMenu_, TPM_LEFTBUTTON, p.x, p.y, 0, HWindow, nullptr);
}

void TKaroluxWindow::MoveToNextMonitor() {
    const std::vector<HMONITOR> monitors = EnumDisplayMonitors();
    // With one monitor there is nowhere to go, and the overlay is left as it is.
    if (monitors.size() < 2) return;
    HideOverlay();  // it names the monitor being left
    const HMONITOR here = MonitorFromWindow(HWindow);
    // Finds this monitor's place in the list; the remainder below wraps round, so with three
    // monitors index 2 leads to (2 + 1) % 3 = 0, the first.
    std::size_t i = 0;
    while (i < monitors.size() && monitors[i] != here) ++i;
    // The window system erases and repaints the window on its new monitor.
    MoveToMonitor(HWindow, monitors[(i + 1) % monitors.size()]);
}

// Builds the text for the box asked for, then records it in overlay_ so that a later key can tell
// which box is up.
void TKaroluxWindow::ShowOverlay(Overlay what) {
    std::string text;
    OverlayCorner corner = OverlayCorner::TopLeft;
    if (what == Overlay::Facts) {
        const HMONITOR here = MonitorFromWindow(HWindow);
        MONITORINFO info;
        if (!GetMonitorInfo(here, &info)) {
            // When the monitor can't be queried, the name becomes a question mark and the
            // desktop's rectangle stands in for the size.
            info.name.assign(1, '?');
            GetWindowRect(GetDesktopWindow(), &info.rcMonitor);
        }
        // Numbered as --monitor takes them.
        const std::vector<HMONITOR> monitors = EnumDisplayMonitors();
        const auto at = std::find(monitors.begin(), monitors.end(), here);
        // Counted from 1; 0 says that the monitor isn't in the list.
        const int number = at == monitors.end() ? 0 : int(at - monitors.begin()) + 1;
        // The monitor's own size: where the system resamples the picture, not the size drawn at.
        const RECT screen = info.rcMonitor;
        // snprintf cuts a longer text to fit and still ends it with a null, so a long monitor name
        // may cost the last lines but can't overrun the buffer.
        char facts[320];
        std::snprintf(facts, sizeof facts,
                      "Monitor %d: %s\n%d x %d device pixels, %s\npixel ratio %g\n%.2f Hz\n%d bits "
                      "a channel\n%.*s",
                      number, info.name.c_str(), screen.right - screen.left,
                      screen.bottom - screen.top, info.exact ? "1:1" : "not 1:1 (scaled)",
                      info.pixelRatio, info.refreshRate, info.channelBits,
                      int(PatternName(testId_).size()), PatternName(testId_).data());
        text = facts;
    } else if (what == Overlay::Help) {
        // A tab separates the input from what it does, one row to a line.
        for (const HelpRow& row : kHelpRows)
            text += std::string(row.input) + "\t" + std::string(row.does) + "\n";
        text += kHelpLastLine;
    } else if (what == Overlay::StartHint) {
        text = kStartHint;
        corner = OverlayCorner::BottomLeft;
    }
    overlay_ = what;
    SetOverlayText(HWindow, text, corner);
    // The help stays until the next key or click; the others go by themselves too.
    if (what != Overlay::Help) SetTimer(HWindow, kOverlayTimer, kOverlayMs, nullptr);
}

// Stops the timer along with the box; a timer left running could take away a box shown later, such
// as the help, which has no time limit of its own.
void TKaroluxWindow::HideOverlay() {
    KillTimer(HWindow, kOverlayTimer);
    SetOverlayText(HWindow, "");
    overlay_ = Overlay::None;
}

// Does nothing when neither is active. The zero count marks the slideshow as ended, and WMTimer
// tests it before acting on a slideshow tick.
void TKaroluxWindow::UserInput() {
    if (slideshowLeftMs_) {
        KillTimer(HWindow, kSlideshowTimer);
        slideshowLeftMs_ = 0;
    }
    if (overlay_ != Overlay::None) HideOverlay();
}

// Needs a nonzero slideshowLeftMs_. It times the whole remainder or the longest part, whichever is
// shorter, and WMTimer subtracts that same amount when it has run.
void TKaroluxWindow::StartSlideshowPart() {
    SetTimer(HWindow, kSlideshowTimer, UINT(std::min(slideshowLeftMs_, kLongestTimerMs)), nullptr);
}

// Only marks the window; the drawing happens when Paint is next called and reads testId_. TRUE
// asks for the background to be erased, so nothing of the old pattern stays where the new one
// doesn't draw.
void TKaroluxWindow::ShowPattern(WORD id) {
    testId_ = id;
    InvalidateRect(HWindow, nullptr, TRUE);
}

// Gives 0 when there is no application object, so the constructor, which loads the picture through
// it, doesn't follow a null pointer.
HINSTANCE TKaroluxWindow::Instance() const {
    return GetApplication() ? GetApplication()->hInstance : 0;
}

}  // namespace shell
