// The main window in calibration mode: the same full-screen window, showing exactly what a
// calibration program on the network asks for instead of a pattern. No menu, no pointer; Esc, Q
// and a right click quit, I shows the overlay, a middle click moves to the next monitor.
#pragma once

#include <chrono>
#include <optional>
#include <span>
#include <string>

#include "shell/calibration/session.h"
#include "shell/karolux_window.h"

namespace shell {

class TCalibrationWindow : public TKaroluxWindow {
  public:
    TCalibrationWindow(platform::TWindowsObject* AParent, const char* AName,
                       calibration::Target target, calibration::ClientOptions options = {},
                       platform::HMONITOR monitor = 0);
    ~TCalibrationWindow() override;

    // The last patch set, or black with the connection's status.
    void Paint(platform::HDC hdc, platform::PAINTSTRUCT& ps) override;
    // This window's responses first, then the main window's for the rest (right click, closing).
    bool Respond(platform::WORD key, RTMessage Msg) override;

    void WMCreate(RTMessage Msg);
    void WMLButtonDown(RTMessage Msg);
    void WMKeyDown(RTMessage Msg);
    void WMMouseMove(RTMessage Msg);
    void WMTimer(RTMessage Msg);
    static std::span<const platform::TResponse<TCalibrationWindow>> CalibrationResponseTable();

    const calibration::Session& Session() const { return session_; }
    // From the last message's arrival to the end of the paint that first showed it.
    std::optional<std::chrono::microseconds> LastLatency() const { return lastLatency_; }

    // The client's state is looked at this often: well within a frame.
    // (the main window's own timers are 1 to 3)
    static constexpr platform::UINT kPollTimer = 4;
    static constexpr platform::UINT kPollMs = 1;

  private:
    std::string OverlayText() const;
    void ShowOverlay();
    void HideOverlay();

    calibration::Session session_;
    std::optional<std::chrono::microseconds> lastLatency_;
    platform::HMONITOR monitor_;  // where it opens; 0 where the window system puts it
    bool cursorHidden_ = false;
};

}  // namespace shell
