#include "shell/about_dlg.h"

#include <cstring>

#include "platform/resources.h"
#include "shell/about_layout.h"

namespace shell {

using namespace platform;

const char szAboutText[] =
    "Karolux for Windows ver. 2.0 is free of charge: copy it and give it away as you like, and "
    "use it at your own risk.\n"
    "It was written to set up monitors without a signal generator at hand. It began as a single "
    "test card; grids, gray scales, colour fields and line rasters followed, one at a time, and "
    "the popup menu grew with them. Please report any fault you find, and send your suggestions.";

const char szSignature[] =
    "The Karolux project\n"
    "https://karolux.example.org\n"
    "karolux@example.org";

namespace {
constexpr TResponse<TAboutDlg> kResponses[] = {
    {WM_FIRST + WM_PAINT, &TAboutDlg::WMPaint, "WMPaint"},
};
}  // namespace

TAboutDlg::TAboutDlg(TWindowsObject* AParent, int ResourceId, TModule* AModule)
    : TDialog(AParent, ResourceId, AModule) {}

TAboutDlg::~TAboutDlg() = default;

bool TAboutDlg::Respond(WORD key, RTMessage Msg) {
    return RespondFrom(ResponseTable(), *this, key, Msg) || TDialog::Respond(key, Msg);
}

void TAboutDlg::WMPaint(RTMessage) {
    const HINSTANCE hInstance = GetApplication() ? GetApplication()->hInstance : 0;
    PAINTSTRUCT PS;
    BeginPaint(HWindow, &PS);
    const HDC memDC = CreateCompatibleDC(PS.hdc);

    HBITMAP Bmp = LoadBitmap(hInstance, "ABOUTBMP");
    LOGFONT lf{};
    lf.lfHeight = 10;
    lf.lfWeight = 100;  // FW_THIN
    std::strcpy(lf.lfFaceName, "MS Sans Serif");
    const HFONT hf = HFONT(SelectObject(PS.hdc, CreateFontIndirect(&lf)));

    HBITMAP oldBmp = HBITMAP(SelectObject(memDC, Bmp));
    BitBlt(PS.hdc, kAboutTitleAt.x, kAboutTitleAt.y, kAboutTitleW, kAboutTitleH, memDC, 0, 0,
           SRCCOPY);
    SelectObject(memDC, oldBmp);
    DeleteObject(Bmp);

    RECT cr;
    GetClientRect(HWindow, &cr);
    RECT r = AboutParagraphRect(cr);
    DrawText(PS.hdc, szAboutText, -1, &r, DT_CALCRECT | DT_WORDBREAK);
    DrawText(PS.hdc, szAboutText, -1, &r, DT_WORDBREAK);

    const AboutBelowParagraph below = AboutLayoutBelow(cr, r);
    Bmp = LoadBitmap(hInstance, "WARNING");
    oldBmp = HBITMAP(SelectObject(memDC, Bmp));
    BitBlt(PS.hdc, below.warning.x, below.warning.y, kAboutWarningW, kAboutWarningH, memDC, 0, 0,
           SRCCOPY);
    SelectObject(memDC, oldBmp);
    DeleteObject(Bmp);

    r = below.signature;
    DrawText(PS.hdc, szSignature, -1, &r, DT_WORDBREAK);

    DeleteObject(SelectObject(PS.hdc, hf));
    DeleteDC(memDC);
    EndPaint(HWindow, &PS);
}

std::span<const TResponse<TAboutDlg>> TAboutDlg::ResponseTable() {
    return kResponses;
}

}  // namespace shell
