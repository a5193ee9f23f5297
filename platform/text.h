// Fonts and text for the drawing layer: the nearest installed font to a LOGFONT, and DrawText's
// layout and monochrome drawing onto a surface. No toolkit appears here; glyphs come from the
// system's font files.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/gdi.h"

namespace platform {

class Surface;

// One opened font at one size, shared by whatever holds it (a font object, a context).
struct FontData;

// The nearest installed font. The face name is looked up with the system's substitutions, so a
// face that is not installed lands on a font of its kind (a sans by default). lfHeight > 0 is the
// cell height in pixels (ascent + descent, the line height of DrawText), lfHeight < 0 the
// character height (the em) and 0 a cell of 12 pixels. Weights up to regular (0 included) are
// regular; heavier ones pick the nearest weight the family has. Italic, pitch and family are
// honoured; width, escapement, orientation, underline and strike-out are not. Null only when no
// font can be opened at all.
std::shared_ptr<const FontData> MatchFont(const LOGFONT& lf);

struct FontMetrics {
    int height = 0;             // cell height: one line of DrawText
    int ascent = 0;             // from the cell's top to the baseline
    std::string family, style;  // what was matched, for diagnostics
};
const FontMetrics& MetricsOf(const FontData& font);

// The context state text is drawn with; the defaults are a fresh context's.
struct TextStyle {
    COLORREF text = RGB(0, 0, 0);
    COLORREF background = RGB(255, 255, 255);
    bool opaque = true;  // the background mode: OPAQUE fills the cells of the drawn text
};

// DrawText on a surface. The text is in the system's ANSI code page (1252). Lines are broken at
// line feeds, carriage returns and CR LF; with DT_WORDBREAK also between words where the next word
// would pass r's right edge, a word wider than r being cut where it must. Lines are left aligned
// from r's top, one cell height apart, and clipped to r. With DT_CALCRECT nothing is drawn:
// r.bottom becomes the bottom of the last line and, when there is at most one line, r.right the
// right of that line (with more lines r keeps its width). Returns the height of the text.
// DrawText(hdc, ...) of the drawing interface is this, with the context's surface, font and text
// colours.
int DrawTextOn(Surface& surface, const FontData& font, const TextStyle& style,
               std::string_view text, RECT& r, UINT format);

}  // namespace platform
