// What every window system does alike: window classes, popup menus as data, the system colours,
// the default erase, dialog units, a window's and a dialog's default processing, painting and
// client coordinates.
//
// [SECTION] Classes
// [SECTION] Menus
// [SECTION] Colours, erasing and dialogs
// [SECTION] Default processing, painting and client coordinates ------------------------------
#include "platform/winsys_impl.h"

#include "platform/desktop.h"
#include "platform/gdi_objects.h"

#include <algorithm>
#include <cstdio>

namespace platform {

// [SECTION] Classes ------------------------------------------------------------------------------

ATOM RegisterClass(const WNDCLASS* wc) {
    SessionTables* t = CurrentTables();
    // The duplicate test comes before `operator[]`, which would otherwise add or overwrite the
    // entry. A name already registered gives 0 and the first registration stands.
    if (!t || !wc || !wc->lpszClassName || t->classes.contains(wc->lpszClassName)) return 0;
    ClassRec& rec = t->classes[wc->lpszClassName];
    rec.name = wc->lpszClassName;
    rec.wc = *wc;
    // The copy still holds the caller's string pointer, so it is turned to the record's own name.
    // Map nodes do not move, so the pointer stays good as more classes are added.
    rec.wc.lpszClassName = rec.name.c_str();
    rec.wc.lpszMenuName = nullptr;
    RecordCall(Call{"RegisterClass",
                    {wc->style, wc->hIcon, wc->hCursor, wc->hbrBackground},
                    std::int32_t(t->classes.size())});
    // The table's size after the insertion is the atom: the first class gets 1, which leaves 0 to
    // mean failure.
    return ATOM(t->classes.size());
}

// The instance plays no part in the lookup. `wc` may be null when only the class's existence
// matters; otherwise the copy's class name points into the session's table.
BOOL GetClassInfo(HINSTANCE, const char* className, WNDCLASS* wc) {
    const WNDCLASS* found = FindClass(className);
    if (!found) return FALSE;
    if (wc) *wc = *found;
    return TRUE;
}

const WNDCLASS* FindClass(const char* name) {
    SessionTables* t = CurrentTables();
    if (!t || !name) return nullptr;
    auto it = t->classes.find(name);
    return it == t->classes.end() ? nullptr : &it->second.wc;
}

// [SECTION] Menus --------------------------------------------------------------------------------

std::vector<MenuItem>* FindMenu(HMENU menu) {
    SessionTables* t = CurrentTables();
    if (!t) return nullptr;
    auto it = t->menus.find(menu);
    if (it != t->menus.end()) return &it->second;
    // With a session, an unknown handle is counted here, so callers need only return their failure
    // value.
    ++t->misuses;
    return nullptr;
}

bool MenuHolds(HMENU menu, UINT id) {
    const SessionTables* t = CurrentTables();
    if (!t) return false;
    auto holds = [t, id](auto& self, HMENU m, int depth) -> bool {
        auto it = t->menus.find(m);
        // The root is depth 0, so menus down to depth 16 are searched. The limit ends the
        // recursion when a menu has been attached inside itself.
        if (it == t->menus.end() || depth > 16) return false;
        for (const MenuItem& item : it->second) {
            if (item.flags & MF_SEPARATOR) continue;
            // For MF_POPUP the entry's `id` is a submenu handle, so it is followed and never
            // compared: a command that equals a submenu's handle does not match by accident.
            if (item.flags & MF_POPUP ? self(self, HMENU(item.id), depth + 1) : item.id == id)
                return true;
        }
        return false;
    };
    return holds(holds, menu, 0);
}

HMENU CreatePopupMenu() {
    SessionTables* t = CurrentTables();
    const HMENU h = t ? NextHandle(t->menus, t->nextMenu, HMENU(0x0400)) : 0;
    // Indexing creates the empty entry list, and that is what marks the handle as in use for
    // NextHandle and FindMenu.
    if (h) t->menus[h];
    RecordCall(Call{"CreatePopupMenu", {}, h});
    return h;
}

BOOL AppendMenu(HMENU menu, UINT flags, UINT id, const char* item) {
    std::vector<MenuItem>* items = FindMenu(menu);
    RecordCall(Call{"AppendMenu", {menu, flags, id}, items != nullptr});
    if (!items) return FALSE;
    MenuItem entry{flags, id, {}, 0};
    // The text is copied, so the caller's string need not outlive the call. An MF_POPUP entry
    // keeps its text as well, since only separators and pictures go without.
    if (!(flags & (MF_SEPARATOR | MF_BITMAP)) && item) entry.text = item;
    items->push_back(std::move(entry));
    return TRUE;
}

BOOL AppendMenu(HMENU menu, UINT flags, UINT id, HBITMAP picture) {
    std::vector<MenuItem>* items = FindMenu(menu);
    RecordCall(Call{"AppendMenu", {menu, flags, id, picture}, items != nullptr});
    if (!items) return FALSE;
    // Only the handle is stored, and DestroyMenu does not delete the picture.
    items->push_back(MenuItem{flags, id, {}, (flags & MF_BITMAP) ? picture : HBITMAP(0)});
    return TRUE;
}

BOOL DestroyMenu(HMENU menu) {
    std::vector<MenuItem>* items = FindMenu(menu);
    RecordCall(Call{"DestroyMenu", {menu}, items != nullptr});
    if (!items) return FALSE;
    // The entries are moved out and the menu erased before any submenu is destroyed. Erasing frees
    // the vector, so the loop needs its own copy, and a menu that contains itself is already gone
    // when reached again, which ends the recursion.
    const std::vector<MenuItem> entries = std::move(*items);
    CurrentTables()->menus.erase(menu);
    for (const MenuItem& item : entries)
        if (item.flags & MF_POPUP) DestroyMenu(HMENU(item.id));
    return TRUE;
}

std::vector<MenuItem> GetMenuItems(HMENU menu) {
    const SessionTables* t = CurrentTables();
    if (!t) return {};
    // Looks in the map directly and not through FindMenu, so asking about an unknown menu is not
    // counted as a misuse.
    auto it = t->menus.find(menu);
    return it == t->menus.end() ? std::vector<MenuItem>{} : it->second;
}

// [SECTION] Colours, erasing and dialogs ---------------------------------------------------------

COLORREF GetSysColor(int index) {
    // The system's standard colours, by index (scroll bar, desktop, captions, menu, window, ...).
    static constexpr COLORREF kColors[kSysColorCount] = {
        0xC0C0C0, 0x808000, 0x800000, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0x000000,
        0x000000, 0x000000, 0xFFFFFF, 0xC0C0C0, 0xC0C0C0, 0xFFFFFF, 0x800000,
        0xFFFFFF, 0xC0C0C0, 0x808080, 0x808080, 0x000000, 0x000000, 0xFFFFFF,
    };
    return index >= 0 && index < kSysColorCount ? kColors[index] : 0;
}

bool EraseWithBackground(HDC hdc, HBRUSH background, const RECT& client) {
    if (!background) return false;
    // A system colour is made into a brush for this erase alone; a class brush is the class's.
    const bool sysColor = background <= kSysColorCount;
    // Class backgrounds carry the index plus 1 so that 0 can mean none: COLOR_WINDOW + 1 is 6,
    // which becomes index 5, white. `made` is declared before the selections because locals are
    // destroyed in reverse, so the brush outlives its use in the context.
    const Brush made = sysColor ? Brush(CreateSolidBrush(GetSysColor(background - 1))) : Brush();
    const Selected brush(hdc, sysColor ? made.get() : background);
    const Selected pen(hdc, GetStockObject(NULL_PEN));
    // With the null pen a rectangle fills one pixel less each way.
    Rectangle(hdc, client.left, client.top, std::int16_t(client.right + 1),
              std::int16_t(client.bottom + 1));
    return true;
}

namespace {
// Adding half the divisor rounds to nearest for values that are not negative: 8 * 96 / 72 is
// 10.67, and (768 + 36) / 72 gives 11.
constexpr int MulDiv(int a, int b, int c) {
    return (a * b + c / 2) / c;
}
}  // namespace

// The width is that of the alphabet in both cases, halved with rounding, as it has always been.
DialogBaseUnits MeasureDialogBaseUnits(const DialogTemplate& t) {
    LOGFONT lf{};
    if ((t.style & DS_SETFONT) && t.pointSize > 0) {
        // A negative height asks for the character height, without internal leading, at 96 pixels
        // an inch: 8 points become -11. The positive 16 below is a full cell height.
        lf.lfHeight = std::int16_t(-MulDiv(t.pointSize, 96, 72));
        lf.lfWeight = 700;  // template fonts are bold on this system
        std::snprintf(lf.lfFaceName, LF_FACESIZE, "%s", t.faceName.c_str());
    } else {
        lf.lfHeight = 16;  // the system font's
        lf.lfWeight = 700;
        std::snprintf(lf.lfFaceName, LF_FACESIZE, "System");
    }
    // Measured as any program would, on a memory context: nothing is drawn.
    RECT alphabet{0, 0, 32767, 32767};
    RECT line{0, 0, 32767, 32767};
    {
        // The inner block ends the selection first, then deletes the font, then the context, by
        // reverse order of declaration.
        const MemoryDC dc(CreateCompatibleDC(0));
        const Font font(CreateFontIndirect(&lf));
        const Selected selected(dc.get(), font.get());
        DrawText(dc.get(), "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz", -1, &alphabet,
                 DT_CALCRECT);
        DrawText(dc.get(), "X", -1, &line, DT_CALCRECT);
    }
    DialogBaseUnits units;
    // 52 letters divided by 26 give the width of a pair, then halved with rounding: 338 pixels
    // give 13, and (13 + 1) / 2 is 7. If nothing was measured, the defaults of 8 and 16 stay.
    if (alphabet.right > 0) units.x = std::max((alphabet.right / 26 + 1) / 2, 1);
    if (line.bottom > 0) units.y = line.bottom;
    return units;
}

DeviceRect DialogToDevice(const DialogBaseUnits& u, int x, int y, int cx, int cy) {
    // A horizontal unit is a quarter of the base width, a vertical one an eighth of the base
    // height. With a base of 7 by 16, a 50 by 14 control becomes 88 by 28 pixels.
    return {MulDiv(x, u.x, 4), MulDiv(y, u.y, 8), MulDiv(cx, u.x, 4), MulDiv(cy, u.y, 8)};
}

LRESULT DefDlgProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case WM_PAINT:
        case WM_ERASEBKGND:
            return DefWindowProc(hwnd, msg, wParam, lParam);
        // Must not fall through to DefWindowProc, which would destroy the window; as a command,
        // the dialog's procedure decides how to end.
        case WM_CLOSE:
            // The close command of the system menu is the dialog's cancel.
            SendMessage(hwnd, WM_COMMAND, IDCANCEL, 0);
            return TRUE;
        default:
            return FALSE;
    }
}

