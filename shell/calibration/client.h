// The connection to the calibration program. It listens, we connect and only ever receive. A
// client runs on a thread of its own: it connects, reads framed messages, parses them and keeps
// the last good patch set; when the connection is down it tries again every second. Nothing here
// opens a listening socket.
//
// Hand-off to the window: after every change (a new patch set, a new status) the client calls
// `changed` on its own thread. That callback must be quick and thread-safe: it is meant to wake
// the window's thread (PostMessage, which any thread may call), which then calls Latest() and
// repaints when the generation moved. Latest() is cheap (a lock and a copy).
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/calibration/endpoint.h"
#include "shell/calibration/message.h"

namespace calibration {

enum class Status : std::uint8_t {
    Waiting,    // no connection yet
    Connected,  // connected; messages are shown as they come
    Lost,       // was connected, now retrying
};

// The status line shown on the black screen, UTF-8: "Waiting for the calibration program at
// HOST:PORT…", "Connected", "Connection lost; retrying".
std::string StatusText(Status status, const Endpoint& endpoint);

struct Snapshot {
    Status status = Status::Waiting;
    std::string peer;                 // the numeric address while connected, else empty
    std::optional<PatchSet> patches;  // the last good message; kept while reconnecting
    std::uint64_t generation = 0;     // moves on with every change
    std::uint64_t messages = 0;       // good messages so far
    std::chrono::steady_clock::time_point received{};  // the last good message's arrival
};

struct ClientOptions {
    // Attempts start this far apart while the connection is down; one address may take as long
    // to answer before the next is tried.
    std::chrono::milliseconds retry{1000};
    std::chrono::milliseconds connectTimeout{1000};
    // Called on the client's thread after every change; see the top of this file.
    std::function<void()> changed;
    // One line (no newline, control characters escaped) for every message ignored and every
    // connection made or lost; to stderr when empty. Called on the client's thread.
    std::function<void(std::string_view line)> log;
};

class Client {
  public:
    // Starts the thread; `addresses` are the endpoint's, resolved beforehand (Resolve).
    Client(Endpoint endpoint, std::vector<Address> addresses, ClientOptions options = {});
    // Stops the thread and closes the connection; returns within a moment, whatever the peer does.
    ~Client();
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    // The state now. Thread-safe.
    Snapshot Latest() const;
    const Endpoint& Target() const;

    struct Impl;

  private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace calibration
