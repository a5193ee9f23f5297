// frame_watch: how long until the X screen shows an expected frame, from the moment a command is
// started. The startup timing script builds and runs it.
//
//   frame_watch EXPECTED.rgb W H -- COMMAND [ARGS...]
//
// EXPECTED.rgb holds W x H pixels as R, G, B bytes, top row first. The clock starts when COMMAND
// is started; the screen's middle row is read again and again, and once it shows the expected
// row the whole screen is read and compared (that check is not timed). A frame reaches the
// screen in one piece, so the row tells when it has come. Prints the milliseconds
// and leaves COMMAND running; exit status 1 when the frame does not come within 10 s.
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string_view>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct FreeReply {
    void operator()(void* p) const { std::free(p); }
};

// The pixels of a rectangle of the root window as R, G, B bytes, or empty.
std::vector<std::uint8_t> Grab(xcb_connection_t* c, xcb_window_t root, int x, int y, int w, int h) {
    auto cookie = xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, root, std::int16_t(x),
                                std::int16_t(y), std::uint16_t(w), std::uint16_t(h), ~0u);
    std::unique_ptr<xcb_get_image_reply_t, FreeReply> reply(
        xcb_get_image_reply(c, cookie, nullptr));
    if (!reply) return {};
    const std::uint8_t* data = xcb_get_image_data(reply.get());
    const int length = xcb_get_image_data_length(reply.get());
    if (length < w * h * 4) return {};
    // A 24-bit screen in 32-bit pixels, blue in the low byte.
    std::vector<std::uint8_t> rgb(std::size_t(w) * h * 3);
    for (int i = 0; i < w * h; ++i) {
        rgb[std::size_t(i) * 3 + 0] = data[i * 4 + 2];
        rgb[std::size_t(i) * 3 + 1] = data[i * 4 + 1];
        rgb[std::size_t(i) * 3 + 2] = data[i * 4 + 0];
    }
    return rgb;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 6 || std::string_view(argv[4]) != "--") {
        std::fprintf(stderr, "usage: frame_watch EXPECTED.rgb W H -- COMMAND [ARGS...]\n");
        return 2;
    }
    const int W = std::atoi(argv[2]), H = std::atoi(argv[3]);
    std::ifstream in(argv[1], std::ios::binary);
    const std::vector<std::uint8_t> expected{std::istreambuf_iterator<char>(in), {}};
    if (W < 1 || H < 1 || expected.size() != std::size_t(W) * H * 3) {
        std::fprintf(stderr, "frame_watch: %s does not hold %d x %d RGB pixels\n", argv[1], W, H);
        return 2;
    }
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) {
        std::fprintf(stderr, "frame_watch: no X display\n");
        return 2;
    }
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const int row = H / 2;
    const auto rowBegin = expected.begin() + std::ptrdiff_t(row) * W * 3;
    const std::vector<std::uint8_t> expectedRow(rowBegin, rowBegin + std::ptrdiff_t(W) * 3);

    const Clock::time_point start = Clock::now();
    const pid_t child = fork();
    if (child == 0) {
        execvp(argv[5], argv + 5);
        _exit(127);
    }
    while (Clock::now() - start < std::chrono::seconds(10)) {
        if (Grab(c, root, 0, row, W, 1) == expectedRow) {
            const double ms =
                std::chrono::duration<double, std::milli>(Clock::now() - start).count();
            if (Grab(c, root, 0, 0, W, H) == expected) {
                std::printf("%.1f\n", ms);
                xcb_disconnect(c);
                return 0;
            }
        }
        usleep(500);
    }
    std::fprintf(stderr, "frame_watch: the expected frame did not come within 10 s\n");
    xcb_disconnect(c);
    return 1;
}
