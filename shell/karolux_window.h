// The main window: covers the screen, holds the pattern on show and owns the popup menus and the
// picture that the first menu entry shows.
#pragma once

#include <cstdint>
#include <span>

#include "platform/owl.h"

namespace shell {

using namespace platform;

class TKaroluxWindow : public TWindow {
  public:
    TKaroluxWindow(TWindowsObject* AParent, const char* AName);
    ~TKaroluxWindow() override;

    void GetWindowClass(WNDCLASS& wndcl) override;
    const char* GetClassName() override;
    // The renderer.
    void Paint(HDC hdc, PAINTSTRUCT& ps) override;
    bool Respond(WORD key, RTMessage Msg) override;

    void WMLButtonDown(RTMessage Msg);
    void WMRButtonDown(RTMessage Msg);
    void CMQuit(RTMessage Msg);
    void CMAbout(RTMessage Msg);
    void CMCM_KAROLUX(RTMessage Msg);
    void CMCM_GRID(RTMessage Msg);
    void CMCM_GAMMA(RTMessage Msg);
    void CMCM_SHADE(RTMessage Msg);
    void CMCM_WHITE(RTMessage Msg);
    void CMCM_DOTS(RTMessage Msg);
    void CMCM_DOTS2(RTMessage Msg);
    void CMCM_GRAY25(RTMessage Msg);
    void CMCM_GRAY50(RTMessage Msg);
    void CMCM_GRAY75(RTMessage Msg);
    void CMCM_BLACK(RTMessage Msg);
    void CMCM_RED(RTMessage Msg);
    void CMCM_GREEN(RTMessage Msg);
    void CMCM_BLUE(RTMessage Msg);
    void CMCM_HLINES(RTMessage Msg);
    void CMCM_VLINES(RTMessage Msg);
    void CMCM_WHITEBANDS(RTMessage Msg);
    void CMCM_HVLINES(RTMessage Msg);
    static std::span<const TResponse<TKaroluxWindow>> ResponseTable();

    // Beyond the mouse and the menu: the keyboard, the middle button, the monitor of choice, the
    // overlay and the hidden pointer. Looked up after the table above.
    void WMCreate(RTMessage Msg);
    void WMKeyDown(RTMessage Msg);
    void WMMButtonDown(RTMessage Msg);
    void WMMouseMove(RTMessage Msg);
    void WMTimer(RTMessage Msg);
    static std::span<const TResponse<TKaroluxWindow>> AddedResponseTable();

    std::int16_t TestId;
    HMENU AMenu;
    HMENU SMcolor;
    HMENU SMlines;
    HBITMAP hbmpAbout;

    // Timer ids, and how long the overlay stays and the pointer may rest before it hides.
    static constexpr UINT kOverlayTimer = 1;
    static constexpr UINT kCursorTimer = 2;
    static constexpr UINT kOverlayMs = 3000;
    static constexpr UINT kCursorIdleMs = 2000;

  private:
    void ShowPattern(WORD id);
    HINSTANCE Instance() const;
    void OpenMenuAtCentre();
    void MoveToNextMonitor();
    void ShowOverlay();
    void HideOverlay();

    bool cursorHidden_ = false;
    DWORD lastMouse_ = 0xFFFFFFFF;  // no position yet
};

}  // namespace shell
