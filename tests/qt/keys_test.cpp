// Qt's keys, the overlay's box and the pointer's shape on the offscreen platform: each key the
// toolkit reports reaches the shell as its virtual key and runs the menu's command, the box is
// drawn over the widget and never into the pattern's pixels, the widgets' pointer hides when it
// rests.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTimer>
#include <functional>
#include <vector>

#include "platform/desktop.h"
#include "platform/qt/window_system_internal.h"
#include "shell/commands.h"
#include "shell_session.h"
#include "support/screen.h"

namespace {

using namespace platform;
using kxtest::RunningApp;

void PressKey(QWidget& w, int key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QKeyEvent press(QEvent::KeyPress, key, mods);
    QApplication::sendEvent(&w, &press);
}

void MoveMouse(QWidget& w, QPoint at) {
    QMouseEvent move(QEvent::MouseMove, QPointF(at), w.mapToGlobal(QPointF(at)), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&w, &move);
}

// Runs the event loop until `done` holds or `ms` have passed; false on time-out.
bool WaitFor(const std::function<bool()>& done, int ms) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > ms) return false;
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

int DiffersFromPattern(const QImage& shown, WORD id, QRect* where = nullptr) {
    RECT screen;
    GetWindowRect(GetDesktopWindow(), &screen);
    const kxtest::Screenshot expected = kxtest::PaintPattern(id, screen.right, screen.bottom);
    if (shown.width() != expected.W || shown.height() != expected.H) return -1;
    int differ = 0;
    QRect box;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x) {
            const COLORREF c = expected.at(x, y);
            if ((shown.pixel(x, y) | 0xFF000000) !=
                qRgb(GetRValue(c), GetGValue(c), GetBValue(c))) {
                ++differ;
                box |= QRect(x, y, 1, 1);
            }
        }
    if (where) *where = box;
    return differ;
}