WindowRecord TopLevelRecord(const WNDCLASS& cls, const char* title, DWORD style, DWORD exStyle,
                            std::int16_t x, std::int16_t y, std::int16_t w, std::int16_t h,
                            HWND owner, Surface& screen, POINT monitorOrigin) {
    WindowRecord rec;
    rec.proc = cls.lpfnWndProc;
    rec.owner = owner;
    rec.style = style;
    rec.exStyle = exStyle;
    rec.background = cls.hbrBackground;
    rec.title = title ? title : "";
    if (style & WS_MAXIMIZE) {
        // The desktop's context shares these pixels.
        rec.surface = &screen;
        rec.origin = monitorOrigin;
    } else {
        // The default in `x` decides for both coordinates, and the default in `w` for both sizes,
        // so the `y` or `h` given with it is ignored.
        if (x == CW_USEDEFAULT) x = 0, y = 0;
        if (w == CW_USEDEFAULT) w = 640, h = 480;
        rec.own = std::make_unique<Surface>(std::max<int>(w, 1), std::max<int>(h, 1), 0xFFFFFF);
        // The surface lives on the heap, so this plain pointer stays valid when the record is
        // moved into a session's map.
        rec.surface = rec.own.get();
        rec.origin = POINT{x, y};
    }
    rec.client =
        RECT{0, 0, std::int16_t(rec.surface->Width()), std::int16_t(rec.surface->Height())};
    return rec;
}

