// The window system in memory: the session and its monitors, windows, the
// message queue, painting, icons, the keyboard, timers, the cursor and the overlay.
//
// [SECTION] The session
// [SECTION] Classes and windows
// [SECTION] Messages
// [SECTION] Painting
// [SECTION] Icons, cursors and the error box
// [SECTION] Keyboard, timers and the cursor
// [SECTION] Monitors and the overlay
// [SECTION] Checks for tests
#include <algorithm>
#include <cstdio>

#include "platform/null/null_internal.h"
#include "platform/resources.h"
#include "platform/winsys_impl.h"

namespace platform::null {

// [SECTION] The session --------------------------------------------------------------------------

namespace {

// Returns a reference so that the constructor and destructor of WindowSystem can set and clear the
// pointer. The session itself belongs to WindowSystem::Impl.
Session*& SessionSlot() {
    static Session* session = nullptr;
    return session;
}

// Answers the desktop module for our windows.
struct Hooks final : WindowHooks {
    bool GetWindowRect(HWND hwnd, RECT& rect) override {
        const WindowRec* rec = FindWindow(hwnd);
        if (!rec) return false;
        // The client rectangle is relative to the window, so its right and bottom are added to the
        // origin: an origin x of 10 and a right of 200 give a right edge of 210.
        rect = RECT{rec->origin.x, rec->origin.y, std::int16_t(rec->origin.x + rec->client.right),
                    std::int16_t(rec->origin.y + rec->client.bottom)};
        return true;
    }
    HDC GetDC(HWND hwnd) override {
        WindowRec* rec = FindWindow(hwnd);
        return rec && rec->surface ? CreateSurfaceContext(*rec->surface) : 0;
    }
};

// A monitor's handle is this base plus its index, so index 1 is 0x11 and 0 is left to mean no
// monitor.
constexpr HMONITOR kFirstMonitor = 0x10;

// Makes monitor `index` the desktop: a new screen of its size, shared by every full-screen window,
// which moves there and is erased and painted whole. Without monitors there is no screen.
void UseMonitor(Session& s, std::size_t index) {
    // The old surface is kept alive to the end of the function: its address is how the loop below
    // recognises the full-screen windows, and the new surface cannot be given the same address
    // meanwhile.
    std::unique_ptr<Surface> old = std::move(s.screen);
    // The desktop scope was set up on the old screen, so it ends while that surface still exists.
    s.desktop.reset();
    s.desktopMonitor = index;
    POINT origin{};
    if (index < s.monitors.size()) {
        const Monitor& m = s.monitors[index];
        // The size is held within 1 to 32767, so that it fits the 16-bit client rectangle below; a
        // width of 0 gives a surface one pixel wide.
        s.screen = std::make_unique<Surface>(std::clamp<int>(m.width, 1, 32767),
                                             std::clamp<int>(m.height, 1, 32767), 0xFFFFFF,
                                             LayoutForDepth(m.channelBits));
        s.desktop.emplace(*s.screen);
        origin = POINT{m.x, m.y};
    }
    for (auto& [hwnd, rec] : s.windows) {
        // Windows with a surface of their own keep it, along with their size and place.
        if (!old || rec.surface != old.get()) continue;
        // Without a screen the surface becomes null and the client area empty, and DeliverOne then
        // passes the window over.
        rec.surface = s.screen.get();
        rec.client =
            s.screen ? RECT{0, 0, std::int16_t(s.screen->Width()), std::int16_t(s.screen->Height())}
                     : RECT{};
        rec.origin = origin;
        rec.invalid = rec.erase = true;
    }
}

}  // namespace

Session* CurrentSession() {
    return SessionSlot();
}

void PostQueue::Push(const Posted& p) {
    {
        // The lock covers the push alone and is released before the wake-up, so a woken waiter
        // does not run straight into a held mutex.
        const std::lock_guard lock(mutex_);
        queue_.push_back(p);
    }
    posted_.notify_all();
}

std::optional<Posted> PostQueue::Pop() {
    // The test for emptiness and the removal share one lock, so a push from another thread cannot
    // fall between them. An empty queue gives nothing at once, without waiting.
    const std::lock_guard lock(mutex_);
    if (queue_.empty()) return std::nullopt;
    const Posted p = queue_.front();
    queue_.pop_front();
    return p;
}

void PostQueue::Clear() {
    const std::lock_guard lock(mutex_);
    queue_.clear();
}

bool PostQueue::Wait(std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    // The condition is tested before waiting and after each wake-up, so a message already queued
    // returns true at once and a spurious wake-up does not end the wait. The message stays queued
    // for Pop.
    return posted_.wait_for(lock, timeout, [this] { return !queue_.empty(); });
}

}  // namespace platform::null

