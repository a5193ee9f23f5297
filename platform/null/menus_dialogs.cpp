// Tracked menus and modal dialogs in memory: each takes the next answer that the test queued,
// while it is open. The menus' entries are kept in winsys_impl.cpp.
//
// [SECTION] Menus
// [SECTION] Dialogs
#include <algorithm>

#include "platform/null/null_internal.h"
#include "platform/resources.h"
#include "platform/winsys_impl.h"

namespace platform {

// [SECTION] Menus --------------------------------------------------------------------------------

BOOL TrackPopupMenu(HMENU menu, UINT flags, std::int16_t x, std::int16_t y, int reserved,
                    HWND owner, const RECT*) {
    null::Session* s = null::CurrentSession();
    const bool known = s && s->tables.menus.contains(menu);
    RecordCall(Call{"TrackPopupMenu", {menu, flags, x, y, reserved, owner}, known});
    if (!known) return FALSE;
    if (s->menuAnswers.empty()) return TRUE;  // closed unchosen
    // The answer leaves the queue before it runs, so an answer that itself opens a menu takes the
    // next one and cannot meet itself again.
    const auto answer = std::move(s->menuAnswers.front());
    s->menuAnswers.pop_front();
    const UINT chosen = answer(null::TrackedMenu{menu, x, y, owner});
    if (!chosen) return TRUE;
    if (!MenuHolds(menu, chosen)) {
        ++s->misuses;
        return TRUE;
    }
    // Posted rather than sent, so the owner handles the command after TrackPopupMenu has returned.
    // The zero lParam marks it as a menu's command for ResponseKey.
    PostMessage(owner, WM_COMMAND, WPARAM(chosen), 0);
    return TRUE;
}

namespace null {

void OnMenu(std::function<UINT(const TrackedMenu&)> answer) {
    if (Session* s = CurrentSession()) s->menuAnswers.push_back(std::move(answer));
}

UINT FindCommand(HMENU menu, std::initializer_list<std::string_view> texts) {
    // Counts the texts still to come. For {"Color screen", "RED"} it is 1 at the first text, which
    // must then name a submenu, and 0 at the second, which must name a plain entry. An empty list
    // skips the loop and gives 0.
    std::size_t left = texts.size();
    for (std::string_view text : texts) {
        --left;
        const std::vector<MenuItem> items = GetMenuItems(menu);
        auto it = std::find_if(items.begin(), items.end(), [&](const MenuItem& item) {
            return item.text == text && bool(item.flags & MF_POPUP) == (left > 0);
        });
        if (it == items.end()) return 0;
        if (left == 0) return it->id;
        // The id of a popup entry is the handle of its submenu, so the search goes on inside it.
        menu = HMENU(it->id);
    }
    return 0;
}

}  // namespace null

// [SECTION] Dialogs ------------------------------------------------------------------------------

namespace {

// Gives the control a window record of its own. The parent, class and title set here are what
// ClickButton searches by, and the id is what it sends.
void AddControl(HWND dialog, const DialogItemTemplate& item, const DialogBaseUnits& units) {
    null::WindowRec rec;
    rec.parent = dialog;
    rec.id = item.id;
    rec.style = item.style;
    rec.controlClass = item.classId;
    rec.title = item.text;
    rec.invalid = rec.erase = false;  // drawn by the dialog, not painted by the queue
    const DeviceRect place = DialogToDevice(units, item.x, item.y, item.cx, item.cy);
    rec.origin = POINT{std::int16_t(place.x), std::int16_t(place.y)};
    rec.client = RECT{0, 0, std::int16_t(place.w), std::int16_t(place.h)};
    null::AddWindow(std::move(rec));
}

}  // namespace

// Runs the dialog's whole life before returning: records, WM_INITDIALOG, painting, one queued
// answer, result, destruction. A result of -1 means that no dialog was opened.
int DialogBox(HINSTANCE instance, WORD templateId, HWND owner, DLGPROC proc) {
    null::Session* s = null::CurrentSession();
    RecordCall(Call{"DialogBox", {instance, templateId, owner}, 0});
    if (!s || !s->screen) return -1;
    const DialogTemplate t = ParseDialogTemplate(FindResource(instance, RT_DIALOG, templateId));
    if (!t.valid) return -1;
    const DialogBaseUnits units = MeasureDialogBaseUnits(t);
    const DeviceRect frame = DialogToDevice(units, t.x, t.y, t.cx, t.cy);

    null::WindowRec rec;
    static_cast<WindowRecord&>(rec) = DialogRecord(t, frame, owner, proc);
    const HWND hwnd = null::AddWindow(std::move(rec));
    if (!hwnd) return -1;
    for (const DialogItemTemplate& item : t.items) AddControl(hwnd, item, units);

    // Sent after the controls are added, so that the handler can reach them. The handler may
    // already end the dialog, so open() is asked before it is shown.
    SendMessage(hwnd, WM_INITDIALOG, 0, 0);
    // Looks the record up afresh at each call, because handlers and answers may destroy the window
    // and leave a kept pointer dangling.
    auto open = [hwnd] {
        const null::WindowRec* made = null::FindWindow(hwnd);
        return made && !made->ended;
    };
    if (open()) {
        null::FindWindow(hwnd)->shown = true;
        null::Pump();  // the dialog's own loop: it is painted
        std::function<void(HWND)> answer;
        // A dialog that ended while it was painted takes no answer; the queued one waits for the
        // next dialog.
        if (open() && !s->dialogAnswers.empty()) {
            answer = std::move(s->dialogAnswers.front());
            s->dialogAnswers.pop_front();
            answer(hwnd);
            // Delivers what the answer posted, since such a message may be the one that ends the
            // dialog.
            null::Pump();
        }
        if (open()) {
            // Nothing ended it: a test that forgot to, which must not hang.
            ++s->misuses;
            null::WindowRec* made = null::FindWindow(hwnd);
            made->ended = true;
            made->result = IDCANCEL;
        }
    }
    // Stands when the window was destroyed without leaving a record to read the result from.
    int result = IDCANCEL;
    if (null::WindowRec* made = null::FindWindow(hwnd)) {
        result = made->result;
        DestroyWindow(hwnd);
    }
    // What the dialog covered is painted again.
    if (null::WindowRec* covered = null::FindWindow(owner)) covered->invalid = true;
    return result;
}

// Marks the record and leaves the window alive; DialogBox reads the result and destroys it later.
// A second call before then replaces the first result. Windows without a dialog procedure are
// refused.
BOOL EndDialog(HWND dialog, int result) {
    null::WindowRec* rec = null::FindWindow(dialog);
    RecordCall(Call{"EndDialog", {dialog, result}, rec != nullptr});
    if (!rec || !rec->dlgProc) return FALSE;
    rec->result = result;
    rec->ended = true;
    return TRUE;
}

namespace null {

void OnDialog(std::function<void(HWND dialog)> answer) {
    if (Session* s = CurrentSession()) s->dialogAnswers.push_back(std::move(answer));
}

bool ClickButton(HWND dialog, std::string_view text) {
    const Session* s = CurrentSession();
    if (!s) return false;
    for (const auto& [hwnd, rec] : s->windows)
        if (rec.parent == dialog && rec.controlClass == DIALOG_CLASS_BUTTON && rec.title == text) {
            // Sent, so the handler has run when this returns. The handle in the low word makes
            // ResponseKey treat it as a control's notification. The loop is left at once, because
            // the handler may have changed the map being walked.
            SendMessage(dialog, WM_COMMAND, rec.id, LPARAM(MAKELONG(hwnd, BN_CLICKED)));
            return true;
        }
    return false;
}

}  // namespace null

}  // namespace platform
