// karolux-minimal-qt: the least a Qt program can do to show a full-screen picture and change it on
// a key, for the start-up script to time beside the program itself. It fills the screen with dark
// gray (0x404040); every key swaps that for white (0xFFFFFF) and back; any mouse button quits.
// The frames are filled before they are needed, so what is timed is the toolkit's own path from
// an event to pixels on the screen.
#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QScreen>
#include <QWidget>
#include <array>

namespace {

class Screen final : public QWidget {
  public:
    explicit Screen(QSize size)
        : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
        setAttribute(Qt::WA_OpaquePaintEvent);
        setAttribute(Qt::WA_NoSystemBackground);
        for (std::size_t i = 0; i < frames_.size(); ++i) {
            frames_[i] = QImage(size, QImage::Format_RGB32);
            frames_[i].fill(i == 0 ? 0xFF404040u : 0xFFFFFFFFu);
        }
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QImage& frame = frames_[shown_];
        frame.setDevicePixelRatio(devicePixelRatioF());
        QPainter painter(this);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.drawImage(QPointF(0, 0), frame);
    }
    void keyPressEvent(QKeyEvent*) override {
        shown_ ^= 1;
        update();
    }
    void mousePressEvent(QMouseEvent*) override { close(); }

  private:
    std::array<QImage, 2> frames_;
    std::size_t shown_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) return 1;
    Screen window(screen->geometry().size() * screen->devicePixelRatio());
    window.setGeometry(screen->geometry());
    window.showFullScreen();
    window.raise();
    window.activateWindow();
    return QApplication::exec();
}
