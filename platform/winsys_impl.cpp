// What every window system does alike: the system colours, the default erase, dialog units and a
// dialog's default processing.
#include "platform/winsys_impl.h"

#include <algorithm>
#include <cstdio>

namespace platform {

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
    const bool sysColor = background <= kSysColorCount;
    const HBRUSH brush = sysColor ? CreateSolidBrush(GetSysColor(background - 1)) : background;
    const HGDIOBJ oldBrush = SelectObject(hdc, brush);
    const HGDIOBJ oldPen = SelectObject(hdc, GetStockObject(NULL_PEN));
    // With the null pen a rectangle fills one pixel less each way.
    Rectangle(hdc, client.left, client.top, std::int16_t(client.right + 1),
              std::int16_t(client.bottom + 1));
    SelectObject(hdc, oldPen);
    SelectObject(hdc, oldBrush);
    if (sysColor) DeleteObject(brush);
    return true;
}

namespace {
constexpr int MulDiv(int a, int b, int c) {
    return (a * b + c / 2) / c;
}
}  // namespace

// The width is that of the alphabet in both cases, halved with rounding, as it has always been.
DialogBaseUnits MeasureDialogBaseUnits(const DialogTemplate& t) {
    LOGFONT lf{};
    if ((t.style & DS_SETFONT) && t.pointSize > 0) {
        lf.lfHeight = std::int16_t(-MulDiv(t.pointSize, 96, 72));
        lf.lfWeight = 700;  // template fonts are bold on this system
        std::snprintf(lf.lfFaceName, LF_FACESIZE, "%s", t.faceName.c_str());
    } else {
        lf.lfHeight = 16;  // the system font's
        lf.lfWeight = 700;
        std::snprintf(lf.lfFaceName, LF_FACESIZE, "System");
    }
    // Measured as any program would, on a memory context: nothing is drawn.
    const HDC dc = CreateCompatibleDC(0);
    const HFONT font = CreateFontIndirect(&lf);
    const HGDIOBJ old = SelectObject(dc, font);
    RECT alphabet{0, 0, 32767, 32767};
    DrawText(dc, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz", -1, &alphabet,
             DT_CALCRECT);
    RECT line{0, 0, 32767, 32767};
    DrawText(dc, "X", -1, &line, DT_CALCRECT);
    SelectObject(dc, old);
    DeleteObject(font);
    DeleteDC(dc);
    DialogBaseUnits units;
    if (alphabet.right > 0) units.x = std::max((alphabet.right / 26 + 1) / 2, 1);
    if (line.bottom > 0) units.y = line.bottom;
    return units;
}

DeviceRect DialogToDevice(const DialogBaseUnits& u, int x, int y, int cx, int cy) {
    return {MulDiv(x, u.x, 4), MulDiv(y, u.y, 8), MulDiv(cx, u.x, 4), MulDiv(cy, u.y, 8)};
}

LRESULT DefDlgProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case WM_PAINT:
        case WM_ERASEBKGND:
            return DefWindowProc(hwnd, msg, wParam, lParam);
        case WM_CLOSE:
            // The close command of the system menu is the dialog's cancel.
            SendMessage(hwnd, WM_COMMAND, IDCANCEL, 0);
            return TRUE;
        default:
            return FALSE;
    }
}

}  // namespace platform
