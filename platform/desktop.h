// The window system as the renderer sees it: the desktop window, whose rectangle is the screen the
// program shows on, and contexts on it. The desktop's context and a full-screen window's context
// draw on the same pixels, so the image after a paint is what the screen shows.
#pragma once

#include "platform/gdi.h"
#include "platform/surface.h"

namespace platform {

HWND GetDesktopWindow();
BOOL GetWindowRect(HWND hwnd, RECT* rect);
// A fresh context (black pen, white brush, origin at the window's top left) on the window.
HDC GetDC(HWND hwnd);
int ReleaseDC(HWND hwnd, HDC hdc);

// Makes `screen` the desktop of this thread while it lives: the desktop window's rectangle is
// (0, 0, width, height) and its context draws on `screen`.
class DesktopScope {
  public:
    explicit DesktopScope(Surface& screen);
    ~DesktopScope();
    DesktopScope(const DesktopScope&) = delete;
    DesktopScope& operator=(const DesktopScope&) = delete;

  private:
    Surface* previous_;
};

// A fresh context on a surface: what a full-screen window's begin-paint hands out. Released with
// the object.
class SurfaceDC {
  public:
    explicit SurfaceDC(Surface& surface);
    ~SurfaceDC();
    SurfaceDC(const SurfaceDC&) = delete;
    SurfaceDC& operator=(const SurfaceDC&) = delete;
    HDC get() const { return hdc_; }

  private:
    HDC hdc_;
};

// For the toolkit layer: contexts on surfaces, and its own windows behind the calls above.
HDC CreateSurfaceContext(Surface& surface);
void ReleaseSurfaceContext(HDC hdc);
// Where the toolkit answers for windows other than the desktop; null: only the desktop exists.
struct WindowHooks {
    virtual ~WindowHooks() = default;
    virtual bool GetWindowRect(HWND hwnd, RECT& rect) = 0;
    virtual HDC GetDC(HWND hwnd) = 0;  // 0 for a window it does not know
};
void SetWindowHooks(WindowHooks* hooks);

}  // namespace platform
