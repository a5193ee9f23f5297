// The main window in calibration mode: the same full-screen window, showing exactly what a
// calibration program on the network asks for instead of a pattern. No menu, no pointer; Esc, Q
// and a right click quit, I shows the overlay, a middle click moves to the next monitor.
#pragma once

#include <atomic>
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
    void WMClientChanged(RTMessage Msg);
    static std::span<const platform::TResponse<TCalibrationWindow>> CalibrationResponseTable();

    const calibration::Session& Session() const { return session_; }
    // From the last message's arrival to the end of the paint that first showed it.
    std::optional<std::chrono::microseconds> LastLatency() const { return lastLatency_; }

    // Posted from the client's thread after it changed; at most one waits in the queue.
    static constexpr platform::UINT WM_CLIENTCHANGED = platform::WM_USER;

  private:
    // On the client's thread.
    void WakeUp();
    std::string OverlayText() const;
    void ShowOverlay();
    void HideOverlay();

    // Before the session, whose client thread uses them until it ends.
    std::atomic<platform::HWND> wakeTarget_{0};  // 0 until the window exists, and once it goes
    std::atomic<bool> wakePosted_{false};
    calibration::Session session_;
    std::optional<std::chrono::microseconds> lastLatency_;
    platform::HMONITOR monitor_;  // where it opens; 0 where the window system puts it
    bool cursorHidden_ = false;
};

}  // namespace shell
