// The Qt layer's tests drive the shell in-process on Qt's offscreen platform: one window system for
// the whole test program, and helpers that act on a menu or dialog while its modal loop runs.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QMenu>
#include <QWidget>
#include <functional>
#include <memory>

#include "platform/owl.h"
#include "platform/winsys.h"
#include "resources/karolux_resources.h"
#include "shell/karolux_app.h"
#include "shell/karolux_window.h"

namespace kxtest {

// The program started with nothing on the command line but without the start hint: most tests
// look at the pattern alone.
inline shell::StartOptions WithoutHint() {
    shell::StartOptions start;
    start.startHint = false;
    return start;
}

// An application with its main window made and shown, as Run leaves it before the loop.
struct RunningApp {
    explicit RunningApp(shell::StartOptions start = WithoutHint());
    ~RunningApp();
    shell::TKaroluxWindow& Window() const;
    QWidget& Widget() const;
    std::unique_ptr<shell::TKaroluxApp> app;
};

// Polls every few milliseconds for `find` to give a widget and then runs `act` on it once.
// Fails the test and closes every popup and modal widget when nothing turns up within 3 s.
void WhenShown(std::function<QWidget*()> find, std::function<void(QWidget&)> act);
QMenu* OpenMenu();
QWidget* OpenDialog();

// Lets posted messages and paints run.
void Pump();

}  // namespace kxtest