namespace platform {

SessionTables* CurrentTables() {
    null::Session* s = null::CurrentSession();
    return s ? &s->tables : nullptr;
}

struct WindowSystem::Impl {
    null::Session session;
    null::Hooks hooks;
};

WindowSystem::WindowSystem(int& argc, char** argv) : impl_(std::make_unique<Impl>()) {
    null::Session& s = impl_->session;
    // Skips the program's name and joins the other words with single spaces: {"prog", "a", "b"}
    // gives "a b".
    for (int i = 1; i < argc; ++i) {
        if (i > 1) s.commandLine += ' ';
        s.commandLine += argv[i];
    }
    s.monitors = {null::Monitor{}};
    null::UseMonitor(s, 0);
    SetWindowHooks(&impl_->hooks);
    // The session is published last, when its screen and hooks are ready; until here
    // CurrentSession() does not give it.
    null::SessionSlot() = &s;
}

WindowSystem::~WindowSystem() {
    // The windows go while the hooks and the session pointer still stand, because DestroyWindow
    // finds its session through that pointer. The first entry is read anew each turn, as erasing
    // it invalidates its iterator.
    null::Session& s = impl_->session;
    while (!s.windows.empty()) DestroyWindow(s.windows.begin()->first);
    SetWindowHooks(nullptr);
    null::SessionSlot() = nullptr;
}

bool WindowSystem::HasDisplay() const {
    // Follows SetMonitors: an empty list of monitors leaves no screen, and CreateWindowEx and
    // DialogBox then fail.
    return impl_->session.screen != nullptr;
}

const std::string& WindowSystem::CommandLine() const {
    return impl_->session.commandLine;
}

// In memory there is no toolkit, and so none of its options.
int WindowSystem::ToolkitOptionWords(std::string_view) {
    return -1;
}

namespace null {

WindowRec* FindWindow(HWND hwnd) {
    return FindWindowIn(CurrentSession(), hwnd);
}

HWND AddWindow(WindowRec rec) {
    return AddWindowTo(CurrentSession(), std::move(rec));
}

namespace {

// Sends WM_PAINT; a window that did not validate itself (no BeginPaint) is validated here, so
// that the queue cannot paint it for ever, and counted as misuse.
void PaintWindow(HWND hwnd) {
    Deliver(hwnd, WM_PAINT, 0, 0);
    // Looked up again after the delivery, because the handler may have destroyed the window.
    if (WindowRec* rec = FindWindow(hwnd); rec && rec->invalid) {
        rec->invalid = false;
        ++CurrentSession()->misuses;
    }
}

}  // namespace

// Posted messages come before paints, so a window is painted once the queue is empty and several
// invalidations in between cost a single paint.
bool DeliverOne() {
    Session* s = CurrentSession();
    if (!s) return false;
    if (const std::optional<Posted> p = s->posted.Pop()) {
        // A message whose window has gone is dropped, yet true is returned so that the caller
        // comes back for the next one. IsWindow is asked because FindWindow would count the dead
        // handle as misuse.
        if (IsWindow(p->hwnd)) Deliver(p->hwnd, p->msg, p->wParam, p->lParam);
        return true;
    }
    for (const auto& [hwnd, rec] : s->windows)
        if (rec.shown && rec.invalid && rec.surface) {
            // One paint per call, and the loop is left directly after it: the handler may create
            // or destroy windows and so upset the iteration. Among several waiting windows the
            // lowest handle is painted first.
            PaintWindow(hwnd);
            return true;
        }
    return false;
}

}  // namespace null

WindowRecord* FindWindowRecord(HWND hwnd) {
    return null::FindWindow(hwnd);
}

// [SECTION] Classes and windows ------------------------------------------------------------------

using null::CurrentSession;
using null::FindWindow;
using null::WindowRec;

HWND CreateWindowEx(DWORD exStyle, const char* className, const char* title, DWORD style,
                    std::int16_t x, std::int16_t y, std::int16_t w, std::int16_t h, HWND parent,
                    HMENU, HINSTANCE, void*) {
    null::Session* s = CurrentSession();
    const WNDCLASS* cls = FindClass(className);
    HWND hwnd = 0;
    if (s && s->screen && cls && !(style & WS_CHILD)) {
        // The index is good here: UseMonitor makes a screen when desktopMonitor names an entry of
        // the list, and none otherwise.
        const null::Monitor& m = s->monitors[s->desktopMonitor];
        WindowRec rec;
        static_cast<WindowRecord&>(rec) = TopLevelRecord(*cls, title, style, exStyle, x, y, w, h,
                                                         parent, *s->screen, POINT{m.x, m.y});
        hwnd = null::AddWindow(std::move(rec));
        // The record is already in the table, so the handler can use its handle. An answer of -1
        // refuses the window, which is then destroyed, and the caller gets 0.
        if (hwnd && SendMessage(hwnd, WM_CREATE, 0, 0) == -1) {
            DestroyWindow(hwnd);
            hwnd = 0;
        }
    }
    // Recorded after the creation because the handle is part of the record; calls made by the
    // WM_CREATE handler therefore stand before this one.
    RecordCall(Call{
        "CreateWindowEx", {std::int32_t(exStyle), std::int32_t(style), x, y, w, h, parent}, hwnd});
    return hwnd;
}

BOOL DestroyWindow(HWND hwnd) {
    null::Session* s = CurrentSession();
    WindowRec* rec = FindWindow(hwnd);
    if (!s || !rec) return FALSE;
    EndWindowAndControls(s->windows, hwnd);
    // Erased by handle and not through `rec`, which may no longer be valid after the step above;
    // erasing a handle that has already gone does nothing.
    s->windows.erase(hwnd);  // with its timers
    return TRUE;
}

// Asks the map directly, so a dead handle is answered with FALSE and not counted as misuse.
BOOL IsWindow(HWND hwnd) {
    null::Session* s = CurrentSession();
    return s && s->windows.contains(hwnd);
}

BOOL ShowWindow(HWND hwnd, int cmdShow) {
    WindowRec* rec = FindWindow(hwnd);
    RecordCall(Call{"ShowWindow", {hwnd, cmdShow}, rec != nullptr});
    if (!rec) return FALSE;
    // Every command but SW_HIDE shows the window. Nothing is painted here; a shown window that is
    // invalid gets its paint from DeliverOne.
    rec->shown = cmdShow != SW_HIDE;
    return TRUE;
}

// [SECTION] Messages -----------------------------------------------------------------------------

LRESULT SendMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    // Paint and erase messages are kept out of the recording. The message itself goes straight to
    // the window, past the queue.
    if (Recording() && msg != WM_PAINT && msg != WM_ERASEBKGND)
        RecordCall(Call{"SendMessage", {hwnd, msg, wParam, lParam}, 0});
    return null::Deliver(hwnd, msg, wParam, lParam);
}

