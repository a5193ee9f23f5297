// The framing, and the connection's life against our own test server in this process: started
// before the server, the server restarting, closing in the middle of a message, and every bad
// input answered with one line while the last good patch stays.
#include <gtest/gtest.h>

#include <mutex>
#include <thread>

#include "shell/calibration/client.h"
#include "shell/calibration/framing.h"
#include "test_server.h"

namespace {

using namespace calibration;
using namespace std::chrono_literals;

TEST(FramingTest, SplitsFramesWhateverTheChunks) {
    const std::string a = "<calibration/>", b(kMaxMessage, 'x');
    const std::string stream = Frame(a) + Frame(b) + Frame("z");
    // Chunks of 1 and 3 cut through the four length bytes as well as the text, and stream.size()
    // delivers all three messages in one Feed. The message b has exactly kMaxMessage bytes, the
    // longest that is accepted.
    for (std::size_t chunk : {std::size_t(1), std::size_t(3), std::size_t(4096), stream.size()}) {
        FrameReader r;
        std::vector<std::string> got;
        std::string message;
        std::uint32_t length = 0;
        for (std::size_t i = 0; i < stream.size(); i += chunk) {
            // One Feed can complete several messages, so Next is called until it has no more to
            // give.
            r.Feed(std::string_view(stream).substr(i, chunk));
            while (r.Next(message, length) == FrameReader::Event::Message) got.push_back(message);
        }
        EXPECT_EQ(got, (std::vector<std::string>{a, b, "z"})) << "chunks of " << chunk;
        EXPECT_FALSE(r.MidMessage());
    }
}

TEST(FramingTest, RefusesLengthsItCannotTrust) {
    for (std::uint32_t bad : {0u, kMaxMessage + 1, 0xFFFFFFFFu}) {
        FrameReader r;
        // The length goes out with its highest byte first, so kMaxMessage + 1 = 65537 is sent as
        // 0, 1, 0, 1. The x after it is the first byte of a body that must not be waited for.
        const char bytes[] = {char(bad >> 24), char(bad >> 16), char(bad >> 8), char(bad), 'x'};
        r.Feed(std::string_view(bytes, 5));
        std::string message;
        // 1 is none of the bad values, so the check below proves that Next wrote the refused
        // length.
        std::uint32_t length = 1;
        EXPECT_EQ(r.Next(message, length), FrameReader::Event::BadLength);
        EXPECT_EQ(length, bad);
    }
    FrameReader r;
    // Seven bytes are the four of the length and three of the six letters, hence 6 announced and 3
    // received.
    r.Feed(Frame("abcdef").substr(0, 7));
    std::string message;
    std::uint32_t length = 0;
    EXPECT_EQ(r.Next(message, length), FrameReader::Event::None);
    EXPECT_TRUE(r.MidMessage());
    EXPECT_EQ(r.Announced(), 6u);
    EXPECT_EQ(r.Received(), 3u);
}

// A client on the loopback test server, with its log lines collected.
class Connection {
  public:
    explicit Connection(std::uint16_t port) {
        ClientOptions options;
        options.retry = 50ms;
        // The client calls this while the test thread is waiting or reading, so lines_ is touched
        // only under mutex_. The callback keeps this, so the Connection must stay where it was
        // built.
        options.log = [this](std::string_view line) {
            std::lock_guard lock(mutex_);
            lines_.emplace_back(line);
        };
        client_.emplace(Endpoint{"127.0.0.1", port}, std::vector<Address>{Loopback(port)},
                        std::move(options));
    }
    Client& client() { return *client_; }

    std::vector<std::string> Lines() {
        std::lock_guard lock(mutex_);
        return lines_;
    }
    // The lines that are not about connecting.
    std::vector<std::string> Complaints() {
        // rfind with position 0 looks only at the start of the line, so a complaint that mentions
        // connecting further on is still kept.
        std::vector<std::string> out;
        for (const std::string& l : Lines())
            if (l.rfind("connected to", 0) != 0) out.push_back(l);
        return out;
    }
    // Polls the latest snapshot every 2 ms until pred holds, or returns false after the timeout. A
    // state that comes and goes between two polls can be missed, so pred should ask for something
    // that lasts, such as a count or the last patch.
    template <typename Pred>
    bool WaitFor(Pred pred, std::chrono::milliseconds timeout = 5s) {
        const auto end = std::chrono::steady_clock::now() + timeout;
        while (!pred(client_->Latest())) {
            if (std::chrono::steady_clock::now() > end) return false;
            std::this_thread::sleep_for(2ms);
        }
        return true;
    }
    // The snapshot is ignored; WaitFor serves only as the timed loop. More than n lines also
    // satisfies it, so tests that want an exact number check it afterwards.
    bool WaitForComplaints(std::size_t n) {
        return WaitFor([&](const Snapshot&) { return Complaints().size() >= n; });
    }

