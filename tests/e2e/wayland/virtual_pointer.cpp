// A pointer for the end-to-end tests on a Wayland compositor: creates a virtual pointer in the
// compositor's seat and plays the commands read from stdin, one a line, until end of input.
//
//   move X Y W H      the pointer to (X, Y) on a layout W x H pixels (compositor space)
//   press BUTTON      BUTTON is left, right or middle
//   release BUTTON
//   click BUTTON      press and release
//
// Each command is sent and acknowledged by the compositor before the next line is read. Exits 2
// for a bad line, 1 when the compositor lacks virtual pointers, and 0 at end of input.
#include <wayland-client.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <iostream>
#include <sstream>
#include <string>

#include "wlr-virtual-pointer-unstable-v1-client-protocol.h"

namespace {

struct Globals {
    wl_seat* seat = nullptr;
    zwlr_virtual_pointer_manager_v1* manager = nullptr;
};

void Global(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
            std::uint32_t) {
    auto& g = *static_cast<Globals*>(data);
    if (std::strcmp(interface, wl_seat_interface.name) == 0 && !g.seat)
        g.seat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
    if (std::strcmp(interface, zwlr_virtual_pointer_manager_v1_interface.name) == 0)
        g.manager = static_cast<zwlr_virtual_pointer_manager_v1*>(
            wl_registry_bind(registry, name, &zwlr_virtual_pointer_manager_v1_interface, 1));
}
void GlobalRemove(void*, wl_registry*, std::uint32_t) {}
constexpr wl_registry_listener kRegistry{Global, GlobalRemove};

std::uint32_t NowMs() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return std::uint32_t(t.tv_sec * 1000 + t.tv_nsec / 1000000);
}

// Linux input codes of the buttons.
int ButtonCode(const std::string& name) {
    if (name == "left") return 0x110;
    if (name == "right") return 0x111;
    if (name == "middle") return 0x112;
    return -1;
}

}  // namespace

int main() {
    wl_display* display = wl_display_connect(nullptr);
    if (!display) {
        std::fprintf(stderr, "virtual_pointer: no Wayland display\n");
        return 1;
    }
    Globals g;
    wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &kRegistry, &g);
    wl_display_roundtrip(display);
    if (!g.manager) {
        std::fprintf(stderr, "virtual_pointer: the compositor offers no virtual pointers\n");
        return 1;
    }
    zwlr_virtual_pointer_v1* pointer =
        zwlr_virtual_pointer_manager_v1_create_virtual_pointer(g.manager, g.seat);
    wl_display_roundtrip(display);

    int status = 0;
    std::string line;
    while (status == 0 && std::getline(std::cin, line)) {
        std::istringstream words(line);
        std::string command, button;
        words >> command;
        if (command.empty()) continue;
        if (command == "move") {
            long x = -1, y = -1, w = 0, h = 0;
            words >> x >> y >> w >> h;
            if (!words || x < 0 || y < 0 || w <= 0 || h <= 0 || x > w || y > h) {
                status = 2;
                break;
            }
            zwlr_virtual_pointer_v1_motion_absolute(pointer, NowMs(), std::uint32_t(x),
                                                    std::uint32_t(y), std::uint32_t(w),
                                                    std::uint32_t(h));
        } else if (command == "press" || command == "release" || command == "click") {
            words >> button;
            const int code = ButtonCode(button);
            if (code < 0) {
                status = 2;
                break;
            }
            if (command != "release")
                zwlr_virtual_pointer_v1_button(pointer, NowMs(), std::uint32_t(code),
                                               WL_POINTER_BUTTON_STATE_PRESSED);
            if (command == "click") zwlr_virtual_pointer_v1_frame(pointer);
            if (command != "press")
                zwlr_virtual_pointer_v1_button(pointer, NowMs(), std::uint32_t(code),
                                               WL_POINTER_BUTTON_STATE_RELEASED);
        } else {
            status = 2;
            break;
        }
        zwlr_virtual_pointer_v1_frame(pointer);
        if (wl_display_roundtrip(display) < 0) status = 1;
    }
    if (status == 2) std::fprintf(stderr, "virtual_pointer: bad command: %s\n", line.c_str());
    zwlr_virtual_pointer_v1_destroy(pointer);
    zwlr_virtual_pointer_manager_v1_destroy(g.manager);
    if (g.seat) wl_seat_destroy(g.seat);
    wl_registry_destroy(registry);
    wl_display_disconnect(display);
    return status;
}
