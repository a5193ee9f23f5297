// Popup menus: the entries are plain data (winsys_impl.cpp) until a menu is tracked, when a Qt
// menu is built from them for as long as it is open.
#include <QAction>
#include <QGuiApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleHints>
#include <QWidgetAction>
#include <functional>
#include <map>
#include <optional>

#include "platform/gdi_internal.h"
#include "platform/qt/window_system_internal.h"

namespace platform {

namespace {

// A picture entry. It takes a click only when the press came inside it too: the menu opens under
// the pointer, and the release of the click that opened it must not choose the picture.
class PictureItem final : public QWidget {
  public:
    PictureItem(QImage image, std::function<void()> choose)
        : image_(std::move(image)), choose_(std::move(choose)) {
        setMouseTracking(true);
    }
    QSize sizeHint() const override {
        const double r = Ratio();
        return QSize(qCeil(image_.width() / r), qCeil(image_.height() / r));
    }
    void SetHover(bool on) {
        hover_ = on;
        update();
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QImage shown = image_;
        if (hover_) shown.invertPixels();  // the window system's highlight of a picture
        shown.setDevicePixelRatio(Ratio());
        QPainter(this).drawImage(QPointF(0, 0), shown);
    }
    void enterEvent(QEnterEvent*) override { SetHover(true); }
    void leaveEvent(QEvent*) override { SetHover(false); }
    void mousePressEvent(QMouseEvent* e) override {
        pressed_ = e->button() == Qt::LeftButton;
        e->accept();
    }
    void mouseReleaseEvent(QMouseEvent* e) override {
        e->accept();
        if (pressed_ && e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()))
            choose_();
        pressed_ = false;
    }

  private:
    // The picture's pixels per logical pixel: at a whole multiple of its size.
    double Ratio() const { return devicePixelRatioF() / qt::PixelMultiple(devicePixelRatioF()); }
    QImage image_;
    std::function<void()> choose_;
    bool pressed_ = false, hover_ = false;
};

// While a menu that a click opened is up: the buttons' presses and releases that reach it within
// the double-click interval of that click are the rest of the click, or the second click of a
// double click, and pick nothing.
class ClickGuard final : public QObject {
  public:
    explicit ClickGuard(std::uint64_t openedAt)
        : openedAt_(openedAt),
          interval_(QGuiApplication::styleHints()->mouseDoubleClickInterval()) {
        qApp->installEventFilter(this);
    }
    ~ClickGuard() override { qApp->removeEventFilter(this); }

  protected:
    bool eventFilter(QObject* target, QEvent* e) override {
        const QEvent::Type t = e->type();
        if (t != QEvent::MouseButtonPress && t != QEvent::MouseButtonRelease &&
            t != QEvent::MouseButtonDblClick)
            return false;
        auto* widget = qobject_cast<QWidget*>(target);
        if (!widget || !qobject_cast<QMenu*>(widget->window())) return false;
        const std::uint64_t at = static_cast<QMouseEvent*>(e)->timestamp();
        return at < openedAt_ || at - openedAt_ < std::uint64_t(interval_);
    }

  private:
    std::uint64_t openedAt_;
    int interval_;
};

void Build(HMENU handle, QMenu& menu, QMenu& top, UINT& chosen) {
    const std::vector<MenuItem>* items = FindMenu(handle);
    if (!items) return;
    for (const MenuItem& item : *items) {
        if (item.flags & MF_SEPARATOR) {
            menu.addSeparator();
        } else if (item.flags & MF_POPUP) {
            Build(HMENU(item.id), *menu.addMenu(QString::fromLatin1(item.text.c_str())), top,
                  chosen);
        } else if (item.flags & MF_BITMAP) {
            auto picture = qt::CopyBitmap(item.picture);
            auto* action = new QWidgetAction(&menu);
            const UINT id = item.id;
            QMenu* topMenu = &top;
            auto* widget =
                new PictureItem(picture ? qt::ToImage(*picture) : QImage(), [&chosen, id, topMenu] {
                    chosen = id;
                    topMenu->close();
                });
            action->setDefaultWidget(widget);
            // Highlighted from the keyboard as well as under the pointer.
            QObject::connect(&menu, &QMenu::hovered, widget,
                             [widget, action](QAction* a) { widget->SetHover(a == action); });
            action->setData(id);  // chosen from the keyboard, the menu gives the action back
            menu.addAction(action);
        } else {
            menu.addAction(QString::fromLatin1(item.text.c_str()))->setData(item.id);
        }
    }
}

}  // namespace

BOOL TrackPopupMenu(HMENU menu, UINT flags, std::int16_t x, std::int16_t y, int reserved,
                    HWND owner, const RECT*) {
    qt::Session* s = qt::CurrentSession();
    const bool known = s && s->tables.menus.contains(menu);
    RecordCall(Call{"TrackPopupMenu", {menu, flags, x, y, reserved, owner}, known});
    if (!known || !s || !s->app) return FALSE;
    QMenu popup;
    UINT chosen = 0;
    Build(menu, popup, popup, chosen);
    std::optional<ClickGuard> guard;
    if (s->leftPressTime) guard.emplace(*s->leftPressTime);
    if (QAction* action = popup.exec(qt::LogicalFromDevice(*s, x, y)))
        if (action->data().isValid()) chosen = action->data().toUInt();
    if (chosen) PostMessage(owner, WM_COMMAND, WPARAM(chosen), 0);
    return TRUE;
}

WindowSystemCounts GetWindowSystemCounts() {
    WindowSystemCounts counts;
    if (const qt::Session* s = qt::CurrentSession()) {
        counts.liveMenus = int(s->tables.menus.size());
        counts.liveWindows = int(s->windows.size());
        counts.misuses = s->misuses + s->tables.misuses;
    }
    return counts;
}

namespace qt {

std::optional<Picture> CopyBitmap(HBITMAP bitmap) {
    if (!bitmap) return std::nullopt;
    // A memory context shows the bitmap's own pixels; nothing is drawn.
    const HDC dc = CreateCompatibleDC(0);
    const HGDIOBJ old = SelectObject(dc, bitmap);
    std::optional<Picture> out;
    ContextView view{};
    if (old && GetContextView(dc, view) && view.surface) {
        Surface& s = *view.surface;
        Picture p{s.Width(), s.Height(), {}};
        const auto pixels = s.Pixels();
        p.pixels.reserve(pixels.size());
        for (std::uint32_t px : pixels) p.pixels.push_back(ColorFromPixel(px, s.Layout()));
        out = std::move(p);
    }
    if (old) SelectObject(dc, old);
    DeleteDC(dc);
    return out;
}

}  // namespace qt

}  // namespace platform