  private:
    static Address Loopback(std::uint16_t port) {
        std::vector<Address> a;
        std::string error;
        // A failed Resolve is recorded with its error text; if it also left the list empty, at(0)
        // then throws instead of reading past the end.
        EXPECT_TRUE(Resolve({"127.0.0.1", port}, a, error)) << error;
        return a.at(0);
    }
    // The order of these members matters: client_ comes last, so it is destroyed first, while the
    // lines and the mutex its log callback uses still exist.
    std::mutex mutex_;
    std::vector<std::string> lines_;
    std::optional<Client> client_;
};

// All three channels get the same value, so a single number tells which message is being shown.
std::string Full(int grey) {
    const std::string v = std::to_string(grey);
    return "<calibration><color red='" + v + "' green='" + v + "' blue='" + v +
           "'/><geometry x='0' y='0' cx='1' cy='1'/></calibration>";
}
// -1 stands for no patch yet, which keeps it apart from a black patch with grey 0.
int GreyShown(const Snapshot& s) {
    return s.patches ? s.patches->patches.at(0).colour.red : -1;
}

TEST(ClientTest, WaitsForAServerStartedLaterThenShowsWhatItSends) {
    // Nothing listens on this port yet, so the client's first attempts fail. The server below must
    // use the same number, since the client's address is fixed when it is built.
    const std::uint16_t port = kxtest::FreePort();
    Connection c(port);
    EXPECT_EQ(
        StatusText(c.client().Latest().status, c.client().Target()),
        "Waiting for the calibration program at 127.0.0.1:" + std::to_string(port) + "\u2026");
    std::this_thread::sleep_for(120ms);  // a few refused attempts
    EXPECT_EQ(c.client().Latest().status, Status::Waiting);
    EXPECT_TRUE(c.Lines().empty()) << "no line for each attempt";

    kxtest::TestServer server(port);
    ASSERT_TRUE(server.Accept(5s));
    ASSERT_TRUE(c.WaitFor([](const Snapshot& s) { return s.status == Status::Connected; }));
    EXPECT_EQ(c.client().Latest().peer, "127.0.0.1:" + std::to_string(port));
    EXPECT_EQ(StatusText(Status::Connected, c.client().Target()), "Connected");

    // Several messages in one write: the last one is what stays.
    ASSERT_TRUE(server.Send(Frame(Full(10)) + Frame(Full(20)) + Frame(Full(30))));
    // Waiting for the count of 3 shows that the earlier messages were taken too, not just the
    // last.
    ASSERT_TRUE(c.WaitFor([](const Snapshot& s) { return s.messages == 3; }));
    EXPECT_EQ(GreyShown(c.client().Latest()), 30);
}

TEST(ClientTest, ReconnectsWhenTheServerRestartsKeepingTheLastPatch) {
    kxtest::TestServer server;
    Connection c(server.Port());
    ASSERT_TRUE(server.Accept(5s));
    ASSERT_TRUE(server.SendMessage(Full(77)));
    ASSERT_TRUE(c.WaitFor([](const Snapshot& s) { return GreyShown(s) == 77; }));

    server.Stop();
    // Once a connection has existed, its end gives Lost and not Waiting, and the 77 stays on show.
    ASSERT_TRUE(c.WaitFor([](const Snapshot& s) { return s.status == Status::Lost; }));
    EXPECT_EQ(StatusText(Status::Lost, c.client().Target()), "Connection lost; retrying");
    EXPECT_EQ(GreyShown(c.client().Latest()), 77);
    std::this_thread::sleep_for(150ms);  // retries against nothing
    // At a retry interval of 50 ms, several attempts have failed by now; none of them may turn
    // Lost back into Waiting.
    EXPECT_EQ(c.client().Latest().status, Status::Lost);

    // The client still tries the address it was given at the start, so the server has to listen
    // there again to be found.
    ASSERT_TRUE(server.Listen());
    ASSERT_TRUE(server.Accept(5s));
    ASSERT_TRUE(c.WaitFor([](const Snapshot& s) { return s.status == Status::Connected; }));
    ASSERT_TRUE(server.SendMessage(Full(78)));
    ASSERT_TRUE(c.WaitFor([](const Snapshot& s) { return GreyShown(s) == 78; }));
}

TEST(ClientTest, IgnoresAMessageCutShortAndReconnects) {
    kxtest::TestServer server;
    Connection c(server.Port());
    ASSERT_TRUE(server.Accept(5s));
    ASSERT_TRUE(server.SendMessage(Full(5)));
    ASSERT_TRUE(c.WaitFor([](const Snapshot& s) { return s.messages == 1; }));
    // The frame is 4 + 99 = 103 bytes, so half of it is 51: the whole length and 47 bytes of the
    // text. The client therefore knows that 52 bytes are still to come when the connection drops.
    const std::string half = Frame(Full(6));
    ASSERT_TRUE(server.Send(half.substr(0, half.size() / 2)));
    server.Drop();
    ASSERT_TRUE(c.WaitForComplaints(1));
    EXPECT_NE(c.Complaints()[0].find("in the middle of a message"), std::string::npos)
        << c.Complaints()[0];
    EXPECT_EQ(GreyShown(c.client().Latest()), 5);
    ASSERT_TRUE(server.Accept(5s)) << "reconnected";
    ASSERT_TRUE(server.SendMessage(Full(7)));
    ASSERT_TRUE(c.WaitFor([](const Snapshot& s) { return GreyShown(s) == 7; }));
    // Reconnecting adds no complaint, since its line begins with "connected to" and is filtered
    // out.
    EXPECT_EQ(c.Complaints().size(), 1u);
}

// Each bad input in turn on one session: one line each, the last good patch stays, and the
// connection stays up, or comes back where the stream cannot be trusted any more.
TEST(ClientTest, AnswersEachBadInputWithOneLineAndKeepsGoing) {
    // Makes a bare length, highest byte first, for the rows whose length itself is wrong and so
    // need no proper body.
    auto length = [](std::uint32_t n) {
        return std::string{char(n >> 24), char(n >> 16), char(n >> 8), char(n)};
    };
    const std::string colour = "<color red='1' green='2' blue='3'/>";
    const std::string full = "<geometry x='0' y='0' cx='1' cy='1'/>";
    struct Row {
        const char* name;
        std::string bytes;
        // True for the two bad lengths only: after one of those there is no telling where the next
        // message starts, so the connection has to be made anew. In the other rows the frame is
        // sound and only its content is refused, so reading goes on at the next frame.
        bool reconnects;
        // A part of the log line that names the cause, so that a refusal for some other reason
        // does not pass.
        const char* says;
    } rows[] = {
        {"length 0", length(0), true, "length 0"},
        {"length above 64 KiB", length(kMaxMessage + 1) + std::string(16, 'x'), true,
         "length 65537"},
        {"malformed XML", Frame("<calibration><color"), false, "malformed XML"},
        {"unknown element", Frame("<calibration><circle/></calibration>"), false,
         "unknown element <circle>"},
        {"value above 8 bits",
         Frame("<calibration><color red='256' green='0' blue='0'/>" + full + "</calibration>"),
         false, "outside 0..255"},
        {"value above 10 bits",
         Frame("<calibration><color red='0' green='0' blue='1024' bits='10'/>" + full +
               "</calibration>"),
         false, "outside 0..1023"},
        {"bits 0",
         Frame("<calibration><color red='0' green='0' blue='0' bits='0'/>" + full +
               "</calibration>"),
         false, "1 to 16"},
        {"bits 17",
         Frame("<calibration><color red='0' green='0' blue='0' bits='17'/>" + full +
               "</calibration>"),
         false, "1 to 16"},
        {"non-finite geometry",
         Frame("<calibration>" + colour + "<geometry x='inf' y='0' cx='1' cy='1'/></calibration>"),
         false, "not a finite"},
        {"negative geometry",
         Frame("<calibration>" + colour + "<geometry x='0' y='-0.5' cx='1' cy='1'/></calibration>"),
         false, "negative"},
        {"an entity from a DTD",
         Frame("<!DOCTYPE calibration [<!ENTITY v '1'>]><calibration>"
               "<color red='&v;' green='0' blue='0'/>" +
               full + "</calibration>"),
         false, "DTD"},
        {"control characters", Frame("<calibration>\x1b[2J" + colour + full + "</calibration>"),
         false, "text"},
    };

    kxtest::TestServer server;
    Connection c(server.Port());
    ASSERT_TRUE(server.Accept(5s));
    ASSERT_TRUE(server.SendMessage(Full(42)));
    ASSERT_TRUE(c.WaitFor([](const Snapshot& s) { return GreyShown(s) == 42; }));

    // The number of lines seen so far, and so also the index of the line that the next row should
    // produce.
    std::size_t complaints = 0;
    for (const Row& r : rows) {
        ASSERT_TRUE(server.Send(r.bytes)) << r.name;
        ASSERT_TRUE(c.WaitForComplaints(complaints + 1)) << r.name << ": no line";
        const std::string line = c.Complaints().at(complaints);
        EXPECT_NE(line.find(r.says), std::string::npos) << r.name << ": " << line;
        // Only printable ASCII may reach the log. This matters most for the last row, whose
        // message carries an escape character.
        for (unsigned char ch : line) EXPECT_TRUE(ch >= 0x20 && ch < 0x7F) << r.name;
        ++complaints;
        if (r.reconnects) {
            // The closing is checked on the old connection, so it comes before Accept takes the
            // new one.
            EXPECT_TRUE(server.PeerClosed(5s)) << r.name << ": the connection is closed";
            ASSERT_TRUE(server.Accept(5s)) << r.name << ": and made again";
        }
        ASSERT_TRUE(c.WaitFor([](const Snapshot& s) { return s.status == Status::Connected; }))
            << r.name;
        EXPECT_EQ(GreyShown(c.client().Latest()), 42) << r.name << ": the last good patch stays";
        // The connection still carries messages.
        ASSERT_TRUE(server.SendMessage(Full(42))) << r.name;
    }
    // The loop waits for at least one new line per row; this count catches a row that produced a
    // second one.
    EXPECT_EQ(c.Complaints().size(), complaints) << "one line each";
    // The 42 sent after each row looks the same as the patch already shown. Only a new value
    // proves that messages still get through.
    ASSERT_TRUE(server.SendMessage(Full(43)));
    ASSERT_TRUE(c.WaitFor([](const Snapshot& s) { return GreyShown(s) == 43; }));
}

TEST(ClientTest, NotifiesOnEveryChangeAndStopsPromptly) {
    kxtest::TestServer server;
    // The client raises this count while the test thread polls it, so it is atomic. It is declared
    // before the client and so outlives it.
    std::atomic<int> changes{0};
    ClientOptions options;
    options.changed = [&] { ++changes; };
    options.log = [](std::string_view) {};
    std::vector<Address> a;
    std::string error;
    ASSERT_TRUE(Resolve({"127.0.0.1", server.Port()}, a, error));
    auto client = std::make_unique<Client>(Endpoint{"127.0.0.1", server.Port()}, a, options);
    ASSERT_TRUE(server.Accept(5s));
    ASSERT_TRUE(server.SendMessage(Full(1)));
    const auto end = std::chrono::steady_clock::now() + 5s;
    while (changes < 2 && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(2ms);
    // A short extra wait gives a surplus third notification time to arrive and spoil the exact
    // count below.
    std::this_thread::sleep_for(20ms);
    EXPECT_EQ(changes.load(), 2) << "connected, then the message";
    // The generation went up for the connection and for the message, while messages counts the
    // message alone.
    EXPECT_EQ(client->Latest().generation, 2u);
    EXPECT_EQ(client->Latest().messages, 1u);

    const auto before = std::chrono::steady_clock::now();
    // The client is idle here with nothing sent to it, so its destructor must end a pending read
    // by itself. The time limit fails the test if it waits for the server instead, and PeerClosed
    // shows that the socket was closed too.
    client.reset();  // while connected and reading
    EXPECT_LT(std::chrono::steady_clock::now() - before, 1s);
    EXPECT_TRUE(server.PeerClosed(1s));
}

// A peer that hangs up at once is not hammered: attempts keep their interval.
TEST(ClientTest, RetriesNoFasterThanItsInterval) {
    kxtest::TestServer server;
    ClientOptions options;
    options.retry = 100ms;
    options.log = [](std::string_view) {};
    std::vector<Address> a;
    std::string error;
    ASSERT_TRUE(Resolve({"127.0.0.1", server.Port()}, a, error));
    Client client(Endpoint{"127.0.0.1", server.Port()}, a, options);
    int accepted = 0;
    const auto end = std::chrono::steady_clock::now() + 600ms;
    while (std::chrono::steady_clock::now() < end) {
        // The short timeout keeps the loop looking at its deadline. Each connection taken is
        // dropped at once, which gives the client cause to try again straight away.
        if (server.Accept(20ms)) {
            ++accepted;
            server.Drop();
        }
    }
    // Without this lower bound a client that never connected would pass. The upper one allows the
    // first attempt at once and six more, one for each 100 ms in 600 ms.
    EXPECT_GE(accepted, 1);
    EXPECT_LE(accepted, 7) << "one attempt each 100 ms at most";
}

}  // namespace
