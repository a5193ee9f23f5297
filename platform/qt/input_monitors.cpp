// Keys, timers and the cursor; the monitors and the overlay box drawn over a window.
//
// [SECTION] Keys
// [SECTION] Timers and the cursor
// [SECTION] Monitors
// [SECTION] The overlay
#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QTimer>
#include <algorithm>
#include <vector>

#include "platform/qt/window_system_internal.h"

namespace platform {

// [SECTION] Keys ---------------------------------------------------------------------------------

namespace qt {

namespace {
struct KeyCode {
    int qt;
    WORD vk;
};
// VirtualKey searches these rows for the keys it cannot compute. Both Return and the keypad's
// Enter give VK_RETURN, so a handler cannot tell them apart by the code.
constexpr KeyCode kKeyCodes[] = {
    {Qt::Key_Backspace, VK_BACK}, {Qt::Key_Tab, VK_TAB},         {Qt::Key_Return, VK_RETURN},
    {Qt::Key_Enter, VK_RETURN},   {Qt::Key_Escape, VK_ESCAPE},   {Qt::Key_Space, VK_SPACE},
    {Qt::Key_PageUp, VK_PRIOR},   {Qt::Key_PageDown, VK_NEXT},   {Qt::Key_End, VK_END},
    {Qt::Key_Home, VK_HOME},      {Qt::Key_Left, VK_LEFT},       {Qt::Key_Up, VK_UP},
    {Qt::Key_Right, VK_RIGHT},    {Qt::Key_Down, VK_DOWN},       {Qt::Key_Menu, VK_APPS},
    {Qt::Key_Shift, VK_SHIFT},    {Qt::Key_Control, VK_CONTROL}, {Qt::Key_Alt, VK_MENU},
    {Qt::Key_Question, VK_OEM_2},
};
}  // namespace

// Works in three steps: letters and digits pass through, function keys are shifted by a fixed
// offset, and the rest go through kKeyCodes. A key found nowhere gives 0.
WORD VirtualKey(int qtKey) {
    if ((qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) || (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9))
        return WORD(qtKey);  // the toolkit's codes of letters and digits are their ASCII capitals
    // Both sets of codes run without gaps, so the distance from F1 carries over: Key_F5 lies 4
    // past Key_F1 and becomes VK_F1 + 4.
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24) return WORD(VK_F1 + (qtKey - Qt::Key_F1));
    for (const KeyCode& k : kKeyCodes)
        if (k.qt == qtKey) return k.vk;
    return 0;
}

}  // namespace qt

// Answers from the modifiers kept in the session, not from the keyboard itself. Shift, Control and
// Alt are the only keys it knows; any other key is reported as up, as is every key when there is
// no session.
std::int16_t GetKeyState(int virtualKey) {
    const qt::Session* s = qt::CurrentSession();
    if (!s) return 0;
    Qt::KeyboardModifier m = Qt::NoModifier;
    if (virtualKey == VK_SHIFT) m = Qt::ShiftModifier;
    if (virtualKey == VK_CONTROL) m = Qt::ControlModifier;
    if (virtualKey == VK_MENU) m = Qt::AltModifier;
    // 0x8000 is the sign bit of the 16-bit result, so a key that is down passes both a test for a
    // negative value and a test of the high bit.
    return (s->keyModifiers & m) && m != Qt::NoModifier ? std::int16_t(0x8000) : std::int16_t(0);
}

// [SECTION] Timers and the cursor -------------------------------------------------------------

UINT SetTimer(HWND hwnd, UINT id, UINT elapse, void*) {
    qt::WindowRec* rec = qt::FindWindow(hwnd);
    const qt::Session* s = qt::CurrentSession();
    RecordCall(Call{"SetTimer", {hwnd, id, elapse}, rec != nullptr});
    if (!rec || !s || !s->app) return 0;
    // An unused id gets an empty slot here, filled below. An id already in use keeps its QTimer,
    // so a second call restarts that timer with the new interval instead of adding another.
    auto& timer = rec->timers[id];
    if (!timer) {
        timer = std::make_unique<QTimer>();
        // The toolkit's default coarse timers may be off by about 5 percent of the interval.
        timer->setTimerType(Qt::PreciseTimer);
        // The handler holds the handle and the id rather than `rec`, and looks the window up at
        // each tick, so it never relies on a record that may have gone.
        QObject::connect(timer.get(), &QTimer::timeout, [hwnd, id] {
            if (IsWindow(hwnd)) qt::Deliver(hwnd, WM_TIMER, WPARAM(id), 0);
        });
    }
    timer->start(int(elapse));
    return id;
}

BOOL KillTimer(HWND hwnd, UINT id) {
    qt::WindowRec* rec = qt::FindWindow(hwnd);
    RecordCall(Call{"KillTimer", {hwnd, id}, rec != nullptr});
    if (!rec) return FALSE;
    auto it = rec->timers.find(id);
    if (it == rec->timers.end()) return FALSE;
    // It may be the timer whose message is being handled.
    it->second->stop();
    // Destroying a QTimer inside its own timeout signal would pull it from under the running code.
    // Its ownership is released first, so that erasing the entry does not delete it, and the event
    // loop deletes it later.
    it->second.release()->deleteLater();
    rec->timers.erase(it);
    return TRUE;
}

