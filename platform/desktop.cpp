// The desktop window of this thread's screen.
#include "platform/desktop.h"

namespace platform {

namespace {
// Calls on this handle never reach the hooks, so a toolkit window must not use the value 1.
constexpr HWND kDesktop = 1;

struct Desktop {
    Surface* screen = nullptr;
    WindowHooks* hooks = nullptr;
};
Desktop& D() {
    // One per thread, so a scope or hooks set on one thread leave the others without either.
    thread_local Desktop desktop;
    return desktop;
}
}  // namespace

HWND GetDesktopWindow() {
    RecordCall(Call{"GetDesktopWindow", {}, kDesktop});
    return kDesktop;
}

BOOL GetWindowRect(HWND hwnd, RECT* rect) {
    RECT r{};
    bool ok = false;
    if (hwnd == kDesktop && D().screen) {
        r = RECT{0, 0, std::int16_t(D().screen->Width()), std::int16_t(D().screen->Height())};
        ok = true;
    } else if (hwnd != kDesktop && D().hooks) {
        ok = D().hooks->GetWindowRect(hwnd, r);
    }
    // On failure the caller's rectangle stays untouched.
    if (ok && rect) *rect = r;
    RecordCall(Call{"GetWindowRect", {hwnd, r.left, r.top, r.right, r.bottom}, ok});
    return ok;
}

HDC GetDC(HWND hwnd) {
    HDC hdc = 0;
    if (hwnd == kDesktop && D().screen)
        hdc = CreateSurfaceContext(*D().screen);
    else if (hwnd != kDesktop && D().hooks)
        hdc = D().hooks->GetDC(hwnd);
    RecordCall(Call{"GetDC", {hwnd}, hdc});
    return hdc;
}

int ReleaseDC(HWND hwnd, HDC hdc) {
    // The window is only logged; the context is freed through the object table whichever window it
    // came from.
    ReleaseSurfaceContext(hdc);
    RecordCall(Call{"ReleaseDC", {hwnd, hdc}, 1});
    return 1;
}

// The screen being replaced is kept, so scopes nest; they must end in reverse order, on the thread
// that made them.
DesktopScope::DesktopScope(Surface& screen) : previous_(D().screen) {
    D().screen = &screen;
}
DesktopScope::~DesktopScope() {
    D().screen = previous_;
}

SurfaceDC::SurfaceDC(Surface& surface) : hdc_(CreateSurfaceContext(surface)) {}
SurfaceDC::~SurfaceDC() {
    ReleaseSurfaceContext(hdc_);
}

void SetWindowHooks(WindowHooks* hooks) {
    // Not owned: the hooks must outlive their use here, or be replaced by null first.
    D().hooks = hooks;
}

}  // namespace platform
