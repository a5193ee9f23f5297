// The window system on Qt Widgets: the session and the screen, window classes and windows,
// messages, painting and the error box. Qt's events become messages here and nowhere else.
//
// [SECTION] The session
// [SECTION] Widgets
// [SECTION] Classes and windows
// [SECTION] Messages
// [SECTION] Painting
// [SECTION] Icons, cursors and the error box
#include <QtGui/qguiapplication_platform.h>
#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QEventLoop>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPaintEngine>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QSurfaceFormat>
#include <QWindow>
#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/qt/window_system_internal.h"
#include "platform/winsys_impl.h"

#ifdef KAROLUX_HAVE_XCB
#include <xcb/xcb.h>
#endif

namespace platform::qt {

// [SECTION] The session --------------------------------------------------------------------------

namespace {

Session*& SessionSlot() {
    static Session* session = nullptr;
    return session;
}

// The value of a toolkit option on the command line ("-platform xcb"), or null.
const char* OptionValue(int argc, char** argv, const char* option) {
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], option) == 0) return argv[i + 1];
    return nullptr;
}

// Qt aborts when its platform cannot reach a display, so the X server is tried first; other
// platforms (offscreen, wayland, ...) are trusted to start. The trial connection stays open until
// Qt has its own: a server that resets when its last client leaves (Xvfb, an Xorg without a
// display manager) would otherwise reset between the two, and Qt would abort after all.
class DisplayProbe {
  public:
    DisplayProbe(int argc, char** argv) {
        const char* platform = OptionValue(argc, argv, "-platform");
        if (!platform) platform = std::getenv("QT_QPA_PLATFORM");
        if (platform && *platform && std::strncmp(platform, "xcb", 3) != 0) {
            reachable_ = true;
            return;
        }
        const char* display = OptionValue(argc, argv, "-display");
#ifdef KAROLUX_HAVE_XCB
        connection_ = xcb_connect(display, nullptr);
        reachable_ = connection_ && !xcb_connection_has_error(connection_);
#else
        if (!display) display = std::getenv("DISPLAY");
        reachable_ = display && *display;
#endif
    }
    ~DisplayProbe() {
#ifdef KAROLUX_HAVE_XCB
        if (connection_) xcb_disconnect(connection_);
#endif
    }
    DisplayProbe(const DisplayProbe&) = delete;
    DisplayProbe& operator=(const DisplayProbe&) = delete;

    bool Reachable() const {
        return reachable_;
    }

  private:
    bool reachable_ = false;
#ifdef KAROLUX_HAVE_XCB
    xcb_connection_t* connection_ = nullptr;
#endif
};

}  // namespace

// At a fractional pixel ratio the logical size is rounded, so on X a lone monitor's comes from
// the server itself.
QSize DeviceScreenSize(QScreen& screen) {
    // Where our own frames are shown, the Wayland compositor's word: the toolkit knows only whole
    // ratios.
    if (const Session* s = CurrentSession(); s && Presenting(*s))
        if (const auto device = CompositorDeviceSize(screen)) return *device;
    const double ratio = screen.devicePixelRatio();
    const QSize logical = screen.geometry().size();
#if defined(KAROLUX_HAVE_XCB) && QT_CONFIG(xcb)
    if (ratio != 1.0 && QGuiApplication::platformName() == "xcb" &&
        QGuiApplication::screens().size() == 1) {
        if (auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>()) {
            const xcb_setup_t* setup = xcb_get_setup(x11->connection());
            xcb_screen_iterator_t it = xcb_setup_roots_iterator(setup);
            if (it.rem > 0) return QSize(it.data->width_in_pixels, it.data->height_in_pixels);
        }
    }
#endif
    return QSize(DeviceCoordinate(logical.width(), ratio),
                 DeviceCoordinate(logical.height(), ratio));
}

POINT DeviceOrigin(QScreen& screen) {
    const QPoint at = screen.geometry().topLeft();
    return POINT{std::int16_t(at.x()), std::int16_t(at.y())};
}

QPoint LogicalFromDevice(const Session& s, int x, int y) {
    const double r = s.ratio;
    return QPoint(s.monitorOrigin.x + qRound((x - s.monitorOrigin.x) / r),
                  s.monitorOrigin.y + qRound((y - s.monitorOrigin.y) / r));
}