BOOL PostMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    null::Session* s = CurrentSession();
    RecordCall(Call{"PostMessage", {hwnd, msg, wParam, lParam}, s != nullptr});
    if (!s) return FALSE;
    // The handle is not checked here; DeliverOne drops the message if the window is gone by then.
    s->posted.Push(null::Posted{hwnd, msg, wParam, lParam});
    return TRUE;
}

void PostQuitMessage(int exitCode) {
    null::Session* s = CurrentSession();
    RecordCall(Call{"PostQuitMessage", {exitCode}, 0});
    // The quit is a value beside the queue, not a message in it. MessageLoop tests it before each
    // delivery, so messages still posted stay undelivered, and a second call before that test
    // replaces the code.
    if (s) s->quit = exitCode;
}

int MessageLoop() {
    null::Session* s = CurrentSession();
    if (!s) return -1;
    while (!s->quit) {
        if (null::DeliverOne()) continue;
        if (s->idleAnswers.empty()) {
            ++s->misuses;  // nothing is left that could ever end the loop
            return -1;
        }
        // Taken off the queue before it runs, so an answer that enters a message loop of its own
        // meets the next answer there.
        const std::function<void()> answer = std::move(s->idleAnswers.front());
        s->idleAnswers.pop_front();
        answer();
    }
    const int code = *s->quit;
    // Cleared so that a later message loop does not end at once on this quit.
    s->quit.reset();
    return code;
}

// [SECTION] Painting ----------------------------------------------------------------------------

void InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase) {
    WindowRec* rec = FindWindow(hwnd);
    RecordCall(Call{"InvalidateRect", {hwnd, rect != nullptr, erase}, 0});
    if (!rec) return;
    // Every paint of ours redraws the whole client area, so the rectangle does not narrow it.
    rec->invalid = true;
    // A pending erase stays: a later call with `erase` false does not take it back before the
    // paint.
    if (erase) rec->erase = true;
}

// [SECTION] Icons, cursors and the error box ------------------------------------------------------

namespace {
// Loaded icons get this base plus their index in the session's list: 0x200, then 0x201. The stock
// application icon lies just below, so the two cannot collide.
constexpr HICON kFirstIcon = 0x200;
constexpr HICON kApplicationIcon = 0x1FF;
}  // namespace

HICON LoadIcon(HINSTANCE instance, std::uintptr_t name) {
    if (instance == 0) return name == IDI_APPLICATION ? kApplicationIcon : 0;
    null::Session* s = CurrentSession();
    if (!s || name > 0xFFFF) return 0;  // icons are found by number
    const WORD group = WORD(name);
    // An icon loaded before gives its old handle again, so repeated loads do not lengthen the
    // list.
    for (std::size_t i = 0; i < s->icons.size(); ++i)
        if (s->icons[i] == std::pair(instance, group)) return HICON(kFirstIcon + i);
    // The decoded image is dropped; decoding it here makes sure that a handle stands for a usable
    // icon. The list keeps the instance and the number.
    if (!DecodeIconImage(FindIconImage(instance, group))) return 0;
    s->icons.emplace_back(instance, group);
    return HICON(kFirstIcon + s->icons.size() - 1);
}

HCURSOR LoadCursor(HINSTANCE instance, std::uintptr_t name) {
    return instance == 0 && name == IDC_ARROW ? HCURSOR(IDC_ARROW) : 0;
}

// Does not wait for anyone: the text goes to stderr and into the session's list, and IDOK comes
// back at once. Null strings are taken as empty.
int MessageBox(HWND, const char* text, const char* caption, UINT) {
    std::fprintf(stderr, "%s: %s\n", caption ? caption : "", text ? text : "");
    if (null::Session* s = CurrentSession())
        s->messageBoxes.push_back(null::ShownMessage{caption ? caption : "", text ? text : ""});
    return IDOK;
}

// [SECTION] Keyboard, timers and the cursor ----------------------------------------------------

std::int16_t GetKeyState(int virtualKey) {
    const null::Session* s = CurrentSession();
    // 0x8000 sets the top bit, so a key that is down reads as a negative value and one that is up
    // as 0.
    return s && s->keysDown.contains(WORD(virtualKey)) ? std::int16_t(0x8000) : std::int16_t(0);
}

UINT SetTimer(HWND hwnd, UINT id, UINT elapse, void*) {
    WindowRec* rec = FindWindow(hwnd);
    const null::Session* s = CurrentSession();
    RecordCall(Call{"SetTimer", {hwnd, id, elapse}, rec != nullptr});
    if (!rec || !s) return 0;
    // Setting an id again replaces its timer and starts it afresh. At a clock of 500, a period of
    // 50 is due at 550, and a period of 0 at 501.
    rec->timers[id] = null::Timer{elapse, s->now + std::max<UINT>(elapse, 1)};
    return id;
}

BOOL KillTimer(HWND hwnd, UINT id) {
    WindowRec* rec = FindWindow(hwnd);
    RecordCall(Call{"KillTimer", {hwnd, id}, rec != nullptr});
    return rec && rec->timers.erase(id) ? TRUE : FALSE;
}

int ShowCursor(BOOL show) {
    null::Session* s = CurrentSession();
    if (!s) return 0;
    // The new count is returned: from 0, a call with FALSE gives -1, which hides the pointer.
    s->cursorCount += show ? 1 : -1;
    RecordCall(Call{"ShowCursor", {show}, s->cursorCount});
    return s->cursorCount;
}

// [SECTION] Monitors and the overlay ---------------------------------------------------------

std::vector<HMONITOR> EnumDisplayMonitors() {
    std::vector<HMONITOR> out;
    if (const null::Session* s = CurrentSession())
        for (std::size_t i = 0; i < s->monitors.size(); ++i)
            out.push_back(HMONITOR(null::kFirstMonitor + i));
    return out;
}

