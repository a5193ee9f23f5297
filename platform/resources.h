// Resources embedded in the program: a module is a set of typed, numbered resource blobs, reached
// through an instance handle. Bitmaps are found by name through the module's name table.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/gdi.h"
#include "platform/window_styles.h"  // the styles a template carries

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

// A device-independent bitmap's pixels: header, colour table and rows as LoadBitmap reads them,
// without making an object. Empty for a malformed bitmap.
struct DibPixels {
    int width = 0, height = 0;
    std::vector<COLORREF> pixels;  // top row first
};
std::optional<DibPixels> DecodeDib(std::span<const std::uint8_t> dib);

// Icons: a group (RT_GROUP_ICON) lists its images (RT_ICON) by number. The image bytes of the
// group's first entry, or an empty span.
std::span<const std::uint8_t> FindIconImage(HINSTANCE instance, WORD groupNumber);
// An icon image is a DIB whose height counts the colour rows and the 1-bit mask together; this
// decodes the colour rows (the upper half as given by the header).
std::optional<DibPixels> DecodeIconImage(std::span<const std::uint8_t> image);

// Predefined control classes of a dialog item.
constexpr std::uint8_t DIALOG_CLASS_BUTTON = 0x80;
constexpr std::uint8_t DIALOG_CLASS_EDIT = 0x81;
constexpr std::uint8_t DIALOG_CLASS_STATIC = 0x82;
constexpr std::uint8_t DIALOG_CLASS_LISTBOX = 0x83;
constexpr std::uint8_t DIALOG_CLASS_SCROLLBAR = 0x84;
constexpr std::uint8_t DIALOG_CLASS_COMBOBOX = 0x85;

// A dialog template (RT_DIALOG) as its fields. Positions and sizes are in dialog units.
struct DialogItemTemplate {
    std::int16_t x = 0, y = 0, cx = 0, cy = 0;
    WORD id = 0;
    DWORD style = 0;
    std::uint8_t classId = 0;  // one of DIALOG_CLASS_*, or 0 when className names the class
    std::string className;
    std::string text;
    WORD textNumber = 0;  // a resource number in place of a text (an icon control's icon), or 0
    std::vector<std::uint8_t> creationData;
};
struct DialogTemplate {
    bool valid = false;  // false: the bytes were malformed or truncated, and the rest is empty
    DWORD style = 0;
    std::int16_t x = 0, y = 0, cx = 0, cy = 0;
    std::string menu;       // empty: none
    WORD menuNumber = 0;    // a menu given by number, or 0
    std::string className;  // empty: the standard dialog class
    std::string caption;
    WORD pointSize = 0;  // with DS_SETFONT
    std::string faceName;
    std::vector<DialogItemTemplate> items;
};
DialogTemplate ParseDialogTemplate(std::span<const std::uint8_t> bytes);

}  // namespace platform