namespace qt {
// A count below zero hides the pointer; zero and above, or no session at all, gives the arrow.
Qt::CursorShape CurrentCursorShape() {
    const Session* s = CurrentSession();
    return s && s->cursorCount < 0 ? Qt::BlankCursor : Qt::ArrowCursor;
}
// Touches top-level windows that are not dialogs, the same ones that ShowCursor changes.
void RestoreCursors() {
    const Session* s = CurrentSession();
    if (!s) return;
    // Set anew, not merely again: the toolkit skips a shape that it believes is shown.
    for (const auto& [hwnd, rec] : s->windows)
        if (rec.widget && !rec.parent && !rec.dlgProc) {
            rec.widget->unsetCursor();
            rec.widget->setCursor(CurrentCursorShape());
        }
}
}  // namespace qt

// Calls nest through a counter. Starting from 0, two hides give -2; one show gives -1 and the
// pointer stays hidden; the next show gives 0 and it appears.
int ShowCursor(BOOL show) {
    qt::Session* s = qt::CurrentSession();
    if (!s) return 0;
    const bool wasShown = s->cursorCount >= 0;
    s->cursorCount += show ? 1 : -1;
    RecordCall(Call{"ShowCursor", {show}, s->cursorCount});
    // Widgets are touched just when the count crosses between -1 and 0; a step from -1 to -2
    // changes nothing visible.
    if (wasShown != (s->cursorCount >= 0))
        for (auto& [hwnd, rec] : s->windows)
            if (rec.widget && !rec.parent && !rec.dlgProc)
                rec.widget->setCursor(qt::CurrentCursorShape());
    return s->cursorCount;
}

// [SECTION] Monitors -----------------------------------------------------------------------------

namespace {
// A monitor's handle is this base plus its index in the toolkit's list of screens, so 0x11 is the
// second screen and 0 stays free to mean none. A handle names a position: when the list changes,
// it may stand for another screen.
constexpr HMONITOR kFirstMonitor = 0x10;

// Null for a handle below the base or past the end of the current list, which callers must check.
QScreen* ScreenOf(HMONITOR monitor) {
    const auto screens = QGuiApplication::screens();
    const qsizetype i = qsizetype(monitor) - kFirstMonitor;
    return monitor >= kFirstMonitor && i < screens.size() ? screens[i] : nullptr;
}

// The inverse of ScreenOf; a screen that is not in the list, or a null one, gives 0.
HMONITOR HandleOf(const QScreen* screen) {
    const qsizetype i = QGuiApplication::screens().indexOf(const_cast<QScreen*>(screen));
    return i < 0 ? HMONITOR(0) : HMONITOR(kFirstMonitor + i);
}
}  // namespace

std::vector<HMONITOR> EnumDisplayMonitors() {
    std::vector<HMONITOR> out;
    const qt::Session* s = qt::CurrentSession();
    if (!s || !s->app) return out;
    for (qsizetype i = 0; i < QGuiApplication::screens().size(); ++i)
        out.push_back(HMONITOR(kFirstMonitor + i));
    return out;
}

HMONITOR MonitorFromWindow(HWND hwnd) {
    const qt::Session* s = qt::CurrentSession();
    const qt::WindowRec* rec = qt::FindWindow(hwnd);
    if (!s || !rec) return 0;
    // Full-screen windows cover the desktop's monitor; others are where their widget is.
    if (rec->surface == s->screen.get()) return HandleOf(s->monitor);
    return rec->widget ? HandleOf(rec->widget->screen()) : HMONITOR(0);
}

BOOL GetMonitorInfo(HMONITOR monitor, MONITORINFO* info) {
    QScreen* screen = ScreenOf(monitor);
    if (!screen || !info) return FALSE;
    const POINT at = qt::DeviceOrigin(*screen);
    const QSize size = qt::OutputDeviceSize(*screen);
    // Right and bottom lie one past the last pixel: a 2560 x 1440 screen at (1920, 0) gives {1920,
    // 0, 4480, 1440}.
    info->rcMonitor =
        RECT{at.x, at.y, std::int16_t(at.x + size.width()), std::int16_t(at.y + size.height())};
    info->primary = screen == QGuiApplication::primaryScreen();
    info->name = screen->name().toStdString();
    info->pixelRatio = qt::DeviceRatio(*screen);
    info->refreshRate = screen->refreshRate();
    const qt::Session* s = qt::CurrentSession();
    // Can be false for the desktop's monitor alone, since the picture's fidelity is judged there;
    // any other monitor reports true.
    info->exact = !s || screen != s->monitor || qt::PictureFidelity(*s).exact;
    // The desktop's is what its surface has; another monitor's, what it offers.
    info->channelBits =
        s && screen == s->monitor ? s->channelBits : qt::OfferedChannelBits(*screen);
    return TRUE;
}

