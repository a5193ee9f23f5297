// What the full-screen window's monitor is now, and how truly it reaches it: the compositor's
// choice of output on Wayland, changes of mode, scale and arrangement while the program runs (on
// X and on Wayland), the frame shown 1:1 over the window on Wayland, and the notice at start where
// the picture cannot be 1:1.
//
// [SECTION] Device sizes
// [SECTION] Live changes
// [SECTION] Full screen on Wayland
// [SECTION] Honesty
#include <QApplication>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "platform/qt/window_system_internal.h"

#if defined(KAROLUX_HAVE_XCB) && defined(KAROLUX_HAVE_QPA) && QT_CONFIG(xcb)
#include <QtGui/qguiapplication_platform.h>
#include <qpa/qplatformscreen.h>
#include <qpa/qwindowsysteminterface.h>
#include <xcb/xcb.h>
#define KAROLUX_ROOT_WATCH 1
#endif

namespace platform::qt {

// [SECTION] Device sizes -------------------------------------------------------------------------

std::optional<QSize> CompositorDeviceSize(const QScreen& screen) {
    const Session* s = CurrentSession();
    if (!s || !s->wayland) return std::nullopt;
    return s->wayland->DeviceSize(screen);
}

bool Presenting(const Session& s) {
    return s.wayland && s.wayland->CanPresent();
}

QSize OutputDeviceSize(QScreen& screen) {
    if (const auto device = CompositorDeviceSize(screen)) return *device;
    return DeviceScreenSize(screen);
}

double DeviceRatio(QScreen& screen) {
    const QSize logical = screen.geometry().size();
    // The compositor's own ratio, which the toolkit rounds up to a whole one.
    if (const auto device = CompositorDeviceSize(screen); device && logical.width() > 0)
        return double(device->width()) / logical.width();
    return screen.devicePixelRatio();
}

double SurfaceRatio(QScreen& screen) {
    const Session* s = CurrentSession();
    return s && Presenting(*s) ? DeviceRatio(screen) : screen.devicePixelRatio();
}

// [SECTION] Live changes -------------------------------------------------------------------------

namespace {

// Lays the pattern out afresh when the desktop's monitor is no longer what the screen surface was
// made for: another size in device pixels, another ratio or place, or gone.
void CheckMonitor() {
    Session* s = CurrentSession();
    if (!s || !s->app) return;
    s->monitorCheckQueued = false;
    if (s->wayland) s->wayland->Update(true);
    QScreen* monitor = s->monitor;
    // A monitor that went comes back under its name (as when its arrangement is set anew); until
    // then the pattern is on the primary one.
    if (!s->lostMonitor.empty())
        for (QScreen* screen : QGuiApplication::screens())
            if (screen->name().toStdString() == s->lostMonitor) monitor = screen;
    if (!monitor) monitor = QGuiApplication::primaryScreen();
    if (!monitor) return;
    if (monitor->name().toStdString() == s->lostMonitor) s->lostMonitor.clear();
    const QSize size = DeviceScreenSize(*monitor);
    const POINT at = DeviceOrigin(*monitor);
    const bool same = s->screen && monitor == s->monitor && size.width() == s->screen->Width() &&
                      size.height() == s->screen->Height() && SurfaceRatio(*monitor) == s->ratio &&
                      at.x == s->monitorOrigin.x && at.y == s->monitorOrigin.y;
    if (!same) UseMonitor(*s, *monitor);
}

void Watch(Session& s, QScreen* screen) {
    for (auto signal : {&QScreen::geometryChanged, &QScreen::availableGeometryChanged})
        QObject::connect(screen, signal, s.app.get(), [] { QueueMonitorCheck(); });
    QObject::connect(screen, &QScreen::physicalDotsPerInchChanged, s.app.get(),
                     [] { QueueMonitorCheck(); });
    QObject::connect(screen, &QScreen::logicalDotsPerInchChanged, s.app.get(),
                     [] { QueueMonitorCheck(); });
    QObject::connect(screen, &QScreen::orientationChanged, s.app.get(),
                     [] { QueueMonitorCheck(); });
}

#ifdef KAROLUX_ROOT_WATCH
// Qt on X reads the server's monitors afresh at each ConfigureNotify of the root window. A
// monitor it finds again by name gets its new geometry in Qt's platform screen only, and the
// QScreen keeps the old one without a signal: so it goes when a monitor is deleted and set anew
// with another size and Qt, busy, reads both steps at once. Handing the platform screens'
// geometry on (a no-op where nothing changed) brings geometryChanged as for any other change.
void HandOnScreenGeometries() {
    for (QScreen* screen : QGuiApplication::screens())
        if (const QPlatformScreen* platform = screen->handle())
            QWindowSystemInterface::handleScreenGeometryChange(screen, platform->geometry(),
                                                               platform->availableGeometry());
}

class RootWatch final : public QAbstractNativeEventFilter {
  public:
    explicit RootWatch(std::vector<xcb_window_t> roots) : roots_(std::move(roots)) {}

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
        if (type != "xcb_generic_event_t") return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        if ((event->response_type & 0x7f) != XCB_CONFIGURE_NOTIFY) return false;
        const auto* configure = static_cast<const xcb_configure_notify_event_t*>(message);
        // Seen before Qt handles it: the screens are read once Qt has.
        if (std::find(roots_.begin(), roots_.end(), configure->window) != roots_.end())
            QTimer::singleShot(0, qGuiApp, &HandOnScreenGeometries);
        return false;
    }

