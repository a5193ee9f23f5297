// The screen in calibration mode through a connection's life: the status line on black, then the
// patches exactly, then the status line again when the connection goes.
#include <gtest/gtest.h>

#include <thread>

#include "platform/desktop.h"
#include "platform/surface.h"
#include "shell/calibration/framing.h"
#include "shell/calibration/session.h"
#include "support/image_compare.h"
#include "test_server.h"

namespace {

using namespace calibration;
using namespace platform;
using namespace std::chrono_literals;

// Drives a Session against a server in the same process and compares what Paint draws with
// expected pixels. Prepare turns the argument into a Target, which the Session takes over. The
// tests call Update until the state they want has arrived, mostly through WaitFor, and PaintOn
// then draws that state on a new surface. This order matters: sending a message does not mean that
// the session has it yet, so each comparison comes after a wait.
TEST(SessionTest, PrepareRefusesWithOneLine) {
    Target t;
    std::string error;
    ASSERT_TRUE(Prepare("127.0.0.1:1234", t, error)) << error;
    EXPECT_EQ(t.endpoint, (Endpoint{"127.0.0.1", 1234}));
    // A numeric address stands for itself, so it gives one entry where a name could give several.
    EXPECT_EQ(t.addresses.size(), 1u);
    EXPECT_FALSE(Prepare("127.0.0.1:0", t, error));
    // rfind from position 0 can match at the start and nowhere else, so this checks the beginning
    // of the line, with the --resolve: that Prepare puts in front.
    EXPECT_EQ(error.rfind("--resolve: \"127.0.0.1:0\" is not HOST[:PORT]", 0), 0u) << error;
    EXPECT_FALSE(Prepare("no-such-host.invalid", t, error));
    EXPECT_EQ(error.rfind("--resolve: cannot resolve no-such-host.invalid", 0), 0u) << error;
}

using Painted = kxtest::Image;
Painted PaintOn(Session& s, int W, int H) {
    // The fill is a colour that no test expects, so pixels that Paint leaves alone are found.
    Surface screen(W, H, RGB(9, 9, 9));
    // Compared after the inner block, when SurfaceDC has gone, so that a difference points to
    // Paint.
    const int objects = LiveObjectCount();
    {
        SurfaceDC dc(screen);
        s.Paint(dc.get(), W, H);
    }
    EXPECT_EQ(LiveObjectCount(), objects);
    return kxtest::ImageOf(screen);
}

// Black but for grey text in a box around the middle.
void ExpectStatusScreen(const Painted& p, int H) {
    // The extremes start reversed, outside the picture, so the first grey pixel sets all four.
    int grey = 0, minX = p.W, maxX = -1, minY = H, maxY = -1;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < p.W; ++x) {
            const COLORREF c = p.at(x, y);
            if (c == RGB(0, 0, 0)) continue;
            // The match is exact, so smoothed text with shades in between would fail here.
            ASSERT_EQ(c, RGB(128, 128, 128)) << x << "," << y;
            ++grey;
            minX = std::min(minX, x), maxX = std::max(maxX, x);
            minY = std::min(minY, y), maxY = std::max(maxY, y);
        }
    // Also guards the averages below, which mean nothing if no grey pixel was found.
    ASSERT_GT(grey, 50);
    // The box is drawn round the inked pixels and not the full text cell, so its middle may be off
    // by up to 12 pixels.
    EXPECT_NEAR((minX + maxX) / 2.0, p.W / 2.0, 12);
    EXPECT_NEAR((minY + maxY) / 2.0, H / 2.0, 12);
}

// Polls for about five seconds. Update runs before pred each time, so pred sees the newest state,
// and pred is tried at least once before the deadline is looked at.
template <typename Pred>
bool WaitFor(Session& s, Pred pred) {
    const auto end = std::chrono::steady_clock::now() + 5s;
    while (!(s.Update(), pred(s))) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(2ms);
    }
    return true;
}

