/*
 * Keeps one TCP connection to the calibration program on a background thread and publishes what
 * arrives as a snapshot that other threads copy. The thread tries the addresses in order, reads
 * framed messages until the connection ends, then pauses and starts again. Messages that parse
 * replace the patches in the snapshot, which is changed and copied under one mutex. The thread's
 * waits also watch a wake pipe, so the destructor can end them by setting the stop flag and
 * writing a byte. Endpoint, addresses and options are set before the thread starts and are read
 * without the lock.
 */
#include "shell/calibration/client.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

#include "shell/calibration/framing.h"
#include "shell/calibration/xml_reader.h"

namespace calibration {

std::string StatusText(Status status, const Endpoint& endpoint) {
    switch (status) {
        case Status::Waiting:
            return "Waiting for the calibration program at " + endpoint.ToString() + "\u2026";
        case Status::Connected:
            return "Connected";
        case Status::Lost:
            return "Connection lost; retrying";
    }
    return {};
}

namespace {

// A descriptor closed with its owner.
class Fd {
  public:
    Fd() = default;
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() { Reset(); }
    Fd(Fd&& o) noexcept : fd_(std::exchange(o.fd_, -1)) {}
    // Without the self-test, moving an object onto itself would close the descriptor it is meant
    // to keep.
    Fd& operator=(Fd&& o) noexcept {
        if (this != &o) {
            Reset();
            fd_ = std::exchange(o.fd_, -1);
        }
        return *this;
    }
    int get() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }
    void Reset() {
        if (fd_ >= 0) ::close(fd_);
        // Cleared so that a second Reset cannot close a number the system has since given to
        // another descriptor.
        fd_ = -1;
    }

  private:
    int fd_ = -1;
};

// Dead peers are noticed within about half a minute instead of never.
void KeepAlive(int fd) {
    // In seconds: the first probe goes out after 10 idle, then 3 go unanswered 5 apart, so 10 + 3
    // * 5 = 25. Receive waits without a limit and relies on this to end when a peer vanishes
    // silently.
    const int on = 1, idle = 10, interval = 5, count = 3;
    setsockopt(fd, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on);
    setsockopt(fd, IPPROTO_TCP, TCP_KEEPIDLE, &idle, sizeof idle);
    setsockopt(fd, IPPROTO_TCP, TCP_KEEPINTVL, &interval, sizeof interval);
    setsockopt(fd, IPPROTO_TCP, TCP_KEEPCNT, &count, sizeof count);
}

}  // namespace

struct Client::Impl {
    Endpoint endpoint;
    std::vector<Address> addresses;
    ClientOptions options;

    mutable std::mutex mutex;
    Snapshot state;  // guarded by mutex

    std::atomic<bool> stop{false};
    Fd wakeRead, wakeWrite;  // a byte on the pipe ends any wait
    std::thread thread;

    void Log(const std::string& line) {
        if (options.log) {
            options.log(line);
        } else {
            const std::string out = "karolux: " + line + "\n";
            std::fputs(out.c_str(), stderr);
        }
    }

    // Runs f on the state under the lock and counts a new generation. The callback comes after the
    // lock is released, on the client's thread, so it may call Latest() without deadlock.
    template <typename F>
    void Change(F&& f) {
        {
            std::lock_guard lock(mutex);
            f(state);
            ++state.generation;
        }
        if (options.changed) options.changed();
    }

    // Waits for `events` on fd (or only for the wake pipe when fd < 0) up to `timeout` ms (-1:
    // no limit). True when fd is ready; false on stop, timeout or error.
    bool WaitFor(int fd, short events, int timeout) {
        pollfd fds[2] = {{wakeRead.get(), POLLIN, 0}, {fd, events, 0}};
        for (;;) {
            if (stop) return false;
            const int n = ::poll(fds, fd >= 0 ? 2 : 1, timeout);
            if (n < 0 && errno == EINTR) continue;
            // The wake byte is never read, so the pipe stays readable and later waits end at once
            // too. It wins even when fd is ready.
            if (n <= 0 || stop || (fds[0].revents & POLLIN)) return false;
            // Errors and hang-ups count as ready; the caller learns of them from its next call on
            // the socket.
            return fd >= 0 && fds[1].revents != 0;
        }
    }

    // Returns an empty Fd on failure, timeout or stop. The socket is non-blocking so that a slow
    // connect is waited for in WaitFor, where the timeout and the wake pipe apply.
    Fd Connect(const Address& address) {
        Fd fd(::socket(address.storage.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC,
                       IPPROTO_TCP));
        if (!fd) return {};
        const auto* sa = reinterpret_cast<const sockaddr*>(&address.storage);
        if (::connect(fd.get(), sa, address.length) == 0) return fd;
        if (errno != EINPROGRESS) return {};
        if (!WaitFor(fd.get(), POLLOUT, int(options.connectTimeout.count()))) return {};
        // Writable means only that the attempt has finished; SO_ERROR tells whether it succeeded.
        int error = 0;
        socklen_t length = sizeof error;
        if (getsockopt(fd.get(), SOL_SOCKET, SO_ERROR, &error, &length) != 0 || error != 0)
            return {};
        return fd;
    }