QImage Grab(QWidget& w) {
    return w.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// Each stepping key sends the pattern's command, which sets TestId and invalidates with erasing
// exactly as a menu choice does.
TEST(QtKeys, StepThroughThePatternsByTheMenusCommands) {
    struct Case {
        int key;
        WORD from, to;
    };
    const Case cases[] = {
        {Qt::Key_Right, 107, 101},    {Qt::Key_Down, 101, 102},      {Qt::Key_Space, 103, 110},
        {Qt::Key_PageDown, 116, 105}, {Qt::Key_Right, 119, 201},     {Qt::Key_Left, 101, 107},
        {Qt::Key_Up, 107, 209},       {Qt::Key_Backspace, 110, 103}, {Qt::Key_PageUp, 105, 116},
        {Qt::Key_Home, 114, 107},     {Qt::Key_Home, 107, 107},
    };
    RunningApp running;
    auto& w = running.Window();
    for (const Case& c : cases) {
        SCOPED_TRACE(QKeySequence(c.key).toString().toStdString() + " from " +
                     std::to_string(c.from));
        SendMessage(w.HWindow, WM_COMMAND, c.from, 0);
        CallRecorder recorder;
        PressKey(running.Widget(), c.key);
        EXPECT_EQ(w.TestId(), c.to);
        bool command = false;
        for (const Call& call : recorder.CallsNamed("SendMessage"))
            command |= call.args == std::vector<std::int32_t>{w.HWindow, WM_COMMAND, c.to, 0};
        EXPECT_TRUE(command) << "no WM_COMMAND " << c.to;
        const auto inval = recorder.CallsNamed("InvalidateRect");
        ASSERT_EQ(inval.size(), 1u);
        EXPECT_EQ(inval[0].args, (std::vector<std::int32_t>{w.HWindow, 0, TRUE}));
    }
    // A key without a binding, and F10 without Shift, change nothing.
    SendMessage(w.HWindow, WM_COMMAND, 114, 0);
    CallRecorder recorder;
    PressKey(running.Widget(), Qt::Key_X);
    PressKey(running.Widget(), Qt::Key_F10);
    EXPECT_EQ(w.TestId(), 114);
    EXPECT_TRUE(recorder.CallsNamed("InvalidateRect").empty());
    EXPECT_TRUE(recorder.CallsNamed("TrackPopupMenu").empty());
}

TEST(QtKeys, EscapeAndQCloseTheProgramWithStatusZero) {
    for (int key : {int(Qt::Key_Escape), int(Qt::Key_Q)}) {
        shell::TKaroluxApp app("Karolux", resources::KaroluxInstance(), 0, "", SW_SHOWNORMAL);
        CallRecorder recorder;
        QTimer::singleShot(20,
                           [&app, key] { PressKey(*qt::WidgetOf(app.MainWindow->HWindow), key); });
        app.Run();
        EXPECT_EQ(app.Status, 0) << key;
        EXPECT_EQ(app.MainWindow, nullptr) << key;
        EXPECT_EQ(GetWindowSystemCounts().liveWindows, 0);
        bool quit = false;
        for (const Call& call : recorder.CallsNamed("SendMessage"))
            quit |= call.args.size() == 4 && call.args[1] == WM_COMMAND && call.args[2] == 100;
        EXPECT_TRUE(quit) << "through the Quit command";
    }
}

// Enter, the Menu key and Shift+F10 open the menu with its top left at the screen's centre; A
// opens the About dialog; F1 and '?' (as typed with Shift) show the help.
TEST(QtKeys, OpenTheMenuAtTheCentreOrTheAboutDialog) {
    RunningApp running;
    auto& w = running.Window();
    RECT screen;
    GetWindowRect(GetDesktopWindow(), &screen);
    struct Case {
        int key;
        Qt::KeyboardModifiers mods;
    };
    for (const Case& c : {Case{Qt::Key_Return, {}}, Case{Qt::Key_Enter, Qt::KeypadModifier},
                          Case{Qt::Key_Menu, {}}, Case{Qt::Key_F10, Qt::ShiftModifier}}) {
        kxtest::WhenShown(kxtest::OpenMenu, [](QWidget& menu) { menu.close(); });
        CallRecorder recorder;
        PressKey(running.Widget(), c.key, c.mods);
        const auto track = recorder.CallsNamed("TrackPopupMenu");
        ASSERT_EQ(track.size(), 1u) << c.key;
        EXPECT_EQ(track[0].args, (std::vector<std::int32_t>{w.AMenu(), 0, screen.right / 2,
                                                            screen.bottom / 2, 0, w.HWindow}));
    }
    SendMessage(w.HWindow, WM_COMMAND, 117, 0);
    kxtest::WhenShown(kxtest::OpenDialog, [](QWidget& dialog) { dialog.close(); });
    CallRecorder recorder;
    PressKey(running.Widget(), Qt::Key_A);
    EXPECT_EQ(recorder.CallsNamed("DialogBox").size(), 1u);
    EXPECT_EQ(w.TestId(), 117);
    for (const Case& c : {Case{Qt::Key_F1, {}}, Case{Qt::Key_Question, Qt::ShiftModifier}}) {
        PressKey(running.Widget(), c.key, c.mods);
        EXPECT_EQ(w.ShownOverlay(), shell::TKaroluxWindow::Overlay::Help) << c.key;
        PressKey(running.Widget(), Qt::Key_X);
        EXPECT_EQ(w.ShownOverlay(), shell::TKaroluxWindow::Overlay::None) << c.key;
    }
}

// One monitor: Tab and the middle button leave the window where it is.
TEST(QtKeys, TabAndTheMiddleButtonNeedASecondMonitor) {
    RunningApp running;
    CallRecorder recorder;
    PressKey(running.Widget(), Qt::Key_Tab);
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), Qt::MiddleButton,
                      Qt::MiddleButton, Qt::NoModifier);
    QApplication::sendEvent(&running.Widget(), &press);
    EXPECT_TRUE(recorder.CallsNamed("MoveToMonitor").empty());
    EXPECT_TRUE(recorder.CallsNamed("InvalidateRect").empty());
}