HMONITOR MonitorFromWindow(HWND hwnd) {
    const null::Session* s = CurrentSession();
    const WindowRec* rec = FindWindow(hwnd);
    if (!s || !rec || s->monitors.empty()) return 0;
    // Full-screen windows cover the desktop's monitor; others are on the one holding their origin.
    std::size_t at = s->desktopMonitor;
    // The desktop's monitor stays the answer when no monitor holds the origin. The far edges are
    // exclusive: a monitor at 0 with width 800 holds x from 0 to 799, and 800 belongs to its
    // neighbour. If monitors overlap, the last match wins.
    if (rec->surface != s->screen.get())
        for (std::size_t i = 0; i < s->monitors.size(); ++i) {
            const null::Monitor& m = s->monitors[i];
            if (rec->origin.x >= m.x && rec->origin.x < m.x + m.width && rec->origin.y >= m.y &&
                rec->origin.y < m.y + m.height)
                at = i;
        }
    return HMONITOR(null::kFirstMonitor + at);
}

BOOL GetMonitorInfo(HMONITOR monitor, MONITORINFO* info) {
    const null::Session* s = CurrentSession();
    const std::size_t i = std::size_t(monitor - null::kFirstMonitor);
    // The handle is compared with the base as well, since the index computed above means nothing
    // for a smaller handle.
    if (!s || !info || monitor < null::kFirstMonitor || i >= s->monitors.size()) return FALSE;
    const null::Monitor& m = s->monitors[i];
    info->rcMonitor = RECT{m.x, m.y, std::int16_t(m.x + m.width), std::int16_t(m.y + m.height)};
    // The primary monitor is the first in the list, even after MoveToMonitor has made another one
    // the desktop.
    info->primary = i == 0;
    info->name = m.name;
    info->pixelRatio = m.pixelRatio;
    info->refreshRate = m.refreshRate;
    info->exact = m.exact;
    // Reports the depth of the layout that a screen on this monitor would get, not the configured
    // number itself.
    info->channelBits = ChannelBits(LayoutForDepth(m.channelBits));
    return TRUE;
}

BOOL MoveToMonitor(HWND hwnd, HMONITOR monitor) {
    null::Session* s = CurrentSession();
    const WindowRec* rec = FindWindow(hwnd);
    const std::size_t i = std::size_t(monitor - null::kFirstMonitor);
    const bool known = s && monitor >= null::kFirstMonitor && i < s->monitors.size();
    RecordCall(Call{"MoveToMonitor", {hwnd, monitor}, rec && known});
    // Windows that do not paint on the screen's surface are refused.
    if (!rec || !known || rec->surface != s->screen.get()) return FALSE;
    // Moving one full-screen window moves them all, as they share the screen. A move to the
    // current desktop succeeds without making a new surface.
    if (i != s->desktopMonitor) null::UseMonitor(*s, i);
    return TRUE;
}

void SetOverlayText(HWND hwnd, const std::string& text, OverlayCorner corner) {
    WindowRec* rec = FindWindow(hwnd);
    // Setting the same text and corner again costs no repaint, so callers may repeat it freely.
    if (!rec || (rec->overlay == text && rec->overlayCorner == corner)) return;
    rec->overlay = text;
    rec->overlayCorner = corner;
    // Shown over the pattern, which is painted again where the box was.
    rec->invalid = true;
}

std::string GetOverlayText(HWND hwnd) {
    const WindowRec* rec = FindWindow(hwnd);
    return rec ? rec->overlay : std::string();
}

namespace null {
OverlayCorner GetOverlayCorner(HWND hwnd) {
    const WindowRec* rec = FindWindow(hwnd);
    return rec ? rec->overlayCorner : OverlayCorner::TopLeft;
}
}  // namespace null

// [SECTION] Checks for tests ---------------------------------------------------------------------

WindowSystemCounts GetWindowSystemCounts() {
    WindowSystemCounts counts;
    if (const null::Session* s = CurrentSession()) {
        counts.liveMenus = int(s->tables.menus.size());
        counts.liveWindows = int(s->windows.size());
        // Misuse is counted in two places, by the session and by its class and menu tables; the
        // sum is what a test sees.
        counts.misuses = s->misuses + s->tables.misuses;
    }
    return counts;
}

