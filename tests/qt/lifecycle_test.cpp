// Start to end on Qt: a right click on the widget and the Quit command end the program, and Qt's
// dialogs leave nothing alive after many openings.
#include <gtest/gtest.h>

#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>

#include "platform/qt/window_system_internal.h"
#include "shell/commands.h"
#include "shell_session.h"

namespace {

using namespace platform;

TEST(QtLifecycle, ARightClickOrQuitEndsTheProgramWithStatusZeroAndReleasesEverything) {
    // Taken before either program starts, so both passes are held to the same count and anything
    // the first leaves shows in both.
    const int objectsBefore = LiveObjectCount();
    for (bool rightClick : {true, false}) {
        SCOPED_TRACE(rightClick ? "right click" : "Quit");
        shell::TKaroluxApp app("Karolux", resources::KaroluxInstance(), 0, "", SW_SHOWNORMAL);
        // Run blocks in the message loop, so the input is armed beforehand and arrives from inside
        // the loop. The window handle is read in the lambda because Run makes the main window.
        QTimer::singleShot(20, [&app, rightClick] {
            const HWND hwnd = app.MainWindow->HWindow;
            if (!rightClick) return void(PostMessage(hwnd, WM_COMMAND, shell::CM_QUIT, 0));
            QWidget* w = qt::WidgetOf(hwnd);
            QMouseEvent press(QEvent::MouseButtonPress, QPointF(10, 10),
                              w->mapToGlobal(QPointF(10, 10)), Qt::RightButton, Qt::RightButton,
                              Qt::NoModifier);
            QApplication::sendEvent(w, &press);
        });
        app.Run();
        EXPECT_EQ(app.Status, 0);
        EXPECT_EQ(app.MainWindow, nullptr);
        EXPECT_EQ(GetWindowSystemCounts().liveMenus, 0);
        EXPECT_EQ(GetWindowSystemCounts().liveWindows, 0);
        // Compared while app is still in scope: the objects must be gone when Run returns, not
        // when the destructor runs.
        EXPECT_EQ(LiveObjectCount(), objectsBefore);
    }
}

TEST(QtLifecycle, FiftyAboutOpeningsAndAHundredPatternsLeaveOnlyTheWindowsOwn) {
    kxtest::RunningApp running;
    auto& w = running.Window();
    QWidget& widget = running.Widget();
    // One paint before counting puts what it creates into the baseline.
    widget.grab();
    ResetDiagnostics();
    const int misusesBefore = GetWindowSystemCounts().misuses;
    const int objects = LiveObjectCount();
    EXPECT_EQ(objects, 1) << "the window's picture";
    EXPECT_EQ(GetWindowSystemCounts().liveMenus, 4);

    for (int i = 0; i < 50; ++i) {
        // Armed before the send, which does not return until the dialog closes. Odd rounds close
        // the window, even ones click its buttons, so both ways out run 25 times.
        kxtest::WhenShown(kxtest::OpenDialog, [i](QWidget& dialog) {
            dialog.grab();
            dialog.grab();  // painted again, as after being uncovered
            if (i % 2) return void(dialog.close());
            for (auto* b : dialog.findChildren<QPushButton*>()) b->click();
        });
        SendMessage(w.HWindow, WM_COMMAND, shell::CM_ABOUT, 0);
    }
    constexpr WORD kPatterns[] = {101, 102, 103, 104, 105, 107, 109, 110, 111,
                                  112, 113, 114, 115, 116, 117, 118, 119, 120,
                                  201, 202, 203, 204, 205, 206, 207, 208, 209};
    // The list has 27 patterns: 100 rounds show each three times and the first 19, 101 to 201, a
    // fourth time. Grabbing in each round makes every one paint instead of leaving just the last.
    for (int i = 0; i < 100; ++i) {
        SendMessage(w.HWindow, WM_COMMAND, kPatterns[i % std::size(kPatterns)], 0);
        widget.grab();
    }
    kxtest::Pump();
    EXPECT_EQ(LiveObjectCount(), objects);
    EXPECT_EQ(LiveContextCount(), 0);
    EXPECT_EQ(GetDiagnostics().misuses, 0);
    for (const std::string& line : GetDiagnostics().misuseLog) ADD_FAILURE() << line;
    EXPECT_EQ(GetWindowSystemCounts().liveMenus, 4);
    EXPECT_EQ(GetWindowSystemCounts().liveWindows, 1);
    EXPECT_EQ(GetWindowSystemCounts().misuses, misusesBefore);
}

}  // namespace