// The box shows on the widget only; the pattern's own pixels are never touched, and once the box
// goes the screen is the pattern again, pixel for pixel.
TEST(QtOverlay, ShowsOverThePatternAndLeavesNoTrace) {
    RunningApp running;
    auto& w = running.Window();
    SendMessage(w.HWindow, WM_COMMAND, shell::CM_RED, 0);
    ASSERT_EQ(DiffersFromPattern(Grab(running.Widget()), shell::CM_RED), 0);
    RECT screen;
    GetWindowRect(GetDesktopWindow(), &screen);

    CallRecorder recorder;
    PressKey(running.Widget(), Qt::Key_I);
    const std::string text = GetOverlayText(w.HWindow);
    const std::string size =
        std::to_string(screen.right) + " x " + std::to_string(screen.bottom) + " device pixels";
    EXPECT_NE(text.find(size), std::string::npos) << text;
    EXPECT_NE(text.find("RED"), std::string::npos) << text;
    EXPECT_NE(text.find("pixel ratio 1"), std::string::npos) << text;
    EXPECT_NE(text.find(" Hz"), std::string::npos) << text;
    // The offscreen backing store has 8 bits a channel, whatever the screen's depth says; the
    // screen's surface follows it.
    EXPECT_NE(text.find("\n8 bits a channel\n"), std::string::npos) << text;
    EXPECT_EQ(qt::CurrentSession()->screen->ChannelBits(), 8);
    QRect box;
    EXPECT_GT(DiffersFromPattern(Grab(running.Widget()), shell::CM_RED, &box), 0);
    EXPECT_LT(box.right(), screen.right / 2) << "in the top left corner";
    EXPECT_LT(box.bottom(), screen.bottom / 2);
    // The screen's pixels, which the desktop's context draws on, are still the pattern's.
    {
        Surface& pixels = *qt::CurrentSession()->screen;
        pixels.Flush();
        const std::size_t at = std::size_t(box.center().y()) * pixels.Width() + box.center().x();
        EXPECT_EQ(ColorFromPixel(pixels.Pixels()[at], pixels.Layout()), 0x0000FFu);
    }
    EXPECT_EQ(recorder.CallsNamed("SetTimer").back().args,
              (std::vector<std::int32_t>{w.HWindow, 1, 3000}));

    // The next key takes it away and does its own work; I takes it away only.
    PressKey(running.Widget(), Qt::Key_Right);
    EXPECT_EQ(GetOverlayText(w.HWindow), "");
    EXPECT_EQ(w.TestId(), shell::CM_GREEN);
    EXPECT_EQ(DiffersFromPattern(Grab(running.Widget()), shell::CM_GREEN), 0);
    PressKey(running.Widget(), Qt::Key_I);
    EXPECT_NE(GetOverlayText(w.HWindow), "");
    PressKey(running.Widget(), Qt::Key_I);
    EXPECT_EQ(GetOverlayText(w.HWindow), "");

    // Left alone, it goes after three seconds.
    PressKey(running.Widget(), Qt::Key_I);
    QElapsedTimer clock;
    clock.start();
    ASSERT_TRUE(WaitFor([&] { return GetOverlayText(w.HWindow).empty(); }, 4500));
    EXPECT_GE(clock.elapsed(), 2700);
    EXPECT_EQ(DiffersFromPattern(Grab(running.Widget()), shell::CM_GREEN), 0);
}

// A tab starts a line's second column, and the second columns line up: the same last glyph ends
// at the same place on a line with a short first column and one with a long one. The box keeps
// to its corner and leaves no trace.
TEST(QtOverlay, LinesUpTheSecondColumnAndKeepsToItsCorner) {
    RunningApp running;
    auto& w = running.Window();
    SendMessage(w.HWindow, WM_COMMAND, shell::CM_RED, 0);
    RECT screen;
    GetWindowRect(GetDesktopWindow(), &screen);
    for (OverlayCorner corner : {OverlayCorner::TopLeft, OverlayCorner::BottomLeft}) {
        SetOverlayText(w.HWindow, "W\tW\nWWWWWWWW\tW", corner);
        QRect box;
        const QImage shown = Grab(running.Widget());
        ASSERT_GT(DiffersFromPattern(shown, shell::CM_RED, &box), 0);
        EXPECT_LT(box.left(), 40);
        if (corner == OverlayCorner::TopLeft)
            EXPECT_LT(box.top(), 40);
        else
            EXPECT_GT(box.bottom(), screen.bottom - 40);
        // The text is white over red darkened: each run of rows with green in it is a line.
        std::vector<int> lastInk;
        bool inLine = false;
        // Inside the box's white frame.
        for (int y = box.top() + 2; y <= box.bottom() - 2; ++y) {
            int last = -1;
            for (int x = box.left() + 2; x <= box.right() - 2; ++x)
                if (qGreen(shown.pixel(x, y)) > 100) last = x;
            if (last >= 0 && !inLine) lastInk.push_back(last);
            if (last >= 0) lastInk.back() = std::max(lastInk.back(), last);
            inLine = last >= 0;
        }
        ASSERT_EQ(lastInk.size(), 2u);
        EXPECT_EQ(lastInk[0], lastInk[1]) << "the second columns do not line up";
        SetOverlayText(w.HWindow, "");
        EXPECT_EQ(DiffersFromPattern(Grab(running.Widget()), shell::CM_RED), 0);
    }
}

TEST(QtCursor, HidesWhenThePointerRestsAndReturnsWhenItMoves) {
    RunningApp running;
    QWidget& widget = running.Widget();
    MoveMouse(widget, {100, 100});
    EXPECT_EQ(widget.cursor().shape(), Qt::ArrowCursor);
    QElapsedTimer clock;
    clock.start();
    ASSERT_TRUE(WaitFor([&] { return widget.cursor().shape() == Qt::BlankCursor; }, 3500));
    EXPECT_GE(clock.elapsed(), 1800);
    // A move message at the same place is no movement.
    MoveMouse(widget, {100, 100});
    EXPECT_EQ(widget.cursor().shape(), Qt::BlankCursor);
    MoveMouse(widget, {101, 100});
    EXPECT_EQ(widget.cursor().shape(), Qt::ArrowCursor);
}

}  // namespace