namespace null {

void Pump() {
    // A bound, so that a window that keeps invalidating itself fails a test instead of hanging it.
    for (int i = 0; i < 100000; ++i)
        if (!DeliverOne()) return;
    if (Session* s = CurrentSession()) ++s->misuses;
}

int Reset() {
    Session* s = CurrentSession();
    if (!s) return 0;
    while (!s->windows.empty()) DestroyWindow(s->windows.begin()->first);
    const int unused = int(s->idleAnswers.size() + s->menuAnswers.size() + s->dialogAnswers.size());
    s->idleAnswers.clear();
    s->menuAnswers.clear();
    s->dialogAnswers.clear();
    s->posted.Clear();
    s->quit.reset();
    s->keysDown.clear();
    SetMonitors({Monitor{}});
    return unused;
}

void OnIdle(std::function<void()> answer) {
    if (Session* s = CurrentSession()) s->idleAnswers.push_back(std::move(answer));
}

bool AwaitPost(std::chrono::milliseconds timeout) {
    Session* s = CurrentSession();
    return s && s->posted.Wait(timeout);
}

void AdvanceTime(std::uint32_t ms) {
    Session* s = CurrentSession();
    if (!s) return;
    const std::uint64_t end = s->now + ms;
    for (;;) {
        // The timer that falls due first; a handler may set, kill or destroy any of them.
        HWND hwnd = 0;
        UINT id = 0;
        // One past the end, so that the strict comparison below still takes a timer due exactly at
        // `end`. From 0, advancing by 100 fires a 50 ms timer at 50 and at 100, and leaves it due
        // at 150.
        std::uint64_t due = end + 1;
        for (const auto& [h, rec] : s->windows)
            for (const auto& [i, timer] : rec.timers)
                if (timer.due < due) hwnd = h, id = i, due = timer.due;
        if (!hwnd) break;
        // The clock stands at the due time while the handler runs, so a timer it sets counts from
        // that moment and may still fire within this call.
        s->now = due;
        Timer& timer = s->windows.at(hwnd).timers.at(id);
        // Moved on before the delivery, because the handler may kill the timer and leave the
        // reference dangling. The minimum of 1 keeps a zero period from firing for ever at the
        // same instant.
        timer.due = due + std::max<UINT>(timer.period, 1);
        Deliver(hwnd, WM_TIMER, WPARAM(id), 0);
    }
    s->now = end;
}

std::optional<UINT> TimerPeriod(HWND hwnd, UINT id) {
    const WindowRec* rec = FindWindow(hwnd);
    if (!rec) return std::nullopt;
    auto it = rec->timers.find(id);
    return it == rec->timers.end() ? std::nullopt : std::optional<UINT>(it->second.period);
}

void Expose(HWND hwnd) {
    WindowRec* rec = FindWindow(hwnd);
    if (!rec || !rec->shown) return;
    rec->invalid = rec->erase = true;
    // Painted directly, so posted messages stay waiting in the queue.
    PaintWindow(hwnd);
}

void PressKey(HWND hwnd, WORD vk, std::initializer_list<WORD> held) {
    Session* s = CurrentSession();
    if (!s) return;
    const std::set<WORD> before = s->keysDown;
    // Replaces the set instead of adding to it: keys that were down before count as up during the
    // message unless `held` names them.
    s->keysDown = std::set<WORD>(held);
    SendMessage(hwnd, WM_KEYDOWN, vk, LPARAM(MAKELONG(1, 0)));
    // The session is fetched again, because the handler may have ended it.
    if ((s = CurrentSession())) s->keysDown = before;
}

int CursorCount() {
    const Session* s = CurrentSession();
    return s ? s->cursorCount : 0;
}

void SetMonitors(std::vector<Monitor> monitors) {
    Session* s = CurrentSession();
    if (!s) return;
    s->monitors = std::move(monitors);
    // An empty list makes index 0 invalid, which leaves the session without a screen.
    UseMonitor(*s, 0);
}

Surface* WindowSurface(HWND hwnd) {
    WindowRec* rec = FindWindow(hwnd);
    return rec ? rec->surface : nullptr;
}

std::vector<COLORREF> Capture(HWND hwnd) {
    std::vector<COLORREF> out;
    Surface* surface = WindowSurface(hwnd);
    if (!surface) return out;
    const auto pixels = surface->Pixels();  // flushed
    out.reserve(pixels.size());
    // The conversion needs the surface's layout, since that depends on the monitor's depth.
    for (std::uint32_t p : pixels) out.push_back(ColorFromPixel(p, surface->Layout()));
    return out;
}

const std::vector<ShownMessage>& MessageBoxes() {
    // Gives the returned reference something to refer to when there is no session.
    static const std::vector<ShownMessage> none;
    const Session* s = CurrentSession();
    return s ? s->messageBoxes : none;
}

}  // namespace null

}  // namespace platform
