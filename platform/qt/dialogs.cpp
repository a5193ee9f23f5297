// Modal dialogs made from templates: the frame and its client area are ours (painted through the
// dialog's procedure like any window), the buttons and icons are Qt's widgets.
#include <QEventLoop>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>

#include "platform/qt/window_system_internal.h"
#include "platform/winsys_impl.h"

namespace platform {

namespace {

QRect Logical(const DeviceRect& r, double ratio) {
    return QRect(qRound(r.x / ratio), qRound(r.y / ratio), qRound(r.w / ratio),
                 qRound(r.h / ratio));
}

void AddControl(HWND dialog, HINSTANCE instance, const DialogItemTemplate& item,
                const DialogBaseUnits& units, double ratio, QWidget& parent) {
    qt::WindowRec rec;
    rec.parent = dialog;
    rec.id = item.id;
    rec.style = item.style;
    rec.title = item.text;
    const HWND hwnd = qt::AddWindow(std::move(rec));
    if (!hwnd) return;
    const DeviceRect place = DialogToDevice(units, item.x, item.y, item.cx, item.cy);
    QWidget* widget = nullptr;
    if (item.classId == DIALOG_CLASS_BUTTON) {
        auto* button = new QPushButton(QString::fromLatin1(item.text.c_str()), &parent);
        button->setDefault((item.style & 0x0F) == BS_DEFPUSHBUTTON);
        const WORD id = item.id;
        QObject::connect(button, &QPushButton::clicked, [dialog, hwnd, id] {
            SendMessage(dialog, WM_COMMAND, id, LPARAM(MAKELONG(hwnd, BN_CLICKED)));
        });
        button->setGeometry(Logical(place, ratio));
        widget = button;
    } else if (item.classId == DIALOG_CLASS_STATIC && (item.style & 0x0F) == SS_ICON) {
        // An icon control takes the icon's size, whatever the template says.
        auto* label = new QLabel(&parent);
        const WORD number = item.textNumber;
        if (auto icon = qt::IconPicture(LoadIcon(instance, MAKEINTRESOURCE(number)))) {
            QPixmap pixmap = QPixmap::fromImage(qt::ToImage(*icon));
            pixmap.setDevicePixelRatio(ratio);
            label->setPixmap(pixmap);
            label->setGeometry(Logical({place.x, place.y, icon->w, icon->h}, ratio));
        }
        widget = label;
    } else if (item.classId == DIALOG_CLASS_STATIC) {
        auto* label = new QLabel(QString::fromLatin1(item.text.c_str()), &parent);
        label->setGeometry(Logical(place, ratio));
        widget = label;
    }
    if (qt::WindowRec* made = qt::FindWindow(hwnd)) made->widget = widget;
    if (widget && (item.style & WS_VISIBLE)) widget->show();
}

}  // namespace

int DialogBox(HINSTANCE instance, WORD templateId, HWND owner, DLGPROC proc) {
    qt::Session* s = qt::CurrentSession();
    RecordCall(Call{"DialogBox", {instance, templateId, owner}, 0});
    if (!s || !s->app || !s->screen) return -1;
    const DialogTemplate t = ParseDialogTemplate(FindResource(instance, RT_DIALOG, templateId));
    if (!t.valid) return -1;
    const DialogBaseUnits units = MeasureDialogBaseUnits(t);
    const DeviceRect frame = DialogToDevice(units, t.x, t.y, t.cx, t.cy);
    // The toolkit's ratio, by which it scales the buttons' text; the dialog's own pixels are
    // shown at a whole multiple of their size.
    const double toolkitRatio = s->monitor ? s->monitor->devicePixelRatio() : 1.0;
    const int multiple = qt::PixelMultiple(toolkitRatio);
    const double ratio = toolkitRatio / multiple;

    qt::WindowRec rec;
    static_cast<WindowRecord&>(rec) = DialogRecord(t, frame, owner, proc);
    rec.multiple = multiple;
    const POINT at = rec.origin;
    const qt::WindowRec* ownerRec = qt::FindWindow(owner);
    const bool topmost = ownerRec && (ownerRec->exStyle & WS_EX_TOPMOST);
    const HWND hwnd = qt::AddWindow(std::move(rec));
    if (!hwnd) return -1;

    Qt::WindowFlags flags = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    if (t.style & WS_SYSMENU) flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    // What a topmost window owns stays above it.
    if (topmost) flags |= Qt::WindowStaysOnTopHint;
    auto* widget = new qt::WindowWidget(hwnd, flags, qt::WidgetOf(owner));
    qt::FindWindow(hwnd)->widget = widget;
    widget->setWindowTitle(QString::fromLatin1(t.caption.c_str()));
    // Where the compositor leaves the keyboard with the owner, the toolkit's modality would only
    // drop the keys: the owner passes them on instead (KeysTakenBy).
    widget->setWindowModality(qt::KeyboardStaysWithOwner() ? Qt::NonModal : Qt::ApplicationModal);
    const QRect place = Logical({at.x, at.y, frame.w, frame.h}, ratio);
    widget->setFixedSize(place.size());
    widget->move(qt::LogicalFromDevice(*s, at.x, at.y));
    for (const DialogItemTemplate& item : t.items)
        AddControl(hwnd, instance, item, units, ratio, *widget);

    SendMessage(hwnd, WM_INITDIALOG, 0, 0);
    int result = IDCANCEL;
    if (qt::WindowRec* made = qt::FindWindow(hwnd); made && !made->ended) {
        widget->show();
        widget->raise();
        widget->activateWindow();
        QEventLoop loop;
        made->loop = &loop;
        loop.exec(QEventLoop::DialogExec);
    }
    if (qt::WindowRec* made = qt::FindWindow(hwnd)) {
        made->loop = nullptr;
        result = made->result;
        DestroyWindow(hwnd);
        // On Wayland the dialog's arrow stays the seat's pointer over the window beneath.
        qt::RestoreCursors();
    }
    return result;
}

namespace qt {

bool KeyboardStaysWithOwner() {
    // A Wayland compositor gives a new window the keyboard only by its own rules (sway: not while
    // another is full screen), and a client cannot take it.
    return QGuiApplication::platformName() == QLatin1String("wayland");
}

QWidget* ModalDialogOver(HWND hwnd) {
    const Session* s = CurrentSession();
    if (!s) return nullptr;
    // The dialog that runs now is the one whose loop was entered last: the highest handle.
    QWidget* running = nullptr;
    for (const auto& [h, rec] : s->windows)
        if (rec.loop && rec.dlgProc && h != hwnd && rec.widget) running = rec.widget;
    return running;
}

}  // namespace qt

BOOL EndDialog(HWND dialog, int result) {
    qt::WindowRec* rec = qt::FindWindow(dialog);
    RecordCall(Call{"EndDialog", {dialog, result}, rec != nullptr});
    if (!rec || !rec->dlgProc) return FALSE;
    rec->result = result;
    rec->ended = true;
    if (rec->loop) rec->loop->quit();
    return TRUE;
}

}  // namespace platform