namespace {

// Answers the desktop module for our windows.
struct Hooks final : WindowHooks {
    bool GetWindowRect(HWND hwnd, RECT& rect) override {
        const WindowRec* rec = FindWindow(hwnd);
        if (!rec) return false;
        rect = RECT{rec->origin.x, rec->origin.y, std::int16_t(rec->origin.x + rec->client.right),
                    std::int16_t(rec->origin.y + rec->client.bottom)};
        return true;
    }
    HDC GetDC(HWND hwnd) override {
        WindowRec* rec = FindWindow(hwnd);
        return rec && rec->surface ? CreateSurfaceContext(*rec->surface) : 0;
    }
};

}  // namespace

Session* CurrentSession() {
    return SessionSlot();
}

}  // namespace platform::qt

namespace platform {
SessionTables* CurrentTables() {
    qt::Session* s = qt::CurrentSession();
    return s ? &s->tables : nullptr;
}
}  // namespace platform

namespace platform {

struct WindowSystem::Impl {
    qt::Session session;
    qt::Hooks hooks;
};

WindowSystem::WindowSystem(int& argc, char** argv) : impl_(std::make_unique<Impl>()) {
    qt::Session& s = impl_->session;
    qt::SessionSlot() = &s;
    if (const qt::DisplayProbe probe(argc, argv); probe.Reachable()) {
        s.app = std::make_unique<QApplication>(argc, argv);
        QApplication::setQuitOnLastWindowClosed(false);
        s.wayland = qt::WaylandPresenter::Create();
        if (!s.wayland && QGuiApplication::platformName() == QLatin1String("xcb"))
            s.xwaylandScale = qt::WaylandPresenter::OutputScaleOfDesktop();
        // The program opens on the monitor under the pointer. A Wayland client learns no pointer
        // position: there the compositor places the window, and the desktop follows.
        QScreen* screen = s.wayland ? nullptr : QGuiApplication::screenAt(QCursor::pos());
        if (!screen) screen = QGuiApplication::primaryScreen();
        if (screen) qt::UseMonitor(s, *screen);
        qt::WatchMonitors(s);
    }
    for (int i = 1; i < argc; ++i) {
        if (i > 1) s.commandLine += ' ';
        s.commandLine += argv[i];
    }
    SetWindowHooks(&impl_->hooks);
}

WindowSystem::~WindowSystem() {
    qt::Session& s = impl_->session;
    while (!s.windows.empty()) DestroyWindow(s.windows.begin()->first);
    SetWindowHooks(nullptr);
    qt::SessionSlot() = nullptr;
    if (s.app) QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

bool WindowSystem::HasDisplay() const {
    return impl_->session.screen != nullptr;
}

const std::string& WindowSystem::CommandLine() const {
    return impl_->session.commandLine;
}

namespace {
// The options QGuiApplication, QApplication and the X platform take from the command line, and
// whether each takes the next word as its value. Each is spelt with one dash or two.
struct ToolkitOption {
    std::string_view name;
    bool value;
};
constexpr ToolkitOption kToolkitOptions[] = {
    {"platform", true},
    {"platformpluginpath", true},
    {"platformtheme", true},
    {"plugin", true},
    {"qwindowgeometry", true},
    {"qwindowicon", true},
    {"qwindowtitle", true},
    {"reverse", false},
    {"session", true},
    {"testability", false},
    {"qmljsdebugger", true},
    {"style", true},
    {"stylesheet", true},
    {"widgetcount", false},
    {"display", true},
    {"geometry", true},
    {"name", true},
    {"title", true},
    {"icon", true},
    {"visual", true},
    {"nograb", false},
    {"dograb", false},
};
// These also take their value after '=' in the same word.
constexpr std::string_view kJoinedValue[] = {"style", "stylesheet", "qmljsdebugger"};
}  // namespace

int WindowSystem::ToolkitOptionWords(std::string_view word) {
    if (word.size() < 2 || word[0] != '-') return -1;
    word.remove_prefix(word.starts_with("--") ? 2 : 1);
    if (const std::size_t eq = word.find('='); eq != std::string_view::npos) {
        const std::string_view name = word.substr(0, eq);
        return std::find(std::begin(kJoinedValue), std::end(kJoinedValue), name) !=
                       std::end(kJoinedValue)
                   ? 0
                   : -1;
    }
    for (const ToolkitOption& o : kToolkitOptions)
        if (o.name == word) return o.value ? 1 : 0;
    return -1;
}

namespace qt {

int OfferedChannelBits(QScreen& monitor) {
#if defined(KAROLUX_HAVE_XCB) && QT_CONFIG(xcb)
    if (QGuiApplication::platformName() == "xcb") {
        auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
        if (!x11) return 8;
        // A true-colour visual of depth 30 with ten bits in each of its masks.
        for (xcb_screen_iterator_t screen =
                 xcb_setup_roots_iterator(xcb_get_setup(x11->connection()));
             screen.rem > 0; xcb_screen_next(&screen))
            for (xcb_depth_iterator_t depth = xcb_screen_allowed_depths_iterator(screen.data);
                 depth.rem > 0; xcb_depth_next(&depth)) {
                if (depth.data->depth != 30) continue;
                for (xcb_visualtype_iterator_t v = xcb_depth_visuals_iterator(depth.data);
                     v.rem > 0; xcb_visualtype_next(&v))
                    if (v.data->_class == XCB_VISUAL_CLASS_TRUE_COLOR &&
                        std::popcount(v.data->red_mask) == 10 &&
                        std::popcount(v.data->green_mask) == 10 &&
                        std::popcount(v.data->blue_mask) == 10)
                        return 10;
            }
        return 8;
    }
#endif
    // On Wayland our own frames reach the compositor in the best shared-memory format it takes,
    // whichever output they go to.
    (void)monitor;
    const Session* s = CurrentSession();
    return s && Presenting(*s) ? s->wayland->ChannelBits() : 8;
}

QImage::Format ImageFormat(PixelLayout layout) {
    switch (layout) {
        case PixelLayout::Xrgb8888:
            return QImage::Format_RGB32;
        case PixelLayout::Xrgb2101010:
            return QImage::Format_RGB30;
    }
    return QImage::Format_Invalid;
}

void AskForChannelBits(int channelBits) {
    // Windows take the default format when the toolkit makes them, on their first showing.
    QSurfaceFormat format = QSurfaceFormat::defaultFormat();
    const int bits = channelBits == 10 ? 10 : -1;  // -1: the toolkit's choice
    format.setRedBufferSize(bits);
    format.setGreenBufferSize(bits);
    format.setBlueBufferSize(bits);
    QSurfaceFormat::setDefaultFormat(format);
}

int BackingStoreChannelBits(QWidget& widget) {
    QPainter painter(&widget);
    const QPaintEngine* engine = painter.paintEngine();
    const QPaintDevice* device = engine ? engine->paintDevice() : nullptr;
    if (!device || device->devType() != QInternal::Image) return 8;
    switch (static_cast<const QImage*>(device)->format()) {
        case QImage::Format_RGB30:
        case QImage::Format_BGR30:
        case QImage::Format_A2RGB30_Premultiplied:
        case QImage::Format_A2BGR30_Premultiplied:
            return 10;
        default:
            return 8;
    }
}

void UseMonitor(Session& s, QScreen& monitor) {
    UseMonitor(s, monitor, OfferedChannelBits(monitor));
}

void UseMonitor(Session& s, QScreen& monitor, int channelBits) {
    const QSize size = DeviceScreenSize(monitor);
    const int w = std::clamp(size.width(), 1, 32767), h = std::clamp(size.height(), 1, 32767);
    s.monitor = &monitor;
    s.ratio = SurfaceRatio(monitor);
    s.monitorOrigin = DeviceOrigin(monitor);
    s.channelBits = channelBits;
    s.channelBitsChecked = false;
    AskForChannelBits(channelBits);
    // The old surface goes only after every window has left it.
    std::unique_ptr<Surface> old = std::move(s.screen);
    s.desktop.reset();
    s.screen = std::make_unique<Surface>(w, h, 0xFFFFFF, LayoutForDepth(channelBits));
    s.desktop.emplace(*s.screen);
    for (auto& [hwnd, rec] : s.windows) {
        if (!old || rec.surface != old.get()) continue;
        rec.surface = s.screen.get();
        rec.client = RECT{0, 0, std::int16_t(w), std::int16_t(h)};
        rec.origin = s.monitorOrigin;
        if (QWidget* widget = rec.widget) {
            widget->setScreen(&monitor);
            widget->setGeometry(monitor.geometry());
            // On Wayland only the compositor moves a window to another output.
            if (widget->isVisible() && !MoveFullScreen(s, *widget, monitor))
                widget->showFullScreen();
            widget->update();
        }
        // The new surface holds nothing yet: erased and painted whole, as after a change of size.
        rec.erase = true;
    }
}

// [SECTION] Widgets ------------------------------------------------------------------------------

WindowWidget::WindowWidget(HWND hwnd, Qt::WindowFlags flags, QWidget* parent)
    : QWidget(parent, flags), hwnd_(hwnd) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);  // moves without a button are messages too
}

void WindowWidget::paintEvent(QPaintEvent*) {
    Session* s = CurrentSession();
    // The depth asked for may not be the depth given: the screen's surface then takes the one the
    // backing store has, and this paint and every later one paint that.
    if (s && s->monitor && !s->channelBitsChecked) {
        const WindowRec* rec = FindWindow(hwnd_);
        if (rec && rec->surface && rec->surface == s->screen.get()) {
            // Our own frames on Wayland keep the depth the presenter offered; the toolkit's
            // backing store beneath them does not show.
            const int given =
                Presenting(*s) ? s->wayland->ChannelBits() : BackingStoreChannelBits(*this);
            if (given != s->channelBits) UseMonitor(*s, *s->monitor, given);
            s->channelBitsChecked = true;
        }
    }
    WindowRec* rec = FindWindow(hwnd_);
    // A monitor that changed under the screen surface: laid out afresh at the next paint.
    if (s && rec && rec->surface == s->screen.get() && MonitorStale(*s)) QueueMonitorCheck();
    Deliver(hwnd_, WM_PAINT, 0, 0);
    rec = FindWindow(hwnd_);
    if (!s || !rec || !rec->surface) return;
    if (PresentFullScreen(*s, *this, *rec)) return;
    PaintSurface(*this, *rec->surface, rec->multiple);
    // Over the surface on the widget only: the window's pixels stay the pattern's.
    PaintOverlays(*this, *s, *rec);
}

double WindowWidget::Ratio() {
    // A full-screen window's client area has the monitor's device pixels, whatever ratio the
    // toolkit rounded it to.
    const Session* s = CurrentSession();
    const WindowRec* rec = s ? FindWindow(hwnd_) : nullptr;
    if (!rec) return devicePixelRatioF();
    return rec->surface == s->screen.get() ? s->ratio : devicePixelRatioF() / rec->multiple;
}

void WindowWidget::mousePressEvent(QMouseEvent* e) {
    Mouse(e, WM_LBUTTONDOWN, WM_RBUTTONDOWN, WM_MBUTTONDOWN);
}

void WindowWidget::mouseReleaseEvent(QMouseEvent* e) {
    Mouse(e, WM_LBUTTONUP, WM_RBUTTONUP, WM_MBUTTONUP);
}

void WindowWidget::mouseMoveEvent(QMouseEvent* e) {
    if (ModalDialogOver(hwnd_)) return;
    WPARAM keys = 0;
    if (e->buttons() & Qt::LeftButton) keys |= MK_LBUTTON;
    if (e->buttons() & Qt::RightButton) keys |= MK_RBUTTON;
    if (e->buttons() & Qt::MiddleButton) keys |= MK_MBUTTON;
    SendMessage(hwnd_, WM_MOUSEMOVE, keys,
                MouseLParam(e->position().x(), e->position().y(), Ratio()));
}

void WindowWidget::enterEvent(QEnterEvent* e) {
    // On Wayland a pointer hidden before it first came in stays the compositor's own until it is
    // given anew, and the toolkit skips a shape that it believes is shown.
    if (cursor().shape() == Qt::BlankCursor) {
        unsetCursor();
        setCursor(Qt::BlankCursor);
    }
    QWidget::enterEvent(e);
}

void WindowWidget::Mouse(QMouseEvent* e, UINT left, UINT right, UINT middle) {
    // A dialog's owner takes no clicks while the dialog runs.
    if (ModalDialogOver(hwnd_)) return;
    const LPARAM lp = MouseLParam(e->position().x(), e->position().y(), Ratio());
    if (e->button() == Qt::LeftButton) {
        // A menu that this press opens knows when the click was (menus.cpp).
        Session* s = CurrentSession();
        if (left == WM_LBUTTONDOWN && s) s->leftPressTime = e->timestamp();
        SendMessage(hwnd_, left, MK_LBUTTON, lp);
        if (left == WM_LBUTTONDOWN && (s = CurrentSession())) s->leftPressTime.reset();
    } else if (e->button() == Qt::RightButton)
        SendMessage(hwnd_, right, MK_RBUTTON, lp);
    else if (e->button() == Qt::MiddleButton)
        SendMessage(hwnd_, middle, MK_MBUTTON, lp);
}

void WindowWidget::keyPressEvent(QKeyEvent* e) {
    // While a dialog runs, its keys, wherever the compositor delivers them.
    if (QWidget* dialog = ModalDialogOver(hwnd_)) {
        QCoreApplication::sendEvent(dialog, e);
        return;
    }
    const WindowRec* rec = FindWindow(hwnd_);
    // A dialog's keys: Enter presses the default button, Space the focused one (else the
    // default), Escape cancels. A button pressed sends its own notification, as a click does.
    QPushButton* defaultButton = nullptr;
    if (rec && rec->dlgProc)
        for (QPushButton* b : findChildren<QPushButton*>())
            if (b->isDefault()) defaultButton = b;
    auto* focusedButton = qobject_cast<QPushButton*>(focusWidget());
    if (rec && rec->dlgProc && (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter)) {
        if (defaultButton)
            defaultButton->click();
        else
            SendMessage(hwnd_, WM_COMMAND, IDOK, 0);
    } else if (rec && rec->dlgProc && e->key() == Qt::Key_Escape) {
        SendMessage(hwnd_, WM_COMMAND, IDCANCEL, 0);
    } else if (rec && rec->dlgProc && e->key() == Qt::Key_Space &&
               (focusedButton || defaultButton)) {
        (focusedButton ? focusedButton : defaultButton)->click();
    } else if (const WORD vk = rec && !rec->dlgProc ? VirtualKey(e->key()) : 0) {
        // The repeat count in the low word, bit 30 set for a key that was down already.
        const LPARAM lp = LPARAM(MAKELONG(1, e->isAutoRepeat() ? 0x4000 : 0));
        Session* s = CurrentSession();
        const Qt::KeyboardModifiers before = s->keyModifiers;
        s->keyModifiers = e->modifiers();
        SendMessage(hwnd_, WM_KEYDOWN, vk, lp);
        if ((s = CurrentSession())) s->keyModifiers = before;
    } else {
        QWidget::keyPressEvent(e);
    }
}

void WindowWidget::closeEvent(QCloseEvent* e) {
    if (destroying) return e->accept();
    e->ignore();
    SendMessage(hwnd_, WM_CLOSE, 0, 0);
}

// Over the surface's own pixels, in the backing store's format: drawn with one copy.
QImage SurfaceImage(Surface& surface) {
    return QImage(reinterpret_cast<const uchar*>(surface.Data()), surface.Width(), surface.Height(),
                  qsizetype(surface.Width()) * 4, ImageFormat(surface.Layout()));
}

void PaintSurface(QWidget& widget, Surface& surface, int multiple) {
    surface.Flush();
    QImage image = SurfaceImage(surface);
    // With the widget's ratio the image maps 1:1 onto device pixels; no smoothing is asked for,
    // so rounding in the mapping cannot blend neighbours.
    image.setDevicePixelRatio(widget.devicePixelRatioF() / multiple);
    QPainter painter(&widget);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(QPointF(0, 0), image);
}

WindowRec* FindWindow(HWND hwnd) {
    return FindWindowIn(CurrentSession(), hwnd);
}

HWND AddWindow(WindowRec rec) {
    return AddWindowTo(CurrentSession(), std::move(rec));
}

QWidget* WidgetOf(HWND hwnd) {
    WindowRec* rec = FindWindow(hwnd);
    return rec ? rec->widget.data() : nullptr;
}

QImage ToImage(const Picture& picture) {
    QImage image(picture.w, picture.h, ImageFormat(kPixelLayout));
    for (int y = 0; y < picture.h; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(image.scanLine(y));
        for (int x = 0; x < picture.w; ++x)
            row[x] = PixelFromColor(picture.pixels[std::size_t(y) * picture.w + x]);
    }
    return image;
}

namespace {
constexpr HICON kFirstIcon = 0x200;
constexpr HICON kApplicationIcon = 0x1FF;
}  // namespace

std::optional<Picture> IconPicture(HICON icon) {
    const Session* s = CurrentSession();
    const std::size_t i = std::size_t(icon - kFirstIcon);
    if (!s || icon < kFirstIcon || i >= s->icons.size()) return std::nullopt;
    return s->icons[i].picture;
}

}  // namespace qt

