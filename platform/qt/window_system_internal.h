// What the parts of the toolkit layer share: the session's state, the window records and the
// conversions between the toolkit's logical coordinates and device pixels.
#pragma once

#include <QAbstractNativeEventFilter>
#include <QImage>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/desktop.h"
#include "platform/qt/wayland_present.h"
#include "platform/surface.h"
#include "platform/winsys.h"
#include "platform/winsys_impl.h"

class QApplication;
class QPainter;
class QEventLoop;

namespace platform::qt {

// Device pixels from a logical position: the toolkit divides device positions by the pixel
// ratio, so multiplying back and rounding gives them exactly.
constexpr std::int32_t DeviceCoordinate(double logical, double ratio) {
    const double d = logical * ratio;
    return static_cast<std::int32_t>(d < 0 ? d - 0.5 : d + 0.5);
}
// The whole multiple at which a dialog's and a menu picture's own pixels are shown at a pixel
// ratio: the nearer one, the smaller at a tie, and at least 1. Pixels doubled keep their
// proportions to the scaled text around them and are never blurred.
constexpr int PixelMultiple(double ratio) {
    int k = 1;
    while (ratio - k > 0.5) ++k;
    return k;
}
// The mouse message's LParam for a logical position in a client area.
constexpr LPARAM MouseLParam(double x, double y, double ratio) {
    return LPARAM(MAKELONG(WORD(DeviceCoordinate(x, ratio)), WORD(DeviceCoordinate(y, ratio))));
}

struct WindowRec : WindowRecord {
    QPointer<QWidget> widget;
    QEventLoop* loop = nullptr;                      // modal dialogs
    std::map<UINT, std::unique_ptr<QTimer>> timers;  // by id
    int multiple = 1;  // a dialog's pixels are shown this many times as large (PixelMultiple)
};

// A copy of a bitmap's pixels as colour values.
struct Picture {
    int w = 0, h = 0;
    std::vector<COLORREF> pixels;  // top row first
};

struct IconRec {
    HINSTANCE instance;
    WORD group;
    Picture picture;
};

struct Session {
    std::unique_ptr<QApplication> app;
    std::string commandLine;
    std::unique_ptr<Surface> screen;
    std::optional<DesktopScope> desktop;
    // Bits a channel of the screen surface: 10 where the monitor offers it and the window got it;
    // whether a paint has checked that against the backing store since the surface was made.
    int channelBits = 8;
    bool channelBitsChecked = false;
    double ratio = 1.0;  // device pixels per logical pixel
    // The monitor that is the desktop, and its top left on the screen in device pixels.
    QPointer<QScreen> monitor;
    POINT monitorOrigin{};
    int cursorCount = 0;                                  // ShowCursor's
    Qt::KeyboardModifiers keyModifiers = Qt::NoModifier;  // of the key message being handled
    SessionTables tables;                                 // classes and menus
    std::map<HWND, WindowRec> windows;
    HWND nextWindow = 0x100;
    std::vector<IconRec> icons;  // the handle is 0x200 + the index
    int misuses = 0;
    bool looping = false;  // the message loop runs
    // While a left button press is delivered: its time stamp, for the menu it may open.
    std::optional<std::uint64_t> leftPressTime;
    std::optional<int> quit;  // the quit message's code, once posted
    // On a Wayland compositor: our own frames over the full-screen window, and what the
    // compositor says of its outputs. Goes before the application.
    std::unique_ptr<WaylandPresenter> wayland;
    int xwaylandScale = 0;  // as an X client, the Wayland desktop's largest output scale
    bool monitorCheckQueued = false;
    // On X: sees the root window's notices of a new arrangement of monitors (WatchMonitors).
    // Goes before the application.
    std::unique_ptr<QAbstractNativeEventFilter> rootWatch;
    std::string lostMonitor;     // the name of the desktop's monitor while it is gone
    bool monitorChosen = false;  // by MoveToMonitor, not where the compositor put the window
    std::string notice;          // why the picture is not 1:1, shown at start
    bool noticeShown = false;
};
// The session of this process, or null before it and after it.
Session* CurrentSession();

// A monitor's size in device pixels, and its top left on the screen. The toolkit keeps a
// monitor's top left unscaled and scales its size.
QSize DeviceScreenSize(QScreen& screen);
POINT DeviceOrigin(QScreen& screen);
// Logical to device positions on the desktop's monitor, and back.
QPoint LogicalFromDevice(const Session& s, int x, int y);
// Makes `monitor` the desktop: a new screen surface of its size, shared by every full-screen
// window, which moves there.
void UseMonitor(Session& s, QScreen& monitor);
// The same with a screen surface of `channelBits` a channel, 8 or 10.
void UseMonitor(Session& s, QScreen& monitor, int channelBits);
// Asks the toolkit for windows of 10 bits a channel, or of its default, from now on.
void AskForChannelBits(int channelBits);
// Whether a monitor offers 10 bits a channel (an X visual of depth 30; on Wayland a 10-bit
// shared-memory format for our own frames), and so whether the program asks for them there: 10
// or 8.
int OfferedChannelBits(QScreen& monitor);
// The bits a channel a widget's pixels get on their way to the screen, 10 or 8: those of the
// toolkit's backing store, found out while painting.
int BackingStoreChannelBits(QWidget& widget);
// The toolkit's image format over a surface's pixels.
QImage::Format ImageFormat(PixelLayout layout);
// The cursor every window of ours shows now.
Qt::CursorShape CurrentCursorShape();
// Gives the pointer the windows' own shape again, after a dialog that showed its own.
void RestoreCursors();

// What the toolkit does not tell: the output's size in device pixels as the compositor has it,
// and the ratio of that size to the logical one. OutputDeviceSize is the monitor's true size
// wherever the system says it; the screen surface has DeviceScreenSize, and SurfaceRatio device
// pixels of it per logical pixel.
std::optional<QSize> CompositorDeviceSize(const QScreen& screen);
QSize OutputDeviceSize(QScreen& screen);
double DeviceRatio(QScreen& screen);
double SurfaceRatio(QScreen& screen);
// Our own frames are shown over the full-screen window (on Wayland).
bool Presenting(const Session& s);
// Follows changes of the monitors' modes, scales and arrangement: the pattern is laid out afresh
// for the desktop's monitor when its size in device pixels changes.
void WatchMonitors(Session& s);
void QueueMonitorCheck();
// The screen surface no longer has the size of its monitor.
bool MonitorStale(const Session& s);
// On Wayland: full screen where the compositor puts new windows, following the output it is
// on; full screen on another output; the frame shown 1:1 over the window (false where it
// cannot be, and the toolkit's drawing is all there is).
bool ShowFullScreenByCompositor(Session& s, QWidget& widget);
bool MoveFullScreen(Session& s, QWidget& widget, QScreen& monitor);
bool PresentFullScreen(Session& s, QWidget& widget, WindowRec& rec);
void WithdrawFullScreen(Session& s, const QWidget& widget);
// Whether the picture reaches the monitor 1:1, and if not why, in one line for the user.
struct Fidelity {
    bool exact = true;
    std::string why;
};
Fidelity PictureFidelity(const Session& s);
// Draws the window's box and the notice over what the painter or the widget shows.
void PaintOverlays(QPainter& painter, const Session& s, const WindowRec& rec);
void PaintOverlays(QWidget& widget, const Session& s, const WindowRec& rec);
// Shows why the picture is not 1:1, if it is not, over `widget` for a few seconds.
constexpr int kNoticeMs = 6000;
void ShowStartNotice(Session& s, QWidget& widget);

// Whether the keyboard stays with a dialog's owner when the dialog opens, and the modal dialog
// that runs over `hwnd` (any window but itself), or null.
bool KeyboardStaysWithOwner();
QWidget* ModalDialogOver(HWND hwnd);

// The record of a live window, or null (counted as misuse unless the handle is 0).
WindowRec* FindWindow(HWND hwnd);
HWND AddWindow(WindowRec rec);
// The toolkit's widget of a window, or null.
QWidget* WidgetOf(HWND hwnd);
// The surface's pixels as an image, without a copy.
QImage SurfaceImage(Surface& surface);
// Shows a surface on a widget, each of its pixels as `multiple` x `multiple` device pixels.
void PaintSurface(QWidget& widget, Surface& surface, int multiple = 1);
using platform::Deliver;  // to the window's own procedure

// A window or dialog of ours: its paint, mouse, key and close events become messages.
class WindowWidget final : public QWidget {
  public:
    WindowWidget(HWND hwnd, Qt::WindowFlags flags, QWidget* parent = nullptr);
    bool destroying = false;  // a close now is the window system's own

  protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void enterEvent(QEnterEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    // Tab is a key of the window's, not a move of the focus.
    bool focusNextPrevChild(bool) override { return false; }

  private:
    void Mouse(QMouseEvent* e, UINT left, UINT right, UINT middle);
    // Device pixels per logical pixel of the client area.
    double Ratio();
    HWND hwnd_;
};

// A copy of a bitmap's pixels, or nothing for a bad handle.
std::optional<Picture> CopyBitmap(HBITMAP bitmap);
// An icon's image, or nothing.
std::optional<Picture> IconPicture(HICON icon);
QImage ToImage(const Picture& picture);

// The virtual-key code of a toolkit key, or 0 for a key that has none here.
WORD VirtualKey(int qtKey);
// Draws the overlay box with `text` in the corner of the widget, or of what `painter` paints on.
void PaintOverlay(QWidget& widget, const std::string& text, OverlayCorner corner);
void PaintOverlay(QPainter& painter, const std::string& text, OverlayCorner corner);

}  // namespace platform::qt