TEST(SessionTest, ShowsTheStatusThenThePatchesThenTheStatusAgain) {
    // The port number is needed before there is a server, because the first part of the test wants
    // the session waiting with nobody listening.
    const std::uint16_t port = kxtest::FreePort();
    Target t;
    std::string error;
    ASSERT_TRUE(Prepare("127.0.0.1:" + std::to_string(port), t, error)) << error;
    ClientOptions options;
    // Short enough for another connection attempt to fall well inside the five seconds that Accept
    // waits.
    options.retry = 30ms;
    options.log = [](std::string_view) {};
    Session s(std::move(t), options);
    const int W = 400, H = 200;

    EXPECT_TRUE(s.Update()) << "the first state always paints";
    // Nothing has changed since the call before, so no new paint is asked for.
    EXPECT_FALSE(s.Update());
    // The last byte, \x85, is an ellipsis in Windows-1252.
    EXPECT_EQ(s.StatusLine(),
              "Waiting for the calibration program at 127.0.0.1:" + std::to_string(port) + "\x85");
    ExpectStatusScreen(PaintOn(s, W, H), H);
    EXPECT_FALSE(s.Presented()) << "no message shown yet";

    // Listens on the port that the session has been trying, so one of its retries gets through.
    kxtest::TestServer server(port);
    ASSERT_TRUE(server.Accept(5s));
    ASSERT_TRUE(WaitFor(s, [](Session& s) { return s.State().status == Status::Connected; }));
    EXPECT_EQ(s.StatusLine(), "Connected");
    ExpectStatusScreen(PaintOn(s, W, H), H);

    // A 10 % window, 10-bit, on a background: (0.45 .. 0.55) of 400 x 200 is 180..220, 90..110.
    ASSERT_TRUE(server.SendMessage(
        "<calibration><color red='1023' green='512' blue='0' bits='10'/>"
        "<background red='16' green='32' blue='48'/>"
        "<geometry x='0,4500' y='0,4500' cx='0,1000' cy='0,1000'/></calibration>"));
    // A paint before this point could still show the status line, since sending only puts the
    // bytes on their way.
    ASSERT_TRUE(WaitFor(s, [](Session& s) { return s.ShowsPatches(); }));
    EXPECT_EQ(s.StatusLine(), "");
    // The patch is 10-bit and the surface 8-bit: 512 * 255 / 1023 is 127.62, so green shows as
    // 128. The background gives no bits, counts as 8-bit and stays as it is.
    EXPECT_TRUE(kxtest::PixelsMatch(PaintOn(s, W, H), "window", [](int x, int y) {
        const bool in = x >= 180 && x < 220 && y >= 90 && y < 110;
        return in ? RGB(255, 128, 0) : RGB(16, 32, 48);
    }));
    // Kept in a variable because asking uses the value up: the next call returns nothing until
    // another message is shown.
    const auto latency = s.Presented();
    ASSERT_TRUE(latency);
    EXPECT_GE(latency->count(), 0);
    EXPECT_FALSE(s.Presented()) << "once for each message";
    EXPECT_NE(s.Overlay().find("Connected to 127.0.0.1:" + std::to_string(port)), std::string::npos)
        << s.Overlay();
    EXPECT_NE(s.Overlay().find("Patch 1023 512 0 (10 bits) shown 255 128 0 (8 bits)"),
              std::string::npos)
        << s.Overlay();
    EXPECT_NE(s.Overlay().find("Pixels 180,90 to 220,110 (40 x 20)"), std::string::npos)
        << s.Overlay();

    server.Stop();
    // The session learns of the closed connection in a later Update, so the test waits for the
    // state and does not read it at once.
    ASSERT_TRUE(WaitFor(s, [](Session& s) { return s.State().status == Status::Lost; }));
    EXPECT_EQ(s.StatusLine(), "Connection lost; retrying");
    // The patches have to go with the connection, so that an old patch is not taken for a current
    // one.
    ExpectStatusScreen(PaintOn(s, W, H), H);
    EXPECT_NE(s.Overlay().find("Not connected"), std::string::npos);
}

