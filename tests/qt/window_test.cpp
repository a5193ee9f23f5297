// The main window on Qt's offscreen platform: its widget, what the widget shows, Qt's popup menu
// built from the menus' data, and the device-pixel conversion of clicks.
#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QMouseEvent>
#include <QScreen>
#include <QStyleHints>
#include <QWidgetAction>
#include <algorithm>

#include "platform/desktop.h"
#include "platform/qt/window_system_internal.h"
#include "shell/commands.h"
#include "shell_session.h"
#include "support/screen.h"

namespace {

using namespace platform;
using kxtest::RunningApp;

// A press or release of the left button at the time stamp `ms`, as the system would stamp it.
void LeftButton(QWidget& w, QEvent::Type type, QPointF at, std::uint64_t ms) {
    const bool press = type != QEvent::MouseButtonRelease;
    QMouseEvent e(type, at, w.mapToGlobal(at), Qt::LeftButton,
                  press ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
    e.setTimestamp(ms);
    QApplication::sendEvent(&w, &e);
}

void Click(QWidget& w, QPoint at, Qt::MouseButton button, std::uint64_t ms = 0) {
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(at), w.mapToGlobal(QPointF(at)), button,
                      button, Qt::NoModifier);
    press.setTimestamp(ms);
    QApplication::sendEvent(&w, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(at), w.mapToGlobal(QPointF(at)), button,
                        Qt::NoButton, Qt::NoModifier);
    release.setTimestamp(ms);
    QApplication::sendEvent(&w, &release);
}

// Well after any double-click interval of a click at time stamp 0.
constexpr std::uint64_t kLater = 60000;

void PressKey(QWidget& w, int key) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(&w, &press);
}

QAction* ActionNamed(QMenu& menu, const char* text) {
    for (QAction* a : menu.actions())
        if (a->text() == QLatin1String(text)) return a;
    ADD_FAILURE() << "no entry \"" << text << "\"";
    return nullptr;
}

void Choose(QMenu& menu, const char* text) {
    if (QAction* a = ActionNamed(menu, text)) {
        menu.setActiveAction(a);
        PressKey(menu, Qt::Key_Return);
    }
}

