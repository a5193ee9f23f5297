// The keyboard as data: which key does what, and the order in which the keys step through the
// patterns, taken from the menus so that the two cannot disagree.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "shell/commands.h"

namespace shell {

enum class KeyAction : std::uint8_t {
    Close,        // as a right click
    Next,         // the next pattern in menu order, wrapping round
    Previous,     // the previous one, wrapping round
    TestCard,     // "Karolux"
    Menu,         // the popup menu, at the centre of the screen
    About,        // the About dialog
    NextMonitor,  // the window moves to the next monitor
    Overlay,      // the box naming the monitor, its size and the pattern
    Help,         // the box listing the keys and the mouse
};

struct KeyBinding {
    WORD key;    // virtual-key code
    bool shift;  // only with Shift held; rows without it match with or without
    KeyAction action;
};

constexpr KeyBinding kKeyBindings[] = {
    {platform::VK_ESCAPE, false, KeyAction::Close},
    {'Q', false, KeyAction::Close},
    {platform::VK_RIGHT, false, KeyAction::Next},
    {platform::VK_DOWN, false, KeyAction::Next},
    {platform::VK_SPACE, false, KeyAction::Next},
    {platform::VK_NEXT, false, KeyAction::Next},
    {platform::VK_LEFT, false, KeyAction::Previous},
    {platform::VK_UP, false, KeyAction::Previous},
    {platform::VK_BACK, false, KeyAction::Previous},
    {platform::VK_PRIOR, false, KeyAction::Previous},
    {platform::VK_HOME, false, KeyAction::TestCard},
    {platform::VK_RETURN, false, KeyAction::Menu},
    {platform::VK_APPS, false, KeyAction::Menu},
    {platform::VK_F10, true, KeyAction::Menu},
    {platform::VK_F1, false, KeyAction::Help},
    {platform::VK_OEM_2, false, KeyAction::Help},
    {'A', false, KeyAction::About},
    {platform::VK_TAB, false, KeyAction::NextMonitor},
    {'I', false, KeyAction::Overlay},
};

// What the help box, --help, the README and the manual page say of the keys and the mouse, in
// two columns; the last line stands alone.
struct HelpRow {
    std::string_view input;
    std::string_view does;
};
constexpr HelpRow kHelpRows[] = {
    {"Left click", "the menu of patterns, at the pointer"},
    {"Right click, Esc, Q", "quit"},
    {"Right, Down, Space, Page Down", "the next pattern in menu order"},
    {"Left, Up, Backspace, Page Up", "the previous pattern"},
    {"Home", "the test card (Karolux)"},
    {"Enter, Menu key, Shift+F10", "the menu, at the centre of the screen"},
    {"Tab, middle click", "the window to the next monitor"},
    {"I", "the monitor's facts, for three seconds"},
    {"F1, ?", "this help, until the next key or click"},
};
constexpr std::string_view kHelpLastLine = "A (or the picture at the top of the menu) opens About";
// Shown for a few seconds at start, unless the command line chose what to show.
constexpr std::string_view kStartHint = "Left click: patterns \u00B7 F1: help \u00B7 Esc: quit";

constexpr std::optional<KeyAction> FindKeyAction(WORD key, bool shift) {
    for (const KeyBinding& b : kKeyBindings)
        if (b.key == key && (shift || !b.shift)) return b.action;
    return std::nullopt;
}

// Modifier keys alone are no key press of their own: they leave the overlay up.
constexpr bool IsModifierKey(WORD key) {
    return key == platform::VK_SHIFT || key == platform::VK_CONTROL || key == platform::VK_MENU;
}

// [SECTION] The patterns in menu order ------------------------------------------------------------

constexpr std::span<const MenuEntry> SubmenuEntries(Submenu submenu) {
    if (submenu == Submenu::Color) return kColorMenu;
    if (submenu == Submenu::Lines) return kLinesMenu;
    if (submenu == Submenu::More) return kMoreMenu;
    return {};
}

// A pattern command is a text entry other than Quit.
constexpr bool IsPatternEntry(const MenuEntry& e) {
    return e.flags == platform::MF_STRING && e.id != CM_QUIT;
}

constexpr std::size_t CountPatterns() {
    std::size_t n = 0;
    for (const MenuEntry& e : kMainMenu) {
        if (e.flags & platform::MF_POPUP) {
            for (const MenuEntry& s : SubmenuEntries(e.submenu)) n += IsPatternEntry(s);
        } else {
            n += IsPatternEntry(e);
        }
    }
    return n;
}

struct PatternEntry {
    WORD id;
    const char* name;  // the menu's text
};

// The menu read top to bottom, each submenu where it hangs.
constexpr auto kPatternOrder = [] {
    std::array<PatternEntry, CountPatterns()> order{};
    std::size_t n = 0;
    for (const MenuEntry& e : kMainMenu) {
        if (e.flags & platform::MF_POPUP) {
            for (const MenuEntry& s : SubmenuEntries(e.submenu))
                if (IsPatternEntry(s)) order[n++] = {s.id, s.text};
        } else if (IsPatternEntry(e)) {
            order[n++] = {e.id, e.text};
        }
    }
    return order;
}();

// The pattern `step` places after `id` in menu order (before it for a negative step), wrapping
// round; the first pattern for an id that is none.
constexpr WORD StepPattern(WORD id, int step) {
    const int n = int(kPatternOrder.size());
    for (int i = 0; i < n; ++i)
        if (kPatternOrder[std::size_t(i)].id == id)
            return kPatternOrder[std::size_t(((i + step) % n + n) % n)].id;
    return kPatternOrder[0].id;
}

constexpr std::string_view PatternName(WORD id) {
    for (const PatternEntry& p : kPatternOrder)
        if (p.id == id) return p.name;
    return {};
}

}  // namespace shell
