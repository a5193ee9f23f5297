// The pattern renderer: paints the selected pattern over the whole screen. Callable without any
// window system; the main window's Paint and the exporter run this same code.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "platform/gdi.h"

namespace render {

// One pattern of the dispatch: its id (the menu command id), its menu text and a file-name slug.
struct PatternInfo {
    std::uint16_t id;
    std::string_view menuText;
    std::string_view slug;
};
// The eighteen patterns and those of the "More patterns" submenu (from 201), by id.
std::span<const PatternInfo> Patterns();
// The pattern with this id, or null.
const PatternInfo* FindPattern(std::uint16_t id);

constexpr std::uint16_t kDefaultPattern = 107;

// Paints pattern `testId` on `hdc`, laid out for the desktop window's size; loads pattern bitmaps
// from `instance`. An id no pattern has draws nothing but the desktop wipe. A screen width or
// height of 0 or above 32767 is no screen: nothing is drawn and no tool is made.
void Paint(platform::HDC hdc, std::uint16_t testId, platform::HINSTANCE instance);

}  // namespace render