WindowRecord DialogRecord(const DialogTemplate& t, const DeviceRect& frame, HWND owner,
                          DLGPROC proc) {
    WindowRecord rec;
    rec.dlgProc = proc;
    rec.owner = owner;
    rec.style = t.style;
    rec.background = HBRUSH(COLOR_WINDOW + 1);
    rec.title = t.caption;
    rec.own = std::make_unique<Surface>(std::max(frame.w, 1), std::max(frame.h, 1), 0xFFFFFF);
    rec.surface = rec.own.get();
    rec.client =
        RECT{0, 0, std::int16_t(rec.surface->Width()), std::int16_t(rec.surface->Height())};
    POINT at{std::int16_t(frame.x), std::int16_t(frame.y)};
    // Adds the owner's origin: a frame at (30, 40) over a client area at (100, 50) lands at (130,
    // 90). Without an owner record the corner is left as a screen position.
    ClientToScreen(owner, &at);
    rec.origin = at;
    return rec;
}

LRESULT Deliver(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    WindowRecord* rec = FindWindowRecord(hwnd);
    if (!rec) return 0;
    // The procedure is copied out of the record before the call, because handling the message may
    // destroy the window; `rec` must not be used after it.
    if (DLGPROC proc = rec->dlgProc) {
        if (proc(hwnd, msg, wParam, lParam)) return TRUE;
        return DefDlgProc(hwnd, msg, wParam, lParam);
    }
    if (WNDPROC proc = rec->proc) return proc(hwnd, msg, wParam, lParam);
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

// [SECTION] Default processing, painting and client coordinates ------------------------------
// ---------------------------------------------------

LRESULT DefWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM) {
    switch (msg) {
        case WM_PAINT: {
            // Even with nothing to draw, the pair is needed: BeginPaint marks the window valid and
            // runs any pending erase.
            PAINTSTRUCT ps;
            BeginPaint(hwnd, &ps);
            EndPaint(hwnd, &ps);
            return 0;
        }
        case WM_ERASEBKGND: {
            const WindowRecord* rec = FindWindowRecord(hwnd);
            // The context arrives in `wParam`, as BeginPaint sends it. The result is 1 when filled
            // and 0 without a background or record, which leaves the erasing to the painter.
            return rec && EraseWithBackground(HDC(wParam), rec->background, rec->client);
        }
        case WM_CLOSE:
            DestroyWindow(hwnd);
            return 0;
        default:
            return 0;
    }
}

