// A pointer and a keyboard for the end-to-end tests on a Wayland compositor: creates a virtual
// pointer and a virtual keyboard in the compositor's seat and plays the commands read from stdin,
// one a line, until end of input.
//
//   move X Y W H      the pointer to (X, Y) on a layout W x H pixels (compositor space)
//   press BUTTON      BUTTON is left, right or middle
//   release BUTTON
//   click BUTTON      press and release
//   key NAME          a key pressed and released: Escape, Return, space, Tab, Home, Left, Right,
//                     Up, Down, F1, or a lower-case letter
//
// The keyboard has one whole keymap (evdev, us) for its life and stays in the seat until the end,
// so that a client never sees keyboards come and go or keymaps change between keys. Each command
// is sent and acknowledged by the compositor before the next line is read. Exits 2 for a bad
// line, 1 when the compositor lacks virtual pointers or keyboards, and 0 at end of input.
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <iostream>
#include <sstream>
#include <string>

#include "virtual-keyboard-unstable-v1-client-protocol.h"
#include "wlr-virtual-pointer-unstable-v1-client-protocol.h"

namespace {

struct Globals {
    wl_seat* seat = nullptr;
    zwlr_virtual_pointer_manager_v1* manager = nullptr;
    zwp_virtual_keyboard_manager_v1* keyboards = nullptr;
};

void Global(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
            std::uint32_t) {
    auto& g = *static_cast<Globals*>(data);
    if (std::strcmp(interface, wl_seat_interface.name) == 0 && !g.seat)
        g.seat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
    if (std::strcmp(interface, zwlr_virtual_pointer_manager_v1_interface.name) == 0)
        g.manager = static_cast<zwlr_virtual_pointer_manager_v1*>(
            wl_registry_bind(registry, name, &zwlr_virtual_pointer_manager_v1_interface, 1));
    if (std::strcmp(interface, zwp_virtual_keyboard_manager_v1_interface.name) == 0)
        g.keyboards = static_cast<zwp_virtual_keyboard_manager_v1*>(
            wl_registry_bind(registry, name, &zwp_virtual_keyboard_manager_v1_interface, 1));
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

// Linux input codes of the keys.
int KeyCode(const std::string& name) {
    static constexpr struct {
        const char* name;
        int code;
    } kKeys[] = {{"Escape", 1}, {"Tab", 15}, {"Return", 28}, {"space", 57},  {"F1", 59},
                 {"Home", 102}, {"Up", 103}, {"Left", 105},  {"Right", 106}, {"Down", 108}};
    for (const auto& k : kKeys)
        if (name == k.name) return k.code;
    // The letters by their place on the keyboard.
    static constexpr const char* kRows[] = {"qwertyuiop", "asdfghjkl", "zxcvbnm"};
    static constexpr int kFirst[] = {16, 30, 44};
    if (name.size() == 1)
        for (int r = 0; r < 3; ++r)
            if (const char* at = std::strchr(kRows[r], name[0]); at && name[0])
                return kFirst[r] + int(at - kRows[r]);
    return -1;
}

// Hands the keyboard the whole us keymap, through a memory file; false when there is none.
bool GiveKeymap(zwp_virtual_keyboard_v1* keyboard) {
    xkb_context* context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    xkb_keymap* keymap =
        context ? xkb_keymap_new_from_names(context, nullptr, XKB_KEYMAP_COMPILE_NO_FLAGS)
                : nullptr;
    char* text = keymap ? xkb_keymap_get_as_string(keymap, XKB_KEYMAP_FORMAT_TEXT_V1) : nullptr;
    bool given = false;
    if (text) {
        const std::size_t size = std::strlen(text) + 1;
        const int fd = memfd_create("karolux-keymap", MFD_CLOEXEC);
        if (fd >= 0 && write(fd, text, size) == ssize_t(size)) {
            zwp_virtual_keyboard_v1_keymap(keyboard, XKB_KEYMAP_FORMAT_TEXT_V1, fd,
                                           std::uint32_t(size));
            given = true;
        }
        if (fd >= 0) close(fd);
        std::free(text);
    }
    if (keymap) xkb_keymap_unref(keymap);
    if (context) xkb_context_unref(context);
    return given;
}

}  // namespace

int main() {
    wl_display* display = wl_display_connect(nullptr);
    if (!display) {
        std::fprintf(stderr, "virtual_input: no Wayland display\n");
        return 1;
    }
    Globals g;
    wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &kRegistry, &g);
    wl_display_roundtrip(display);
    if (!g.manager || !g.keyboards) {
        std::fprintf(stderr,
                     "virtual_input: the compositor offers no virtual pointers or keyboards\n");
        return 1;
    }
    zwlr_virtual_pointer_v1* pointer =
        zwlr_virtual_pointer_manager_v1_create_virtual_pointer(g.manager, g.seat);
    zwp_virtual_keyboard_v1* keyboard =
        zwp_virtual_keyboard_manager_v1_create_virtual_keyboard(g.keyboards, g.seat);
    if (!GiveKeymap(keyboard)) {
        std::fprintf(stderr, "virtual_input: no keymap\n");
        return 1;
    }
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
        } else if (command == "key") {
            std::string name;
            words >> name;
            const int code = KeyCode(name);
            if (code < 0) {
                status = 2;
                break;
            }
            zwp_virtual_keyboard_v1_key(keyboard, NowMs(), std::uint32_t(code),
                                        WL_KEYBOARD_KEY_STATE_PRESSED);
            zwp_virtual_keyboard_v1_key(keyboard, NowMs(), std::uint32_t(code),
                                        WL_KEYBOARD_KEY_STATE_RELEASED);
        } else {
            status = 2;
            break;
        }
        zwlr_virtual_pointer_v1_frame(pointer);
        if (wl_display_roundtrip(display) < 0) status = 1;
    }
    if (status == 2) std::fprintf(stderr, "virtual_input: bad command: %s\n", line.c_str());
    zwp_virtual_keyboard_v1_destroy(keyboard);
    zwp_virtual_keyboard_manager_v1_destroy(g.keyboards);
    zwlr_virtual_pointer_v1_destroy(pointer);
    zwlr_virtual_pointer_manager_v1_destroy(g.manager);
    if (g.seat) wl_seat_destroy(g.seat);
    wl_registry_destroy(registry);
    wl_display_disconnect(display);
    return status;
}