WindowRecord* FindWindowRecord(HWND hwnd) {
    return qt::FindWindow(hwnd);
}

// [SECTION] Classes and windows ------------------------------------------------------------------

using qt::CurrentSession;
using qt::FindWindow;
using qt::WindowRec;

HWND CreateWindowEx(DWORD exStyle, const char* className, const char* title, DWORD style,
                    std::int16_t x, std::int16_t y, std::int16_t w, std::int16_t h, HWND parent,
                    HMENU, HINSTANCE, void*) {
    qt::Session* s = CurrentSession();
    const WNDCLASS* cls = FindClass(className);
    HWND hwnd = 0;
    if (s && s->app && s->screen && cls && !(style & WS_CHILD)) {
        WindowRec rec;
        static_cast<WindowRecord&>(rec) = TopLevelRecord(*cls, title, style, exStyle, x, y, w, h,
                                                         parent, *s->screen, s->monitorOrigin);
        Qt::WindowFlags flags = Qt::Window;
        if ((style & WS_POPUP) && (style & WS_CAPTION) != WS_CAPTION)
            flags |= Qt::FramelessWindowHint;
        if (exStyle & WS_EX_TOPMOST) flags |= Qt::WindowStaysOnTopHint;
        hwnd = qt::AddWindow(std::move(rec));
        if (hwnd) {
            auto* widget = new qt::WindowWidget(hwnd, flags);
            WindowRec& made = *FindWindow(hwnd);
            made.widget = widget;
            widget->setWindowTitle(QString::fromLatin1(made.title.c_str()));
            widget->setCursor(qt::CurrentCursorShape());
            if (auto icon = qt::IconPicture(cls->hIcon))
                widget->setWindowIcon(QIcon(QPixmap::fromImage(qt::ToImage(*icon))));
            const double r = s->ratio;
            if (s->monitor && (style & WS_MAXIMIZE)) {
                widget->setScreen(s->monitor);
                widget->setGeometry(s->monitor->geometry());
            } else {
                widget->setGeometry(
                    QRect(qt::LogicalFromDevice(*s, made.origin.x, made.origin.y),
                          QSize(qRound(made.client.right / r), qRound(made.client.bottom / r))));
            }
            if (SendMessage(hwnd, WM_CREATE, 0, 0) == -1) {
                DestroyWindow(hwnd);
                hwnd = 0;
            }
        }
    }
    RecordCall(Call{
        "CreateWindowEx", {std::int32_t(exStyle), std::int32_t(style), x, y, w, h, parent}, hwnd});
    return hwnd;
}