HDC BeginPaint(HWND hwnd, PAINTSTRUCT* ps) {
    WindowRecord* rec = FindWindowRecord(hwnd);
    PAINTSTRUCT out;
    if (rec && rec->surface) {
        rec->invalid = false;
        out.hdc = CreateSurfaceContext(*rec->surface);
        out.rcPaint = rec->client;
        if (rec->erase) {
            // Cleared before the message goes out, so a handler that calls BeginPaint itself does
            // not start a second erase. The record is not touched after the send.
            rec->erase = false;
            out.fErase = SendMessage(hwnd, WM_ERASEBKGND, out.hdc, 0) ? FALSE : TRUE;
        }
    }
    RecordCall(Call{"BeginPaint", {hwnd}, out.hdc});
    if (ps) *ps = out;
    return out.hdc;
}

void EndPaint(HWND hwnd, const PAINTSTRUCT* ps) {
    RecordCall(Call{"EndPaint", {hwnd, ps ? ps->hdc : 0}, 0});
    // Releases the context BeginPaint made, so each successful BeginPaint needs its EndPaint. A
    // zero context, from a window without a record or surface, is skipped.
    if (ps && ps->hdc) ReleaseSurfaceContext(ps->hdc);
}

void GetClientRect(HWND hwnd, RECT* rect) {
    const WindowRecord* rec = FindWindowRecord(hwnd);
    const RECT r = rec ? rec->client : RECT{};
    RecordCall(Call{"GetClientRect", {hwnd, r.left, r.top, r.right, r.bottom}, rec != nullptr});
    if (rect) *rect = r;
}

void ClientToScreen(HWND hwnd, POINT* point) {
    const WindowRecord* rec = FindWindowRecord(hwnd);
    if (rec && point) {
        point->x = std::int16_t(point->x + rec->origin.x);
        point->y = std::int16_t(point->y + rec->origin.y);
    }
    // Recorded after the conversion, so the log holds the screen coordinates, or the unchanged
    // point when the window is unknown.
    RecordCall(Call{"ClientToScreen", {hwnd, point ? point->x : 0, point ? point->y : 0}, 0});
}

}  // namespace platform