// The test server's table, each message sent in turn and the screen compared pixel for pixel with
// rectangles worked out by hand for 64 x 36.
TEST(SessionTest, ShowsATableOfMessagesPixelForPixel) {
    // Right and bottom are exclusive, so a box of 0 to 64 fills a screen 64 wide.
    struct Box {
        int left, top, right, bottom;
        COLORREF colour;
    };
    struct Row {
        const char* name;
        const char* xml;
        COLORREF background;
        // In painting order: a later box covers an earlier one, as the corner patches do over the
        // full-screen rectangle.
        std::vector<Box> boxes;
    } rows[] = {
        {"full field",
         "<?xml version=\"1.0\" encoding=\"utf-8\"?><calibration><color red=\"255\" "
         "green=\"255\" blue=\"255\"/><geometry x=\"0.0000\" y=\"0.0000\" cx=\"1.0000\" "
         "cy=\"1.0000\"/></calibration>",
         RGB(0, 0, 0),
         {{0, 0, 64, 36, RGB(255, 255, 255)}}},
        // 28.8 .. 35.2 across, 16.2 .. 19.8 down, each + 1/2 and floored.
        {"10 % window centred",
         "<calibration><color red='128' green='128' blue='128'/>"
         "<geometry x='0.4500' y='0.4500' cx='0.1000' cy='0.1000'/></calibration>",
         RGB(0, 0, 0),
         {{29, 16, 35, 20, RGB(128, 128, 128)}}},
        // 6.4 and 57.6 across, 3.6 and 32.4 down.
        {"corners over a background rectangle",
         "<calibration><shapes>"
         "<rectangle><color red='8' green='8' blue='8'/>"
         "<geometry x='0' y='0' cx='1' cy='1'/></rectangle>"
         "<rectangle><color red='255' green='0' blue='0'/>"
         "<geometry x='0' y='0' cx='0.1' cy='0.1'/></rectangle>"
         "<rectangle><color red='0' green='255' blue='0'/>"
         "<geometry x='0.9' y='0' cx='0.1' cy='0.1'/></rectangle>"
         "<rectangle><color red='0' green='0' blue='255'/>"
         "<geometry x='0' y='0.9' cx='0.1' cy='0.1'/></rectangle>"
         "<rectangle><color red='255' green='255' blue='0'/>"
         "<geometry x='0.9' y='0.9' cx='0.1' cy='0.1'/></rectangle>"
         "</shapes></calibration>",
         RGB(0, 0, 0),
         {{0, 0, 64, 36, RGB(8, 8, 8)},
          {0, 0, 6, 4, RGB(255, 0, 0)},
          {58, 0, 64, 4, RGB(0, 255, 0)},
          {0, 32, 6, 36, RGB(0, 0, 255)},
          {58, 32, 64, 36, RGB(255, 255, 0)}}},
        // 10-bit 1023, 512, 0 shown as 255, 128, 0; 16 .. 48 across, 9 .. 27 down.
        {"10-bit patch on a background colour, decimal commas",
         "<calibration><color red='1023' green='512' blue='0' bits='10'/>"
         "<background red='64' green='0' blue='255'/>"
         "<geometry x='0,2500' y='0,2500' cx='0,5000' cy='0,5000'/></calibration>",
         RGB(64, 0, 255),
         {{16, 9, 48, 27, RGB(255, 128, 0)}}},
    };

    // The server listens before the Session is made, so the retry interval can stay at its
    // default.
    kxtest::TestServer server;
    Target t;
    std::string error;
    ASSERT_TRUE(Prepare("127.0.0.1:" + std::to_string(server.Port()), t, error)) << error;
    ClientOptions options;
    options.log = [](std::string_view) {};
    Session s(std::move(t), options);
    // One connection carries all the rows, so each message also has to replace the picture left by
    // the row before.
    ASSERT_TRUE(server.Accept(5s));
    std::uint64_t sent = 0;
    for (const Row& r : rows) {
        ASSERT_TRUE(server.SendMessage(r.xml)) << r.name;
        ++sent;
        // ShowsPatches alone would not do from the second row on, as the patches of the row before
        // are still up. The message count shows that this row has arrived, and equality works
        // because one message is sent at a time.
        ASSERT_TRUE(WaitFor(s, [&](Session& s) { return s.State().messages == sent; })) << r.name;
        ASSERT_TRUE(s.ShowsPatches()) << r.name;
        // At 64 x 36 the rounding shows: the 10 % window is 6.4 by 3.6 pixels but comes out as 6
        // by 4.
        EXPECT_TRUE(kxtest::PixelsMatch(PaintOn(s, 64, 36), r.name, [&](int x, int y) {
            COLORREF want = r.background;
            for (const Box& b : r.boxes)
                if (x >= b.left && x < b.right && y >= b.top && y < b.bottom) want = b.colour;
            return want;
        }));
    }
}

}  // namespace
