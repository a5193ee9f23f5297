// The calibration mode as the window sees it: the client, and what the screen must show from its
// latest state. All of it runs on the window's thread except the client's own.
//
// The window's part, in full:
//   - at start: Prepare(argument) (refusal: the line and exit status 2), then a Session;
//   - when the client's `changed` wakes it: if Update() repaint the screen;
//   - in Paint: Paint(hdc, W, H) with the monitor's device size;
//   - once the frame is on the screen: Presented() gives how long the message took to get there;
//   - for the I overlay: Overlay().
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/gdi.h"
#include "shell/calibration/client.h"
#include "shell/calibration/endpoint.h"
#include "shell/calibration/layout.h"

namespace calibration {

struct Target {
    Endpoint endpoint;
    std::vector<Address> addresses;
};
// HOST[:PORT] from the command line, parsed and resolved; false with `error` set to one line
// ("--resolve: ...") when it is malformed or does not resolve.
bool Prepare(std::string_view argument, Target& out, std::string& error);

class Session {
  public:
    explicit Session(Target target, ClientOptions options = {});

    // Takes the client's latest state; true when the screen must be painted anew.
    bool Update();
    // The whole screen: while connected and once a message has come, the last good patch set;
    // otherwise black with the status line in the middle.
    void Paint(platform::HDC hdc, int width, int height);
    // For the overlay: the peer, the last patch as received and as shown, its rectangle.
    std::string Overlay() const;
    // Once the frame painted last is on the screen: for the first frame of each message, the time
    // from its arrival until `now`.
    std::optional<std::chrono::microseconds> Presented(
        std::chrono::steady_clock::time_point now = std::chrono::steady_clock::now());

    const Snapshot& State() const { return state_; }
    // The status line as painted, in the drawing layer's code page; empty while a patch shows.
    std::string StatusLine() const;
    bool ShowsPatches() const;

  private:
    Client client_;
    Snapshot state_;
    bool first_ = true;
    std::uint64_t painted_ = 0, presented_ = 0;  // message counts of the last paint and frame
    int width_ = 0, height_ = 0;
    int depth_ = 8;  // bits a channel of the window painted last
};

}  // namespace calibration
