// A whole frame as the toolkit layer shows it against the exporter's file of the same pattern:
// the surface's layout and the toolkit's reading of it agree on every channel.
#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include "platform/desktop.h"
#include "shell_session.h"

namespace {

using namespace platform;
using kxtest::RunningApp;

TEST(Frame, TheWindowShowsTheExportersPixels) {
    RunningApp running;
    RECT screen;
    GetWindowRect(GetDesktopWindow(), &screen);
    const QString size = QString("%1x%2").arg(screen.right).arg(screen.bottom);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The test card has every primary, yellow and grays; Gray Shades every gray level.
    for (WORD id : {107, 103}) {
        SendMessage(running.Window().HWindow, WM_COMMAND, id, 0);
        const QImage shown =
            running.Widget().grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QString file = dir.filePath(QString("%1.png").arg(id));
        QProcess exporter;
        exporter.start(KAROLUX_RENDER_BINARY,
                       {"--pattern", QString::number(id), "--size", size, "--output", file});
        ASSERT_TRUE(exporter.waitForFinished(60000));
        ASSERT_EQ(exporter.exitCode(), 0) << exporter.readAllStandardError().toStdString();
        const QImage exported = QImage(file).convertToFormat(QImage::Format_RGB32);
        ASSERT_EQ(exported.size(), shown.size());
        int differ = 0;
        for (int y = 0; y < shown.height(); ++y)
            for (int x = 0; x < shown.width(); ++x)
                differ += (shown.pixel(x, y) | 0xFF000000u) != (exported.pixel(x, y) | 0xFF000000u);
        EXPECT_EQ(differ, 0) << "pattern " << id;
    }
}

}  // namespace