// Full screen, frameless and topmost, on the monitor the desktop is.
TEST(QtMainWindow, IsAFramelessTopmostWidgetCoveringTheScreen) {
    RunningApp running;
    const QWidget& widget = running.Widget();
    EXPECT_TRUE(widget.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(widget.windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(widget.geometry(), QGuiApplication::primaryScreen()->geometry());
    RECT screen, client;
    GetWindowRect(GetDesktopWindow(), &screen);
    GetClientRect(running.Window().HWindow, &client);
    EXPECT_EQ(client.right, screen.right);
    EXPECT_EQ(client.bottom, screen.bottom);
}

// What the window shows is the renderer's picture, pixel for pixel; a few of the Grid's pixels
// are checked from its rules as well (800 x 600: cells of 50, the field to x = 797, y = 597, the
// desktop wipe's frame at x = 799 and y = 599).
TEST(QtMainWindow, ShowsThePatternOneToOneAfterErasingWithTheWindowColour) {
    RunningApp running;
    auto& w = running.Window();
    SendMessage(w.HWindow, WM_COMMAND, 101, 0);
    EXPECT_EQ(w.TestId(), 101);

    CallRecorder recorder;
    const QImage shown = running.Widget().grab().toImage().convertToFormat(QImage::Format_RGB32);
    RECT screen;
    GetWindowRect(GetDesktopWindow(), &screen);
    ASSERT_EQ(shown.width(), screen.right);
    ASSERT_EQ(shown.height(), screen.bottom);

    const auto& calls = recorder.Calls();
    auto at = [&](auto pred) {
        return std::find_if(calls.begin(), calls.end(), pred) - calls.begin();
    };
    const auto erase = at([&](const Call& c) {
        return c.op == "Rectangle" && c.args.size() == 5 && c.args[3] == screen.right + 1 &&
               c.args[4] == screen.bottom + 1;
    });
    const auto white = at([](const Call& c) {
        return c.op == "CreateSolidBrush" && c.args == std::vector<std::int32_t>{0xFFFFFF};
    });
    const auto render = at([](const Call& c) { return c.op == "GetDesktopWindow"; });
    ASSERT_LT(erase, std::ptrdiff_t(calls.size())) << "the class background was not painted";
    EXPECT_LT(white, erase);
    EXPECT_LT(erase, render) << "the erase comes before the paint";

    if (screen.right == 800 && screen.bottom == 600) {
        struct Px {
            int x, y;
            QRgb rgb;
        };
        for (const Px& p : {Px{25, 25, 0x404040}, Px{50, 25, 0xFFFFFF}, Px{25, 50, 0xFFFFFF},
                            Px{797, 25, 0xFFFFFF}, Px{798, 25, 0xFFFFFF}, Px{799, 25, 0x000000},
                            Px{799, 50, 0xFFFFFF}, Px{25, 598, 0xFFFFFF}, Px{25, 599, 0x000000}})
            EXPECT_EQ(shown.pixel(p.x, p.y) & 0xFFFFFF, p.rgb) << p.x << "," << p.y;
    }
    const kxtest::Screenshot expected = kxtest::PaintPattern(101, screen.right, screen.bottom);
    int differ = 0;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x) {
            const COLORREF c = expected.at(x, y);
            const QRgb rgb = qRgb(GetRValue(c), GetGValue(c), GetBValue(c));
            differ += (shown.pixel(x, y) | 0xFF000000) != rgb;
        }
    EXPECT_EQ(differ, 0);
}

TEST(QtPopupMenu, OpensTwentyLeftAndFortyFiveAboveTheClick) {
    struct Case {
        QPoint click;
        std::int16_t x, y;
    };
    for (const Case& c : {Case{{300, 200}, 280, 155}, Case{{5, 10}, -15, -35}}) {
        RunningApp running;
        auto& w = running.Window();
        QPoint openedAt;
        kxtest::WhenShown(kxtest::OpenMenu, [&](QWidget& menu) {
            openedAt = menu.geometry().topLeft();
            menu.close();
        });
        CallRecorder recorder;
        Click(running.Widget(), c.click, Qt::LeftButton);
        const auto track = recorder.CallsNamed("TrackPopupMenu");
        ASSERT_EQ(track.size(), 1u);
        EXPECT_EQ(track[0].args, (std::vector<std::int32_t>{w.AMenu(), 0, c.x, c.y, 0, w.HWindow}));
        if (c.x >= 0 && c.y >= 0) {
            EXPECT_EQ(openedAt, QPoint(c.x, c.y));
        }
        // Closed without a choice: no command, the pattern stays.
        kxtest::Pump();
        EXPECT_TRUE(recorder.CallsNamed("PostMessage").empty());
        EXPECT_EQ(w.TestId(), 107);
    }
}

TEST(QtPopupMenu, ChoosingAnEntryOrASubmenuEntryRunsItsCommand) {
    RunningApp running;
    auto& w = running.Window();
    kxtest::WhenShown(kxtest::OpenMenu,
                      [](QWidget& menu) { Choose(static_cast<QMenu&>(menu), "Grid"); });
    Click(running.Widget(), {300, 200}, Qt::LeftButton);
    kxtest::Pump();
    EXPECT_EQ(w.TestId(), 101);

    kxtest::WhenShown(kxtest::OpenMenu, [](QWidget& top) {
        auto& menu = static_cast<QMenu&>(top);
        menu.setActiveAction(ActionNamed(menu, "Color screen"));
        PressKey(menu, Qt::Key_Right);
        kxtest::WhenShown(
            [&menu]() -> QWidget* {
                QMenu* open = kxtest::OpenMenu();
                return open != &menu ? open : nullptr;
            },
            [](QWidget& sub) { Choose(static_cast<QMenu&>(sub), "RED"); });
    });
    Click(running.Widget(), {300, 200}, Qt::LeftButton);
    kxtest::Pump();
    EXPECT_EQ(w.TestId(), 114);
}

// The menu opens under the pointer: a release that follows no press in the picture must not
// choose it, even after the double-click interval; a click on it opens the About dialog and
// leaves the pattern alone.
TEST(QtPopupMenu, ThePictureEntryTakesOnlyAClickOfItsOwn) {
    RunningApp running;
    auto& w = running.Window();
    bool stayedOpen = false;
    kxtest::WhenShown(kxtest::OpenMenu, [&](QWidget& top) {
        auto& menu = static_cast<QMenu&>(top);
        QWidget* picture = nullptr;
        for (QAction* a : menu.actions())
            if (auto* wa = qobject_cast<QWidgetAction*>(a)) picture = wa->defaultWidget();
        ASSERT_NE(picture, nullptr);
        const QPointF mid = QRectF(picture->rect()).center();
        LeftButton(*picture, QEvent::MouseButtonRelease, mid, kLater);
        stayedOpen = menu.isVisible();
        kxtest::WhenShown(kxtest::OpenDialog, [](QWidget& dialog) { dialog.close(); });
        Click(*picture, mid.toPoint(), Qt::LeftButton, kLater);
    });
    CallRecorder recorder;
    Click(running.Widget(), {300, 200}, Qt::LeftButton);
    kxtest::Pump();
    EXPECT_TRUE(stayedOpen);
    EXPECT_EQ(recorder.CallsNamed("DialogBox").size(), 1u);
    EXPECT_EQ(w.TestId(), 107);
}

// A double click: the rest of it reaches the menu that its first press opened, over an entry,
// within the double-click interval, and picks nothing; a click after the interval picks. Each
// entry is tried, the picture too, and the submenu's entries behind the same guard.
TEST(QtPopupMenu, TheRestOfADoubleClickPicksNothingAndALaterClickPicks) {
    const std::uint64_t interval = QGuiApplication::styleHints()->mouseDoubleClickInterval();
    ASSERT_GT(interval, 2u);
    struct Case {
        const char* entry;  // null: the picture
        WORD picked;
    };
    for (const Case& c :
         {Case{"Karolux", shell::CM_KAROLUX}, Case{"Gamma", shell::CM_GAMMA}, Case{nullptr, 0}}) {
        SCOPED_TRACE(c.entry ? c.entry : "the picture");
        RunningApp running;
        auto& w = running.Window();
        SendMessage(w.HWindow, WM_COMMAND, shell::CM_GRID, 0);
        constexpr std::uint64_t t0 = 100000;
        bool openAfterDoubleClick = false, openAfterPick = true;
        kxtest::WhenShown(kxtest::OpenMenu, [&](QWidget& top) {
            auto& menu = static_cast<QMenu&>(top);
            QWidget* target = &menu;
            QPointF at;
            if (c.entry) {
                at = QRectF(menu.actionGeometry(ActionNamed(menu, c.entry))).center();
            } else {
                for (QAction* a : menu.actions())
                    if (auto* wa = qobject_cast<QWidgetAction*>(a)) target = wa->defaultWidget();
                at = QRectF(target->rect()).center();
            }
            // The first click's release, then the second click, the last event just inside.
            LeftButton(*target, QEvent::MouseButtonRelease, at, t0 + 1);
            LeftButton(*target, QEvent::MouseButtonPress, at, t0 + interval / 2);
            LeftButton(*target, QEvent::MouseButtonDblClick, at, t0 + interval / 2);
            LeftButton(*target, QEvent::MouseButtonRelease, at, t0 + interval - 1);
            openAfterDoubleClick = menu.isVisible();
            if (!c.entry) kxtest::WhenShown(kxtest::OpenDialog, [](QWidget& d) { d.close(); });
            LeftButton(*target, QEvent::MouseButtonPress, at, t0 + interval + 300);
            LeftButton(*target, QEvent::MouseButtonRelease, at, t0 + interval + 350);
            openAfterPick = menu.isVisible();
            if (openAfterPick) menu.close();
        });
        CallRecorder recorder;
        LeftButton(running.Widget(), QEvent::MouseButtonPress, QPointF(300, 200), t0);
        const auto track = recorder.CallsNamed("TrackPopupMenu");
        ASSERT_EQ(track.size(), 1u);
        EXPECT_EQ(track[0].args, (std::vector<std::int32_t>{w.AMenu(), 0, 280, 155, 0, w.HWindow}))
            << "opened at the click offset by (-20, -45)";
        kxtest::Pump();
        EXPECT_TRUE(openAfterDoubleClick);
        EXPECT_FALSE(openAfterPick);
        if (c.entry)
            EXPECT_EQ(w.TestId(), c.picked);
        else
            EXPECT_EQ(recorder.CallsNamed("DialogBox").size(), 1u);
    }
}

TEST(QtDevicePixels, LogicalMousePositionsBecomeDevicePixels) {
    struct Case {
        double x, y, ratio;
        WORD dx, dy;
    };
    for (const Case& c : {Case{300, 200, 1.0, 300, 200}, Case{150, 100, 2.0, 300, 200},
                          Case{280 / 1.5, 155 / 1.5, 1.5, 280, 155},
                          Case{1024 / 1.5, 767 / 1.5, 1.5, 1024, 767}, Case{0, 0, 1.25, 0, 0}}) {
        const LPARAM lp = qt::MouseLParam(c.x, c.y, c.ratio);
        EXPECT_EQ(LOWORD(lp), c.dx) << c.x << " at " << c.ratio;
        EXPECT_EQ(HIWORD(lp), c.dy) << c.y << " at " << c.ratio;
    }
}

// Dialogs and menu pictures at a whole multiple of their size: the nearer one, the smaller at a
// tie, never below 1.
TEST(QtDevicePixels, PicturesAreShownAtTheNearerWholeMultiple) {
    struct Case {
        double ratio;
        int multiple;
    };
    for (const Case& c : {Case{0.5, 1}, Case{1.0, 1}, Case{1.25, 1}, Case{1.5, 1}, Case{1.75, 2},
                          Case{2.0, 2}, Case{2.5, 2}, Case{2.51, 3}, Case{3.0, 3}})
        EXPECT_EQ(qt::PixelMultiple(c.ratio), c.multiple) << c.ratio;
}

}  // namespace
