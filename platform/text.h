// Fonts and text for the drawing layer: the nearest installed font to a LOGFONT, and DrawText's
// layout and monochrome drawing onto a surface. No toolkit appears here; glyphs come from the
// system's font files.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/gdi.h"

namespace platform {

class Surface;

// One opened font at one size, shared by whatever holds it (a font object, a context).
struct FontData;

// Pitch and family of LOGFONT::lfPitchAndFamily: the low bits the pitch, the high bits the family.
constexpr std::uint8_t DEFAULT_PITCH = 0;
constexpr std::uint8_t FIXED_PITCH = 1;
constexpr std::uint8_t VARIABLE_PITCH = 2;
constexpr std::uint8_t FF_DONTCARE = 0x00;
constexpr std::uint8_t FF_ROMAN = 0x10;
constexpr std::uint8_t FF_SWISS = 0x20;
constexpr std::uint8_t FF_MODERN = 0x30;
constexpr std::uint8_t FF_SCRIPT = 0x40;
constexpr std::uint8_t FF_DECORATIVE = 0x50;

// The nearest installed font. The face name is looked up with the system's substitutions, so a
// face that is not installed lands on a font of its kind (a sans by default). lfHeight > 0 is the
// cell height in pixels (ascent + descent, the line height of DrawText), lfHeight < 0 the
// character height (the em) and 0 a cell of 12 pixels. lfWeight 0 is regular; other weights pick
// the nearest weight the family has. Italic, pitch and family are honoured; width, escapement,
// orientation, underline and strike-out are not. Null only when no font can be opened at all.
std::shared_ptr<const FontData> MatchFont(const LOGFONT& lf);

struct FontMetrics {
    int height = 0;             // cell height: one line of DrawText
    int ascent = 0;             // from the cell's top to the baseline
    std::string family, style;  // what was matched, for diagnostics
};
const FontMetrics& MetricsOf(const FontData& font);

// What a fresh context's stock SYSTEM_FONT asks for: a bold sans, 16 pixels a line.
LOGFONT SystemLogFont();

// DrawText's text argument: `count` bytes of `text`, or up to its terminator when negative.
std::string_view TextArgument(const char* text, int count);

// The context state DrawText draws with; the defaults are a fresh context's.
struct TextStyle {
    COLORREF text = RGB(0, 0, 0);
    COLORREF background = RGB(255, 255, 255);
    bool opaque = true;  // the background mode: OPAQUE fills the cells of the drawn text
    // Where the context's (0, 0) lies on the surface.
    std::int32_t originX = 0, originY = 0;
    // The context's own clip, in its coordinates; none: the surface alone clips.
    std::optional<RECT> clip;
};

// DrawText. The text is in the system's ANSI code page (1252). Lines are broken at line feeds,
// carriage returns and CR LF; with DT_WORDBREAK also between words where the next word would pass
// r's right edge, a word wider than r being broken where it must. Lines are left aligned from r's
// top, one cell height apart, and clipped to r. With DT_CALCRECT nothing is drawn: r.bottom becomes
// the bottom of the last line and, when there is at most one line, r.right the right of that line
// (with more lines r keeps its width). Returns the height of the text.
int DrawTextOn(Surface& surface, const FontData& font, const TextStyle& style,
               std::string_view text, RECT& r, UINT format);

}  // namespace platform