  private:
    std::vector<xcb_window_t> roots_;
};

void WatchRoot(Session& s) {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) return;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->connection()) return;
    std::vector<xcb_window_t> roots;
    for (auto it = xcb_setup_roots_iterator(xcb_get_setup(x11->connection())); it.rem;
         xcb_screen_next(&it))
        roots.push_back(it.data->root);
    s.rootWatch = std::make_unique<RootWatch>(std::move(roots));
    s.app->installNativeEventFilter(s.rootWatch.get());
}
#else
void WatchRoot(Session&) {}
#endif

}  // namespace

void QueueMonitorCheck() {
    Session* s = CurrentSession();
    if (!s || !s->app || s->monitorCheckQueued) return;
    s->monitorCheckQueued = true;
    QTimer::singleShot(0, s->app.get(), &CheckMonitor);
}

void WatchMonitors(Session& s) {
    if (!s.app) return;
    WatchRoot(s);
    for (QScreen* screen : QGuiApplication::screens()) Watch(s, screen);
    QObject::connect(qGuiApp, &QGuiApplication::screenAdded, s.app.get(), [](QScreen* screen) {
        if (Session* now = CurrentSession()) Watch(*now, screen);
        QueueMonitorCheck();
    });
    QObject::connect(qGuiApp, &QGuiApplication::screenRemoved, s.app.get(), [](QScreen* screen) {
        Session* now = CurrentSession();
        if (now && screen == now->monitor) now->lostMonitor = screen->name().toStdString();
        QueueMonitorCheck();
    });
}

bool MonitorStale(const Session& s) {
    if (!s.monitor || !s.screen) return true;
    const QSize size = DeviceScreenSize(*s.monitor);
    return size.width() != s.screen->Width() || size.height() != s.screen->Height();
}

// [SECTION] Full screen on Wayland -------------------------------------------------------------

bool ShowFullScreenByCompositor(Session& s, QWidget& widget) {
    if (!s.wayland) return false;
    widget.showFullScreen();
    // The toolkit names an output of its own choosing; the compositor is asked to choose instead
    // (unless one was chosen for it), and the window's screen follows the output that it enters.
    s.wayland->FullScreenOn(widget, s.monitorChosen ? s.monitor.data() : nullptr);
    QWindow* window = widget.windowHandle();
    // Once a window: it may be shown again.
    if (window && !window->property("karoluxFollowsOutput").toBool()) {
        window->setProperty("karoluxFollowsOutput", true);
        QObject::connect(window, &QWindow::screenChanged, s.app.get(), [](QScreen* screen) {
            Session* now = CurrentSession();
            if (now && screen && screen != now->monitor) UseMonitor(*now, *screen);
        });
    }
    return true;
}

