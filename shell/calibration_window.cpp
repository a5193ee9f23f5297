#include "shell/calibration_window.h"

#include <cstdio>
#include <functional>
#include <string>

#include "platform/desktop.h"
#include "shell/commands.h"
#include "shell/keys.h"

namespace shell {

using namespace platform;

namespace {

constexpr TResponse<TCalibrationWindow> kResponses[] = {
    {WM_FIRST + WM_CREATE, &TCalibrationWindow::WMCreate, "WMCreate"},
    {WM_FIRST + WM_LBUTTONDOWN, &TCalibrationWindow::WMLButtonDown, "WMLButtonDown"},
    {WM_FIRST + WM_KEYDOWN, &TCalibrationWindow::WMKeyDown, "WMKeyDown"},
    {WM_FIRST + WM_MOUSEMOVE, &TCalibrationWindow::WMMouseMove, "WMMouseMove"},
    {WM_FIRST + WM_TIMER, &TCalibrationWindow::WMTimer, "WMTimer"},
    {WM_FIRST + TCalibrationWindow::WM_CLIENTCHANGED, &TCalibrationWindow::WMClientChanged,
     "WMClientChanged"},
};

}  // namespace

namespace {
// The calibration picture is all there is to see: no hint over it.
StartOptions NoHint() {
    StartOptions start;
    start.startHint = false;
    return start;
}
// The caller's own `changed`, if any, and then `then`.
calibration::ClientOptions AlsoOnChange(calibration::ClientOptions options,
                                        std::function<void()> then) {
    options.changed = [first = std::move(options.changed), then = std::move(then)] {
        if (first) first();
        then();
    };
    return options;
}
}  // namespace

TCalibrationWindow::TCalibrationWindow(TWindowsObject* AParent, const char* AName,
                                       calibration::Target target,
                                       calibration::ClientOptions options,
                                       platform::HMONITOR monitor)
    : TKaroluxWindow(AParent, AName, NoHint()),
      session_(std::move(target), AlsoOnChange(std::move(options), [this] { WakeUp(); })),
      monitor_(monitor) {}

TCalibrationWindow::~TCalibrationWindow() {
    wakeTarget_ = 0;
    if (cursorHidden_) ShowCursor(TRUE);
}

void TCalibrationWindow::WakeUp() {
    const HWND hwnd = wakeTarget_;
    // One wake-up in the queue is enough: it reads the latest state, however much has changed.
    if (!hwnd || wakePosted_.exchange(true)) return;
    if (!PostMessage(hwnd, WM_CLIENTCHANGED, 0, 0)) wakePosted_ = false;
}

void TCalibrationWindow::Paint(HDC hdc, PAINTSTRUCT&) {
    // Laid out for the monitor's size in device pixels, as the patterns are.
    RECT screen{};
    GetWindowRect(GetDesktopWindow(), &screen);
    session_.Paint(hdc, screen.right, screen.bottom);
    if (const auto latency = session_.Presented()) lastLatency_ = latency;
}

bool TCalibrationWindow::Respond(WORD key, RTMessage Msg) {
    // Commands come only from the menu and the keys, neither of which this mode has.
    if (key >= CM_FIRST) return true;
    return RespondFrom(CalibrationResponseTable(), *this, key, Msg) ||
           TKaroluxWindow::Respond(key, Msg);
}

void TCalibrationWindow::WMCreate(RTMessage Msg) {
    Msg.Result = 0;
    // Before the window is first shown: it opens on the monitor of choice.
    if (monitor_) MoveToMonitor(HWindow, monitor_);
    ShowCursor(FALSE);
    cursorHidden_ = true;
    // What changed before the window could be woken is read here, the rest when it is posted.
    wakeTarget_ = HWindow;
    session_.Update();
}

void TCalibrationWindow::WMLButtonDown(RTMessage) {}

void TCalibrationWindow::WMMouseMove(RTMessage) {}

void TCalibrationWindow::WMKeyDown(RTMessage Msg) {
    const WORD key = Msg.WParam;
    if (IsModifierKey(key)) return;
    const bool overlayShown = !GetOverlayText(HWindow).empty();
    if (overlayShown) HideOverlay();
    const auto action = FindKeyAction(key, GetKeyState(VK_SHIFT) < 0);
    if (action == KeyAction::Close) SendMessage(HWindow, WM_CLOSE, 0, 0);
    if (action == KeyAction::Overlay && !overlayShown) ShowOverlay();
}

void TCalibrationWindow::WMTimer(RTMessage Msg) {
    if (Msg.WParam == kOverlayTimer) HideOverlay();
}

void TCalibrationWindow::WMClientChanged(RTMessage) {
    // Cleared first: a change from now on posts again.
    wakePosted_ = false;
    if (!session_.Update()) return;
    InvalidateRect(HWindow, nullptr, FALSE);  // the paint covers every pixel
    if (!GetOverlayText(HWindow).empty()) SetOverlayText(HWindow, OverlayText());
}

std::span<const TResponse<TCalibrationWindow>> TCalibrationWindow::CalibrationResponseTable() {
    return kResponses;
}

// The monitor's facts as in the other mode, then the connection and the last patch.
std::string TCalibrationWindow::OverlayText() const {
    MONITORINFO info;
    if (!GetMonitorInfo(MonitorFromWindow(HWindow), &info)) info.name.assign(1, '?');
    RECT screen{};
    GetWindowRect(GetDesktopWindow(), &screen);
    char text[256];
    std::snprintf(text, sizeof text, "%s\n%d x %d device pixels\npixel ratio %g\n%.2f Hz\n",
                  info.name.c_str(), screen.right - screen.left, screen.bottom - screen.top,
                  info.pixelRatio, info.refreshRate);
    std::string s = text;
    s += session_.Overlay();
    if (lastLatency_) {
        std::snprintf(text, sizeof text, "\nOn the screen %.1f ms after it came",
                      double(lastLatency_->count()) / 1000.0);
        s += text;
    }
    return s;
}

void TCalibrationWindow::ShowOverlay() {
    SetOverlayText(HWindow, OverlayText());
    SetTimer(HWindow, kOverlayTimer, kOverlayMs, nullptr);
}

void TCalibrationWindow::HideOverlay() {
    KillTimer(HWindow, kOverlayTimer);
    SetOverlayText(HWindow, "");
}

}  // namespace shell
