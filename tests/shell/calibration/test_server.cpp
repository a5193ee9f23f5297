/*
 * Plain blocking sockets driven from one thread, with poll supplying the timeouts for accepting
 * and for watching the peer. Two descriptors carry the state, and -1 marks either as absent: the
 * listener, which outlives connections, and the single current connection that sending and close
 * detection work on.
 */
#include "test_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "shell/calibration/framing.h"

namespace kxtest {

namespace {

sockaddr_in Loopback(std::uint16_t port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return a;
}

bool Readable(int fd, std::chrono::milliseconds timeout) {
    pollfd p{fd, POLLIN, 0};
    return ::poll(&p, 1, int(timeout.count())) == 1;
}

}  // namespace

TestServer::TestServer(std::uint16_t port) : port_(port) {
    Listen();
}

TestServer::~TestServer() {
    Stop();
}

bool TestServer::Listen() {
    if (listener_ >= 0) return true;
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int on = 1;
    // Lets Listen bind the same port right after Stop, while connections from before may still
    // linger in TIME_WAIT.
    setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in a = Loopback(port_);
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        ::listen(listener_, 4) != 0) {
        ::close(listener_);
        listener_ = -1;
        return false;
    }
    socklen_t length = sizeof a;
    // With port 0 the system picks the number, so it is read back; a later Listen then reopens
    // that same port.
    getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &length);
    port_ = ntohs(a.sin_port);
    return true;
}

bool TestServer::Accept(std::chrono::milliseconds timeout) {
    if (listener_ < 0 || !Readable(listener_, timeout)) return false;
    const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) return false;
    // The earlier connection is closed only once a new one is in hand; a timeout leaves it usable.
    if (connection_ >= 0) ::close(connection_);
    connection_ = fd;
    return true;
}

bool TestServer::Send(std::string_view bytes) {
    while (connection_ >= 0 && !bytes.empty()) {
        // One call may take only part of the bytes, hence the loop. Without MSG_NOSIGNAL, a closed
        // peer would raise SIGPIPE and end the test process.
        const ssize_t n = ::send(connection_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (n <= 0) return false;
        bytes.remove_prefix(std::size_t(n));
    }
    return connection_ >= 0;
}

bool TestServer::SendMessage(std::string_view xml) {
    return Send(calibration::Frame(xml));
}

bool TestServer::PeerClosed(std::chrono::milliseconds timeout) {
    if (connection_ < 0) return true;
    const auto end = std::chrono::steady_clock::now() + timeout;
    char buffer[256];
    while (std::chrono::steady_clock::now() < end) {
        if (!Readable(connection_, std::chrono::milliseconds(20))) continue;
        const ssize_t n = ::recv(connection_, buffer, sizeof buffer, 0);
        // Zero is an orderly close and a negative result a broken connection; both count as
        // closed. Received bytes are discarded and the wait goes on.
        if (n <= 0) return true;
    }
    return false;
}

void TestServer::Drop() {
    if (connection_ >= 0) ::close(connection_);
    connection_ = -1;
}

void TestServer::Stop() {
    Drop();
    if (listener_ >= 0) ::close(listener_);
    listener_ = -1;
}

std::uint16_t FreePort() {
    TestServer probe;
    // The port is read before the probe's destructor closes the listener.
    return probe.Port();
}

}  // namespace kxtest
