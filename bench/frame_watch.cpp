// frame_watch: how long until the X screen shows an expected frame, from the moment a command is
// started or a key is pressed. The startup timing script builds and runs it.
//
//   frame_watch EXPECTED W H -- COMMAND [ARGS...]   the clock starts when COMMAND is started
//   frame_watch EXPECTED W H --key NAME             ... when the key (Right, Left, Return, Down,
//                                                   space) is pressed and released through XTest
//
// EXPECTED is a file of W x H pixels as R, G, B bytes, top row first, or #RRGGBB for a screen of
// one colour. The screen's middle row is read again and again, and once it shows the expected
// row the whole screen is read and compared (that check is not timed). A frame reaches the
// screen in one piece, so the row tells when it has come. Prints the milliseconds and leaves
// COMMAND running; exit status 1 when the frame does not come within 10 s.
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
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

// The key code that gives the key symbol, or 0.
xcb_keycode_t KeyCode(xcb_connection_t* c, xcb_keysym_t sym) {
    const xcb_setup_t* setup = xcb_get_setup(c);
    const int count = setup->max_keycode - setup->min_keycode + 1;
    auto cookie = xcb_get_keyboard_mapping(c, setup->min_keycode, std::uint8_t(count));
    std::unique_ptr<xcb_get_keyboard_mapping_reply_t, FreeReply> reply(
        xcb_get_keyboard_mapping_reply(c, cookie, nullptr));
    if (!reply) return 0;
    const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(reply.get());
    const int per = reply->keysyms_per_keycode;
    for (int i = 0; i < count * per; ++i)
        if (syms[i] == sym) return xcb_keycode_t(setup->min_keycode + i / per);
    return 0;
}

xcb_keysym_t KeySym(std::string_view name) {
    struct Named {
        std::string_view name;
        xcb_keysym_t sym;
    };
    static constexpr Named kKeys[] = {
        {"Right", 0xff53}, {"Left", 0xff51}, {"Return", 0xff0d}, {"Down", 0xff54}, {"space", 0x20}};
    for (const Named& k : kKeys)
        if (k.name == name) return k.sym;
    return 0;
}

// The expected frame: a file's bytes, or one colour given as #RRGGBB.
std::vector<std::uint8_t> Expected(const char* want, int w, int h) {
    const std::string_view s = want;
    if (s.size() == 7 && s[0] == '#') {
        const unsigned long rgb = std::strtoul(want + 1, nullptr, 16);
        std::vector<std::uint8_t> frame(std::size_t(w) * h * 3);
        for (std::size_t i = 0; i < frame.size(); i += 3) {
            frame[i] = std::uint8_t(rgb >> 16);
            frame[i + 1] = std::uint8_t(rgb >> 8);
            frame[i + 2] = std::uint8_t(rgb);
        }
        return frame;
    }
    std::ifstream in(want, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

}  // namespace

int main(int argc, char** argv) {
    const bool byKey = argc == 6 && std::string_view(argv[4]) == "--key";
    if (argc < 6 || (!byKey && std::string_view(argv[4]) != "--")) {
        std::fprintf(stderr,
                     "usage: frame_watch EXPECTED W H -- COMMAND [ARGS...]\n"
                     "       frame_watch EXPECTED W H --key NAME\n");
        return 2;
    }
    const int W = std::atoi(argv[2]), H = std::atoi(argv[3]);
    const std::vector<std::uint8_t> expected = Expected(argv[1], std::max(W, 1), std::max(H, 1));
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

    xcb_keycode_t key = 0;
    if (byKey) {
        const xcb_keysym_t sym = KeySym(argv[5]);
        key = sym ? KeyCode(c, sym) : 0;
        if (!key) {
            std::fprintf(stderr, "frame_watch: no key %s\n", argv[5]);
            return 2;
        }
    }
    const Clock::time_point start = Clock::now();
    if (byKey) {
        xcb_test_fake_input(c, XCB_KEY_PRESS, key, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_test_fake_input(c, XCB_KEY_RELEASE, key, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_flush(c);
    } else if (fork() == 0) {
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