BOOL DestroyWindow(HWND hwnd) {
    qt::Session* s = CurrentSession();
    WindowRec* rec = FindWindow(hwnd);
    if (!s || !rec) return FALSE;
    EndWindowAndControls(s->windows, hwnd);
    rec = FindWindow(hwnd);
    if (!rec) return TRUE;
    if (QWidget* widget = rec->widget) {
        if (auto* own = dynamic_cast<qt::WindowWidget*>(widget)) own->destroying = true;
        qt::WithdrawFullScreen(*s, *widget);
        widget->hide();
        // The widget may be inside its own event handler: it goes when that has returned.
        widget->deleteLater();
    }
    if (rec->loop) rec->loop->quit();
    // A timer may be the one whose message is being handled.
    for (auto& [id, timer] : rec->timers) {
        timer->stop();
        timer.release()->deleteLater();
    }
    s->windows.erase(hwnd);
    return TRUE;
}

BOOL IsWindow(HWND hwnd) {
    qt::Session* s = CurrentSession();
    return s && s->windows.contains(hwnd);
}

BOOL ShowWindow(HWND hwnd, int cmdShow) {
    WindowRec* rec = FindWindow(hwnd);
    RecordCall(Call{"ShowWindow", {hwnd, cmdShow}, rec != nullptr});
    if (!rec || !rec->widget) return FALSE;
    QWidget& widget = *rec->widget;
    if (cmdShow == SW_HIDE) {
        widget.hide();
    } else if (rec->style & WS_MAXIMIZE) {
        // Without a window manager full screen alone may keep the old size: the geometry is
        // the monitor's as well.
        qt::Session* s = CurrentSession();
        if (!qt::ShowFullScreenByCompositor(*s, widget)) {
            if (QScreen* screen =
                    s->monitor ? s->monitor.data() : QGuiApplication::primaryScreen()) {
                widget.setScreen(screen);
                widget.setGeometry(screen->geometry());
            }
            widget.showFullScreen();
        }
        widget.raise();
        widget.activateWindow();
        qt::ShowStartNotice(*s, widget);
    } else {
        widget.show();
        widget.raise();
        widget.activateWindow();
    }
    return TRUE;
}

