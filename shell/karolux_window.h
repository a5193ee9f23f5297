// The main window: covers the screen, holds the pattern on show and owns the popup menus and the
// picture that the first menu entry shows.
#pragma once

#include <cstdint>
#include <span>

#include "platform/gdi_objects.h"
#include "platform/owl.h"
#include "shell/options.h"

namespace shell {

class TKaroluxWindow : public platform::TWindow {
  public:
    using RTMessage = platform::RTMessage;

    TKaroluxWindow(platform::TWindowsObject* AParent, const char* AName, StartOptions start = {});
    ~TKaroluxWindow() override;

    void GetWindowClass(platform::WNDCLASS& wndcl) override;
    const char* GetClassName() override;
    // The renderer.
    void Paint(platform::HDC hdc, platform::PAINTSTRUCT& ps) override;
    bool Respond(platform::WORD key, RTMessage Msg) override;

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
    static std::span<const platform::TResponse<TKaroluxWindow>> ResponseTable();

    // Beyond the mouse and the menu: the keyboard, the middle button, the monitor of choice, the
    // overlay and the hidden pointer; and the "More patterns" commands. Looked up after the
    // table above.
    void WMCreate(RTMessage Msg);
    void WMKeyDown(RTMessage Msg);
    void WMMButtonDown(RTMessage Msg);
    void WMMouseMove(RTMessage Msg);
    void WMTimer(RTMessage Msg);
    void CMMorePattern(RTMessage Msg);  // every id of the "More patterns" submenu
    static std::span<const platform::TResponse<TKaroluxWindow>> AddedResponseTable();

    // The command id of the pattern on show; only the pattern commands change it.
    platform::WORD TestId() const { return testId_; }
    // The main popup menu and its submenus, and the picture of its first entry.
    platform::HMENU AMenu() const { return aMenu_; }
    platform::HMENU SMcolor() const { return smColor_; }
    platform::HMENU SMlines() const { return smLines_; }
    platform::HMENU SMmore() const { return smMore_; }
    platform::HBITMAP hbmpAbout() const { return hbmpAbout_.get(); }

    // Timer ids, and how long the overlay stays and the pointer may rest before it hides.
    static constexpr platform::UINT kOverlayTimer = 1;
    static constexpr platform::UINT kCursorTimer = 2;
    static constexpr platform::UINT kSlideshowTimer = 3;
    static constexpr platform::UINT kOverlayMs = 3000;
    static constexpr platform::UINT kCursorIdleMs = 2000;
    // A timer's period is 16 bits of milliseconds: a longer slideshow step is run in parts.
    static constexpr std::uint32_t kLongestTimerMs = 60000;

    // What the overlay shows: the monitor's facts (I), the keys (F1), the hint at start.
    enum class Overlay : std::uint8_t { None, Facts, Help, StartHint };
    Overlay ShownOverlay() const { return overlay_; }
    bool SlideshowRuns() const { return slideshowLeftMs_ != 0; }

  private:
    void ShowPattern(platform::WORD id);
    platform::HINSTANCE Instance() const;
    void OpenMenuAtCentre();
    void MoveToNextMonitor();
    void ShowOverlay(Overlay what);
    void HideOverlay();
    // A key or a click: the slideshow ends, and the overlay goes.
    void UserInput();
    void StartSlideshowPart();

    platform::WORD testId_;
    platform::HMENU aMenu_;
    platform::HMENU smColor_;
    platform::HMENU smLines_;
    platform::HMENU smMore_;
    platform::Bitmap hbmpAbout_;
    StartOptions start_;
    Overlay overlay_ = Overlay::None;
    std::uint32_t slideshowLeftMs_ = 0;  // until the next step; 0 when no slideshow runs
    bool cursorHidden_ = false;
    platform::DWORD lastMouse_ = 0xFFFFFFFF;  // no position yet
};

}  // namespace shell