// Moves the whole desktop, so it refuses a window whose surface is not the session's screen.
BOOL MoveToMonitor(HWND hwnd, HMONITOR monitor) {
    qt::Session* s = qt::CurrentSession();
    const qt::WindowRec* rec = qt::FindWindow(hwnd);
    QScreen* screen = ScreenOf(monitor);
    RecordCall(Call{"MoveToMonitor", {hwnd, monitor}, rec && screen});
    if (!s || !rec || !screen || rec->surface != s->screen.get()) return FALSE;
    // The user's choice: a monitor that went is no longer waited for, and the compositor is not
    // left to choose.
    s->lostMonitor.clear();
    // Recorded even when the window is already on that monitor, because choosing the current one
    // is a choice too.
    s->monitorChosen = true;
    if (screen != s->monitor) qt::UseMonitor(*s, *screen);
    return TRUE;
}

// [SECTION] The overlay --------------------------------------------------------------------------

void SetOverlayText(HWND hwnd, const std::string& text, OverlayCorner corner) {
    qt::WindowRec* rec = qt::FindWindow(hwnd);
    // Unchanged text in the same corner causes no repaint, so a caller may set it repeatedly.
    if (!rec || (rec->overlay == text && rec->overlayCorner == corner)) return;
    rec->overlay = text;
    rec->overlayCorner = corner;
    // The whole window: where the box was, the pattern is painted again.
    if (rec->widget) rec->widget->update();
}

std::string GetOverlayText(HWND hwnd) {
    const qt::WindowRec* rec = qt::FindWindow(hwnd);
    return rec ? rec->overlay : std::string();
}

namespace qt {

// Qt lets a painter open on a widget only during that widget's paint event, so call this from
// there.
void PaintOverlay(QWidget& widget, const std::string& text, OverlayCorner corner) {
    QPainter painter(&widget);
    PaintOverlay(painter, text, corner);
}

// Splits the text into lines, measures them to size the box, then draws the box and the text over
// it. The painter's font, pen and brush stay changed afterwards.
void PaintOverlay(QPainter& painter, const std::string& text, OverlayCorner corner) {
    // In logical pixels, as the painter draws.
    const QPaintDevice& device = *painter.device();
    const int deviceHeight = qRound(device.height() / device.devicePixelRatioF());
    QFont font = painter.font();
    // A font sized in pixels reports -1 points, so the lower bound also gives that case a usable
    // size.
    font.setPointSizeF(std::max(font.pointSizeF(), 10.0));
    painter.setFont(font);
    const QFontMetrics metrics(font);
    constexpr int kMargin = 16, kPadding = 10;
    // Each line as its first column and, after a tab, its second.
    struct Line {
        QString first, second;
        bool columns;
    };
    std::vector<Line> lines;
    // Empty parts are kept: a trailing newline adds a blank line to the box, and empty text still
    // makes one line.
    for (const QString& line : QString::fromStdString(text).split(QLatin1Char('\n'))) {
        // The first tab alone separates the columns; later ones remain in the second.
        const qsizetype tab = line.indexOf(QLatin1Char('\t'));
        lines.push_back(tab < 0 ? Line{line, {}, false}
                                : Line{line.left(tab), line.mid(tab + 1), true});
    }
    int firstWidth = 0;
    for (const Line& l : lines)
        if (l.columns) firstWidth = std::max(firstWidth, metrics.horizontalAdvance(l.first));
    // The second column starts two spaces after the widest first column. Lines without a tab are
    // left out of that width, so a long heading does not push the column away.
    const int secondAt = firstWidth + 2 * metrics.horizontalAdvance(QLatin1Char(' '));
    // With first columns 40 and 70 wide and a space of 4, the second column starts at 78; a second
    // text of 30 needs 108, and a plain line of 150 makes the width 150.
    int width = 0;
    for (const Line& l : lines)
        width = std::max(width, l.columns ? secondAt + metrics.horizontalAdvance(l.second)
                                          : metrics.horizontalAdvance(l.first));
    const int height = int(lines.size()) * metrics.lineSpacing();
    const QSize boxSize(width + 2 * kPadding, height + 2 * kPadding);
    // At the bottom, a height of 600 and a box of 100 give 484. A box too tall to fit starts at 0,
    // keeping its first lines visible.
    const int top = corner == OverlayCorner::TopLeft
                        ? kMargin
                        : std::max(0, deviceHeight - kMargin - boxSize.height());
    const QRect box(QPoint(kMargin, top), boxSize);
    // One pen serves both the box's outline and the text.
    painter.setPen(QColor(255, 255, 255));
    painter.setBrush(QColor(0, 0, 0, 200));
    painter.drawRect(box);
    // Text is placed by its baseline, so the first line sits one ascent below the padding: 16 + 10
    // + 12 = 38 for a top of 16 and an ascent of 12.
    int y = box.top() + kPadding + metrics.ascent();
    const int x = box.left() + kPadding;
    for (const Line& l : lines) {
        painter.drawText(QPoint(x, y), l.first);
        if (l.columns) painter.drawText(QPoint(x + secondAt, y), l.second);
        y += metrics.lineSpacing();
    }
}

}  // namespace qt

}  // namespace platform
