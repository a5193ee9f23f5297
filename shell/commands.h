// The command ids of the popup menu, and the menus as data: what each menu holds, in the order its
// entries are appended.
#pragma once

#include <cstdint>
#include <span>

#include "platform/winsys.h"

namespace shell {

using platform::UINT;
using platform::WORD;

constexpr WORD CM_QUIT = 100;
constexpr WORD CM_GRID = 101;
constexpr WORD CM_GAMMA = 102;
constexpr WORD CM_SHADE = 103;
constexpr WORD CM_WHITE = 104;
constexpr WORD CM_DOTS = 105;
constexpr WORD CM_KAROLUX = 107;
constexpr WORD CM_ABOUT = 108;
constexpr WORD CM_DOTS2 = 109;
constexpr WORD CM_BLACK = 110;
constexpr WORD CM_GRAY25 = 111;
constexpr WORD CM_GRAY50 = 112;
constexpr WORD CM_GRAY75 = 113;
constexpr WORD CM_RED = 114;
constexpr WORD CM_GREEN = 115;
constexpr WORD CM_BLUE = 116;
constexpr WORD CM_HLINES = 117;
constexpr WORD CM_VLINES = 118;
constexpr WORD CM_WHITEBANDS = 119;
constexpr WORD CM_HVLINES = 120;
// The "More patterns" submenu.
constexpr WORD CM_COLOURBARS = 201;
constexpr WORD CM_BLACKLEVEL = 202;
constexpr WORD CM_WHITELEVEL = 203;
constexpr WORD CM_RAMPS = 204;
constexpr WORD CM_GRAYSTEPS = 205;
constexpr WORD CM_CYAN = 206;
constexpr WORD CM_MAGENTA = 207;
constexpr WORD CM_YELLOW = 208;
constexpr WORD CM_ZONEPLATE = 209;

// The id a separator is appended with.
constexpr WORD kSeparatorId = 0xFFFF;
// The About dialog's template and the icon of the window class.
constexpr WORD kAboutDialog = 100;
constexpr WORD kIcon = 101;

// Which of the window's menus an MF_POPUP entry attaches.
enum class Submenu : std::uint8_t { None, Color, Lines, More };

struct MenuEntry {
    UINT flags;
    WORD id;           // the command id; unused for a submenu
    const char* text;  // null for the picture and separators
    Submenu submenu = Submenu::None;
};

// "Color screen".
constexpr MenuEntry kColorMenu[] = {
    {platform::MF_STRING, CM_BLACK, "Black 0"},     {platform::MF_STRING, CM_GRAY25, "Gray  0.25"},
    {platform::MF_STRING, CM_GRAY50, "Gray  0.50"}, {platform::MF_STRING, CM_GRAY75, "Gray  0.75"},
    {platform::MF_STRING, CM_WHITE, "White"},       {platform::MF_STRING, CM_RED, "RED"},
    {platform::MF_STRING, CM_GREEN, "GREEN"},       {platform::MF_STRING, CM_BLUE, "BLUE"},
};

// "Lines".
constexpr MenuEntry kLinesMenu[] = {
    {platform::MF_STRING, CM_HLINES, "Horiz"},
    {platform::MF_STRING, CM_VLINES, "Vert"},
    {platform::MF_STRING, CM_HVLINES, "Both"},
};

// "More patterns".
constexpr MenuEntry kMoreMenu[] = {
    {platform::MF_STRING, CM_COLOURBARS, "Colour bars"},
    {platform::MF_STRING, CM_BLACKLEVEL, "Black level"},
    {platform::MF_STRING, CM_WHITELEVEL, "White level"},
    {platform::MF_STRING, CM_RAMPS, "Ramps"},
    {platform::MF_STRING, CM_GRAYSTEPS, "Gray steps"},
    {platform::MF_STRING, CM_CYAN, "Cyan"},
    {platform::MF_STRING, CM_MAGENTA, "Magenta"},
    {platform::MF_STRING, CM_YELLOW, "Yellow"},
    {platform::MF_STRING, CM_ZONEPLATE, "Zone plate"},
};

// The menu a left click opens; its first entry shows the picture ABOUTBMP.
constexpr MenuEntry kMainMenu[] = {
    {platform::MF_BITMAP, CM_ABOUT, nullptr},
    {platform::MF_SEPARATOR, kSeparatorId, nullptr},
    {platform::MF_STRING, CM_KAROLUX, "Karolux"},
    {platform::MF_STRING, CM_GRID, "Grid"},
    {platform::MF_STRING, CM_GAMMA, "Gamma"},
    {platform::MF_STRING, CM_SHADE, "Gray Shades"},
    {platform::MF_POPUP, 0, "Color screen", Submenu::Color},
    {platform::MF_STRING, CM_DOTS, "Checker @fmax"},
    {platform::MF_STRING, CM_DOTS2, "Checker @fmax/2"},
    {platform::MF_POPUP, 0, "Lines", Submenu::Lines},
    {platform::MF_STRING, CM_WHITEBANDS, "White bands"},
    {platform::MF_POPUP, 0, "More patterns", Submenu::More},
    {platform::MF_SEPARATOR, kSeparatorId, nullptr},
    {platform::MF_STRING, CM_QUIT, "Quit    (r-clk)"},
};

// Where a left click asks the menu's top left to be, relative to the click.
constexpr std::int16_t kMenuOffsetX = -20;
constexpr std::int16_t kMenuOffsetY = -45;

}  // namespace shell