bool MoveFullScreen(Session& s, QWidget& widget, QScreen& monitor) {
    return s.wayland && widget.isVisible() && s.wayland->FullScreenOn(widget, &monitor);
}

bool PresentFullScreen(Session& s, QWidget& widget, WindowRec& rec) {
    if (!Presenting(s) || rec.surface != s.screen.get() || !rec.surface) return false;
    rec.surface->Flush();
    const bool shown = s.wayland->Present(widget, SurfaceImage(*rec.surface),
                                          [&](QPainter& p) { PaintOverlays(p, s, rec); });
    if (!shown) return false;
    // Beneath the picture, where no one sees it.
    QPainter painter(&widget);
    painter.fillRect(widget.rect(), Qt::black);
    return true;
}

void WithdrawFullScreen(Session& s, const QWidget& widget) {
    if (s.wayland) s.wayland->Withdraw(widget);
}

// [SECTION] Honesty ------------------------------------------------------------------------------

void PaintOverlays(QPainter& painter, const Session& s, const WindowRec& rec) {
    if (!rec.overlay.empty()) PaintOverlay(painter, rec.overlay, rec.overlayCorner);
    // The notice at start keeps the top left corner unless the window's own box is there.
    const bool cornerFree = rec.overlay.empty() || rec.overlayCorner != OverlayCorner::TopLeft;
    if (!rec.dlgProc && !s.notice.empty() && cornerFree)
        PaintOverlay(painter, s.notice, OverlayCorner::TopLeft);
}

void PaintOverlays(QWidget& widget, const Session& s, const WindowRec& rec) {
    if (rec.overlay.empty() && (rec.dlgProc || s.notice.empty())) return;
    QPainter painter(&widget);
    PaintOverlays(painter, s, rec);
}

Fidelity PictureFidelity(const Session& s) {
    Fidelity f;
    if (!s.monitor || !s.screen) return f;
    QScreen& monitor = *s.monitor;
    const double toolkit = monitor.devicePixelRatio();
    const double device = DeviceRatio(monitor);
    const bool whole = std::abs(device - std::round(device)) < 1e-6;
    if (s.wayland) {
        // Our own frame at the output's size, or the toolkit's at a whole ratio. A scale that
        // gives the output no whole logical size (1920 at 175 %) has it rounded: the two sides'
        // ratios then differ, and the compositor resamples whatever it is given.
        const QSize logical = monitor.geometry().size();
        const auto size = CompositorDeviceSize(monitor);
        const bool even = !size || logical.isEmpty() ||
                          std::int64_t(size->width()) * logical.height() ==
                              std::int64_t(size->height()) * logical.width();
        f.exact = even && (Presenting(s) || (whole && device == toolkit));
        if (!f.exact)
            f.why = "The compositor scales this window by " +
                    std::to_string(int(std::lround(device * 100))) +
                    " %, so patterns are not 1:1: set the display scale to 100 % or 200 %.";
        return f;
    }
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        // Through a Wayland compositor's X server the compositor scales what it shows when its
        // output is scaled, and says so only to Wayland clients.
        const char* wayland = std::getenv("WAYLAND_DISPLAY");
        if (wayland && *wayland && s.xwaylandScale > 1) {
            f.exact = false;
            f.why =
                "Scaled by the Wayland desktop, patterns are not 1:1: run natively "
                "(QT_QPA_PLATFORM=wayland) or set the display scale to 100 %.";
        }
    }
    return f;
}

void ShowStartNotice(Session& s, QWidget& widget) {
    const Fidelity f = PictureFidelity(s);
    if (f.exact || f.why.empty() || s.noticeShown) return;
    s.noticeShown = true;
    s.notice = f.why;
    std::fprintf(stderr, "Karolux: %s\n", f.why.c_str());
    widget.update();
    QPointer<QWidget> target(&widget);
    QTimer::singleShot(kNoticeMs, s.app.get(), [target] {
        if (Session* now = CurrentSession()) now->notice.clear();
        if (target) target->update();
    });
}

}  // namespace platform::qt
