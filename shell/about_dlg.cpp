#include "shell/about_dlg.h"

#include <cstdio>
#include <utility>

#include "platform/gdi_objects.h"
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

namespace {

// Copies a picture 1:1 from the memory context to `at` in hdc, selects back what the memory
// context held, and deletes the picture.
void CopyPicture(HDC hdc, HDC memDC, Bitmap picture, POINT at, std::int16_t w, std::int16_t h) {
    // A local, so that it is deleted here, after the selection is undone: when a parameter dies
    // is the compiler's choice.
    const Bitmap copied = std::move(picture);
    const Selected inMemory(memDC, copied.get());
    BitBlt(hdc, at.x, at.y, w, h, memDC, 0, 0, SRCCOPY);
}

// Everything but the begin-paint and end-paint: on return the font is selected back and deleted,
// and then the memory context.
void PaintContents(HWND hwnd, HDC hdc, HINSTANCE hInstance) {
    const MemoryDC memDC{CreateCompatibleDC(hdc)};
    Bitmap title{LoadBitmap(hInstance, "ABOUTBMP")};

    LOGFONT lf{};
    lf.lfHeight = 10;
    lf.lfWeight = 100;  // FW_THIN
    std::snprintf(lf.lfFaceName, LF_FACESIZE, "MS Sans Serif");
    const Font font{CreateFontIndirect(&lf)};
    const Selected fontSelected(hdc, font.get());

    CopyPicture(hdc, memDC.get(), std::move(title), kAboutTitleAt, kAboutTitleW, kAboutTitleH);

    RECT cr;
    GetClientRect(hwnd, &cr);
    RECT r = AboutParagraphRect(cr);
    DrawText(hdc, szAboutText, -1, &r, DT_CALCRECT | DT_WORDBREAK);
    DrawText(hdc, szAboutText, -1, &r, DT_WORDBREAK);

    const AboutBelowParagraph below = AboutLayoutBelow(cr, r);
    CopyPicture(hdc, memDC.get(), Bitmap{LoadBitmap(hInstance, "WARNING")}, below.warning,
                kAboutWarningW, kAboutWarningH);

    r = below.signature;
    DrawText(hdc, szSignature, -1, &r, DT_WORDBREAK);
}

}  // namespace

void TAboutDlg::WMPaint(RTMessage) {
    const HINSTANCE hInstance = GetApplication() ? GetApplication()->hInstance : 0;
    PAINTSTRUCT PS;
    BeginPaint(HWindow, &PS);
    PaintContents(HWindow, PS.hdc, hInstance);
    EndPaint(HWindow, &PS);
}

std::span<const TResponse<TAboutDlg>> TAboutDlg::ResponseTable() {
    return kResponses;
}

}  // namespace shell
