/*
 * Brings up one window system before the first test and lets tests drive the shell without its
 * blocking Run. A RunningApp makes the main window on that system, and tests move events along
 * with Pump. Menus and dialogs block their opener in a loop of their own, so WhenShown must be
 * called before the opening and acts from a timer inside that loop.
 */
#include "shell_session.h"

#include <QElapsedTimer>
#include <QTimer>
#include <cstdlib>

#include "platform/qt/window_system_internal.h"

namespace kxtest {

namespace {

// Offscreen, whatever the environment says: the tests must not open windows on a display.
class QtEnvironment final : public ::testing::Environment {
  public:
    void SetUp() override {
        // Qt reads this when the application object is made, so it must be set first.
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        // Static because QApplication keeps references to argc and argv for its whole life.
        static int argc = 1;
        static char name[] = "karolux_qt_tests";
        static char* argv[] = {name, nullptr};
        windows_ = std::make_unique<platform::WindowSystem>(argc, argv);
    }
    void TearDown() override { windows_.reset(); }

  private:
    std::unique_ptr<platform::WindowSystem> windows_;
};
[[maybe_unused]] ::testing::Environment* const g_environment =
    ::testing::AddGlobalTestEnvironment(new QtEnvironment);

}  // namespace

RunningApp::RunningApp(shell::StartOptions start)
    : app(std::make_unique<shell::TKaroluxApp>("Karolux", resources::KaroluxInstance(), 0, "",
                                               platform::SW_SHOWNORMAL, start)) {
    app->InitInstance();
    Pump();
}

RunningApp::~RunningApp() {
    app.reset();
    Pump();
}

shell::TKaroluxWindow& RunningApp::Window() const {
    return *static_cast<shell::TKaroluxWindow*>(app->MainWindow);
}

QWidget& RunningApp::Widget() const {
    return *platform::qt::WidgetOf(Window().HWindow);
}

void WhenShown(std::function<QWidget*()> find, std::function<void(QWidget&)> act) {
    auto* timer = new QTimer(qApp);
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    QObject::connect(timer, &QTimer::timeout, [timer, clock, find, act] {
        if (QWidget* w = find(); w && w->isVisible()) {
            // Stopped before act runs: act may enter another event loop, where this timer would
            // fire again.
            timer->stop();
            timer->deleteLater();
            act(*w);
        } else if (clock->elapsed() > 3000) {
            timer->stop();
            timer->deleteLater();
            ADD_FAILURE() << "nothing was shown within 3 s";
            // Closing what is open lets the blocked opener return, so the test fails instead of
            // hanging.
            if (QWidget* popup = QApplication::activePopupWidget()) popup->close();
            if (QWidget* modal = QApplication::activeModalWidget()) modal->close();
        }
    });
    timer->start(5);
}

QMenu* OpenMenu() {
    return qobject_cast<QMenu*>(QApplication::activePopupWidget());
}

QWidget* OpenDialog() {
    return QApplication::activeModalWidget();
}

void Pump() {
    // A handler may post further events; later passes pick those up.
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
}

}  // namespace kxtest