    // Reads until the connection ends; returns why it ended.
    std::string Receive(int fd) {
        FrameReader frames;
        std::string buffer(kMaxMessage, '\0'), message;
        for (;;) {
            if (!WaitFor(fd, POLLIN, -1)) return "stopped";
            const ssize_t n = ::recv(fd, buffer.data(), buffer.size(), 0);
            if (n < 0) {
                if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK) continue;
                return std::string("connection lost (") + std::strerror(errno) + ")";
            }
            if (n == 0) {
                if (!frames.MidMessage()) return "connection closed by the calibration program";
                return "connection closed in the middle of a message (" +
                       std::to_string(frames.Received()) + " of " +
                       std::to_string(frames.Announced()) + " bytes); ignored";
            }
            frames.Feed(std::string_view(buffer.data(), std::size_t(n)));
            // One read may complete several messages or none, so the reader is drained before the
            // next wait.
            for (;;) {
                std::uint32_t length = 0;
                const FrameReader::Event e = frames.Next(message, length);
                if (e == FrameReader::Event::None) break;
                // After a bad length the start of the next message is unknown, so the connection
                // is given up.
                if (e == FrameReader::Event::BadLength)
                    return "message length " + std::to_string(length) + " is not 1 to " +
                           std::to_string(kMaxMessage) + "; reconnecting";
                Accept(message);
            }
        }
    }

    void Accept(std::string_view message) {
        // Parsed into a local, so a message that fails leaves the previous patches in place and
        // the connection open.
        PatchSet set;
        std::string error;
        if (!ParseMessage(message, set, error)) {
            Log("message ignored: " + error);
            return;
        }
        const auto now = std::chrono::steady_clock::now();
        Change([&](Snapshot& s) {
            s.patches = std::move(set);
            s.received = now;
            ++s.messages;
        });
    }

    // Until `retry` after `since`.
    void Pause(std::chrono::steady_clock::time_point since) {
        // With a retry of 5 s and an attempt that took 2 s, 3 s are left; an attempt longer than
        // the retry is followed by no wait.
        const auto left = options.retry - (std::chrono::steady_clock::now() - since);
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(left).count();
        if (ms > 0) WaitFor(-1, 0, int(ms));
    }

    void Run() {
        while (!stop) {
            const auto attempt = std::chrono::steady_clock::now();
            Fd fd;
            for (const Address& a : addresses) {
                fd = Connect(a);
                if (fd || stop) break;
            }
            if (!fd) {
                Pause(attempt);
                continue;
            }
            KeepAlive(fd.get());
            std::string peer;
            {
                sockaddr_storage ss{};
                socklen_t length = sizeof ss;
                if (getpeername(fd.get(), reinterpret_cast<sockaddr*>(&ss), &length) == 0) {
                    Address a;
                    a.storage = ss;
                    a.length = length;
                    peer = a.ToString();
                }
            }
            Log("connected to the calibration program at " + peer);
            Change([&](Snapshot& s) {
                s.status = Status::Connected;
                s.peer = peer;
            });
            const std::string why = Receive(fd.get());
            fd.Reset();
            if (stop) break;
            Log(why);
            // The patches stay, so Latest() still gives the last ones received while disconnected.
            Change([&](Snapshot& s) {
                s.status = Status::Lost;
                s.peer.clear();
            });
            // Counted from the loss, not from the attempt: a long connection would otherwise be
            // followed by an immediate reconnect.
            Pause(std::chrono::steady_clock::now());
        }
    }
};

Client::Client(Endpoint endpoint, std::vector<Address> addresses, ClientOptions options)
    : impl_(std::make_unique<Impl>()) {
    impl_->endpoint = std::move(endpoint);
    impl_->addresses = std::move(addresses);
    impl_->options = std::move(options);
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0)
        throw std::system_error(errno, std::generic_category(), "pipe");
    impl_->wakeRead = Fd(fds[0]);
    impl_->wakeWrite = Fd(fds[1]);
    // Started last, since Run uses everything set above; a failed pipe throws before any thread
    // exists.
    impl_->thread = std::thread([impl = impl_.get()] { impl->Run(); });
}

Client::~Client() {
    // Set before the byte is written, so the woken thread finds it true.
    impl_->stop = true;
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(impl_->wakeWrite.get(), &byte, 1);
    // The thread uses Impl until it returns, so Impl must outlive it. Callbacks may still run
    // during the join: destroying the client from one, or while holding a lock one needs, would
    // deadlock or fail.
    impl_->thread.join();
}

Snapshot Client::Latest() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->state;
}

const Endpoint& Client::Target() const {
    return impl_->endpoint;
}

}  // namespace calibration