// [SECTION] Messages -----------------------------------------------------------------------------

LRESULT SendMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (Recording() && msg != WM_PAINT && msg != WM_ERASEBKGND)
        RecordCall(Call{"SendMessage", {hwnd, msg, wParam, lParam}, 0});
    return qt::Deliver(hwnd, msg, wParam, lParam);
}

BOOL PostMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    qt::Session* s = CurrentSession();
    RecordCall(Call{"PostMessage", {hwnd, msg, wParam, lParam}, s && s->app});
    if (!s || !s->app) return FALSE;
    // From any thread: the call is queued onto the application's thread, after those before it.
    QMetaObject::invokeMethod(
        s->app.get(),
        [hwnd, msg, wParam, lParam] {
            if (IsWindow(hwnd)) qt::Deliver(hwnd, msg, wParam, lParam);
        },
        Qt::QueuedConnection);
    return TRUE;
}

void PostQuitMessage(int exitCode) {
    qt::Session* s = CurrentSession();
    RecordCall(Call{"PostQuitMessage", {exitCode}, 0});
    if (!s) return;
    s->quit = exitCode;
    if (s->looping) QCoreApplication::exit(exitCode);
}

int MessageLoop() {
    qt::Session* s = CurrentSession();
    if (!s || !s->app) return -1;
    if (!s->quit) {
        s->looping = true;
        const int code = QApplication::exec();
        s->looping = false;
        if (!s->quit) s->quit = code;
    }
    const int code = *s->quit;
    s->quit.reset();
    return code;
}

