// A calibration program of our own for the tests: it listens on the loopback interface, accepts
// the program and sends it whatever a test says, well framed or not. Driven from the test's thread
// one step at a time; every wait has a timeout.
#pragma once

#include <chrono>
#include <cstdint>
#include <string_view>

namespace kxtest {

class TestServer {
  public:
    // Listens on 127.0.0.1:port; port 0 takes a free one.
    explicit TestServer(std::uint16_t port = 0);
    ~TestServer();
    TestServer(const TestServer&) = delete;
    TestServer& operator=(const TestServer&) = delete;

    std::uint16_t Port() const { return port_; }
    bool Listening() const { return listener_ >= 0; }

    // Waits for the program to connect; replaces a connection accepted before.
    bool Accept(std::chrono::milliseconds timeout);
    // Raw bytes to the connection; false when there is none or it broke.
    bool Send(std::string_view bytes);
    // One framed message.
    bool SendMessage(std::string_view xml);
    // True once the program has closed its side (it reads nothing, so any end of input is that).
    bool PeerClosed(std::chrono::milliseconds timeout);
    // Closes the connection, then everything; Listen opens the same port again.
    void Drop();
    void Stop();
    bool Listen();

  private:
    std::uint16_t port_ = 0;
    int listener_ = -1;
    int connection_ = -1;
};

// A port with nothing listening on it just now.
std::uint16_t FreePort();

}  // namespace kxtest
