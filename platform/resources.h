// Resources embedded in the program: a module is a set of typed, numbered resource blobs, reached
// through an instance handle. Bitmaps are found by name through the module's name table.
#pragma once

#include <cstdint>
#include <span>

#include "platform/gdi.h"

namespace platform {

// Resource types.
constexpr WORD RT_BITMAP = 2;
constexpr WORD RT_ICON = 3;
constexpr WORD RT_DIALOG = 5;
constexpr WORD RT_GROUP_ICON = 14;
constexpr WORD RT_NAMETABLE = 15;

struct Resource {
    WORD type;
    WORD number;
    std::span<const std::uint8_t> bytes;
};

// Registers a module's resources once and gives its instance handle (never 0). The same span
// gives the same handle again.
HINSTANCE RegisterModule(std::span<const Resource> resources);
// The resource of that type and number, or an empty span.
std::span<const std::uint8_t> FindResource(HINSTANCE instance, WORD type, WORD number);

// Loads a bitmap by name: the name table gives its number, and the device-independent bitmap
// (4 or 8 bits per pixel, uncompressed, bottom-up, with a colour table) becomes a bitmap object.
// Returns 0 for an unknown instance or name or a malformed bitmap.
HBITMAP LoadBitmap(HINSTANCE instance, const char* name);

}  // namespace platform