// [SECTION] Painting ----------------------------------------------------------------------------

void InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase) {
    WindowRec* rec = FindWindow(hwnd);
    RecordCall(Call{"InvalidateRect", {hwnd, rect != nullptr, erase}, 0});
    if (!rec) return;
    rec->invalid = true;
    if (erase) rec->erase = true;
    // Every paint of ours redraws the whole client area, so the rectangle does not narrow it.
    if (rec->widget) rec->widget->update();
}

// [SECTION] Icons, cursors and the error box ------------------------------------------------------

HICON LoadIcon(HINSTANCE instance, std::uintptr_t name) {
    if (instance == 0) return name == IDI_APPLICATION ? qt::kApplicationIcon : 0;
    qt::Session* s = CurrentSession();
    if (!s || name > 0xFFFF) return 0;  // icons are found by number
    const WORD group = WORD(name);
    auto& icons = s->icons;
    for (std::size_t i = 0; i < icons.size(); ++i)
        if (icons[i].instance == instance && icons[i].group == group)
            return HICON(qt::kFirstIcon + i);
    const auto image = DecodeIconImage(FindIconImage(instance, group));
    if (!image) return 0;
    icons.push_back(
        qt::IconRec{instance, group, qt::Picture{image->width, image->height, image->pixels}});
    return HICON(qt::kFirstIcon + icons.size() - 1);
}

HCURSOR LoadCursor(HINSTANCE instance, std::uintptr_t name) {
    return instance == 0 && name == IDC_ARROW ? HCURSOR(IDC_ARROW) : 0;
}

int MessageBox(HWND owner, const char* text, const char* caption, UINT type) {
    std::fprintf(stderr, "%s: %s\n", caption ? caption : "", text ? text : "");
    qt::Session* s = CurrentSession();
    if (s && s->app && s->screen) {
        QMessageBox box((type & MB_ICONSTOP) ? QMessageBox::Critical : QMessageBox::NoIcon,
                        QString::fromLatin1(caption ? caption : ""),
                        QString::fromLatin1(text ? text : ""), QMessageBox::Ok,
                        qt::WidgetOf(owner));
        box.exec();
    }
    return IDOK;
}

}  // namespace platform
