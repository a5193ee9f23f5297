// The drawing interface: 16-bit handles, stock and created pens, brushes and bitmaps, device
// contexts, and the operations the patterns draw with. No toolkit appears here.
//
// [SECTION] Types and constants
// [SECTION] Objects and contexts
// [SECTION] Drawing
// [SECTION] Text (the seam a toolkit fills in)
// [SECTION] Checks for tests: misuse, live objects, call log
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// [SECTION] Types and constants ----------------------------------------------------------------

using BOOL = std::int16_t;
using UINT = std::uint16_t;
using WORD = std::uint16_t;
using DWORD = std::uint32_t;
using LONG = std::int32_t;

// Every handle is a 16-bit value; 0 is the null handle.
using HANDLE = std::uint16_t;
using HGDIOBJ = HANDLE;
using HPEN = HANDLE;
using HBRUSH = HANDLE;
using HBITMAP = HANDLE;
using HFONT = HANDLE;
using HDC = HANDLE;
using HWND = HANDLE;
using HINSTANCE = HANDLE;
using HMENU = HANDLE;
using HICON = HANDLE;

// Colour value, 0x00BBGGRR: red in the low byte.
using COLORREF = std::uint32_t;
constexpr COLORREF RGB(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    return COLORREF{r} | (COLORREF{g} << 8) | (COLORREF{b} << 16);
}
constexpr std::uint8_t GetRValue(COLORREF c) {
    return static_cast<std::uint8_t>(c);
}
constexpr std::uint8_t GetGValue(COLORREF c) {
    return static_cast<std::uint8_t>(c >> 8);
}
constexpr std::uint8_t GetBValue(COLORREF c) {
    return static_cast<std::uint8_t>(c >> 16);
}

// Colour value with 10-bit codes, for surfaces of 10 bits a channel: bit 31 set, then blue, green
// and red in ten bits each, red lowest. An 8-bit surface shows it rounded to 8 bits; a 10-bit one
// shows an 0x00BBGGRR value with its codes scaled to 10 bits (surface.h has both rules).
constexpr COLORREF RGB10(std::uint16_t r, std::uint16_t g, std::uint16_t b) {
    return 0x80000000u | (COLORREF(b & 0x3FFu) << 20) | (COLORREF(g & 0x3FFu) << 10) |
           COLORREF(r & 0x3FFu);
}
constexpr bool IsRGB10(COLORREF c) {
    return (c & 0xC0000000u) == 0x80000000u;
}
constexpr std::uint16_t GetR10Value(COLORREF c) {
    return static_cast<std::uint16_t>(c & 0x3FFu);
}
constexpr std::uint16_t GetG10Value(COLORREF c) {
    return static_cast<std::uint16_t>((c >> 10) & 0x3FFu);
}
constexpr std::uint16_t GetB10Value(COLORREF c) {
    return static_cast<std::uint16_t>((c >> 20) & 0x3FFu);
}
// What a pen, brush or pixel keeps of a colour value: RGB10 as it is, otherwise the low 24 bits.
constexpr COLORREF ColorValue(COLORREF c) {
    return IsRGB10(c) ? c & 0xBFFFFFFFu : c & 0x00FFFFFFu;
}

struct RECT {
    std::int16_t left = 0, top = 0, right = 0, bottom = 0;
};
struct POINT {
    std::int16_t x = 0, y = 0;
};

constexpr BOOL TRUE = 1;
constexpr BOOL FALSE = 0;

// Stock object ids.
constexpr int WHITE_BRUSH = 0;
constexpr int LTGRAY_BRUSH = 1;
constexpr int GRAY_BRUSH = 2;
constexpr int DKGRAY_BRUSH = 3;
constexpr int BLACK_BRUSH = 4;
constexpr int NULL_BRUSH = 5;
constexpr int WHITE_PEN = 6;
constexpr int BLACK_PEN = 7;
constexpr int NULL_PEN = 8;
constexpr int SYSTEM_FONT = 13;

constexpr int PS_SOLID = 0;
constexpr int PS_NULL = 5;

constexpr UINT BS_SOLID = 0;
constexpr UINT BS_NULL = 1;
constexpr UINT BS_PATTERN = 3;

constexpr DWORD SRCCOPY = 0x00CC0020;

struct LOGBRUSH {
    UINT lbStyle = 0;
    COLORREF lbColor = 0;
    std::int16_t lbHatch = 0;  // for BS_PATTERN: the bitmap handle
};

// [SECTION] Objects and contexts ---------------------------------------------------------------

HGDIOBJ GetStockObject(int id);
HPEN CreatePen(int style, int width, COLORREF colour);
HBRUSH CreateSolidBrush(COLORREF colour);
// BS_SOLID, BS_NULL and BS_PATTERN. A pattern brush keeps its own copy of the bitmap's top-left
// 8 x 8 pixels, so the bitmap may be deleted before the brush.
HBRUSH CreateBrushIndirect(const LOGBRUSH* lb);
// A bitmap of w x h pixels given top row first as colour values; the loader of resources and the
// tests make bitmaps with it. It has 10 bits a channel when any of them is RGB10, else 8.
// Returns 0 for an empty or oversized bitmap.
HBITMAP CreateBitmapFromPixels(int w, int h, std::span<const COLORREF> pixels);
// Writes row y of a bitmap into `out`, its width of words each taken from `palette`: the words
// that show the bitmap's palette colours, in the order given, on the surface being drawn.
using RowMaker = std::function<void(int y, std::span<const std::uint32_t> palette,
                                    std::span<std::uint32_t> out)>;
// A bitmap of w x h pixels, of 8 or 10 bits a channel, in the colours of `palette`, whose rows are
// worked out only as copies from it are written: a picture too costly to make whole costs only
// the rows shown, and its colours become pixels once, not once a pixel. `rows` may be called for
// a row more than once and from several threads at once, so what it writes must depend on y
// alone. Where rows repeat, `same` gives for each row y the first row with its pixels (y itself
// if none comes before), and `rows` is asked for first rows only: copies of rows that repeat make
// them once. Drawing on the bitmap or reading it makes every row first. Returns 0 for an empty or
// oversized bitmap or palette, or a `same` that is not such a table of h rows.
HBITMAP CreateBitmapFromRows(int w, int h, int channelBits, std::span<const COLORREF> palette,
                             RowMaker rows, std::span<const std::int32_t> same = {});
// Selects a pen, brush, font or bitmap (bitmaps into memory contexts only); returns the object it
// replaced, or 0 when nothing was selected.
HGDIOBJ SelectObject(HDC hdc, HGDIOBJ object);
// Frees a created object that no context holds. Stock objects are never freed.
BOOL DeleteObject(HGDIOBJ object);

// A memory context holding a 1 x 1 stock bitmap until a bitmap is selected into it.
HDC CreateCompatibleDC(HDC hdc);
BOOL DeleteDC(HDC hdc);
// The bits a channel of the context's surface holds, 8 or 10; 0 for a bad handle. Patterns that
// work in levels take theirs from it.
int GetChannelBits(HDC hdc);

// [SECTION] Drawing ---------------------------------------------------------------------------
//
// Raster rules, all clipped to the context's surface:
// - Rectangle: corners in either order; once ordered it covers left <= x < right,
//   top <= y < bottom, the pen outlining the border one pixel wide and the brush filling the
//   inside. With the null pen the brush alone fills left <= x < right - 1, top <= y < bottom - 1.
// - Ellipse: the ellipse inscribed in that same area (pixel centres inside it), outlined and
//   filled likewise.
// - LineTo draws from the current position to (x, y), leaving out (x, y) itself.
// - A pattern brush paints (x, y) with its pixel at column x mod 8, row y mod 8, counted from the
//   context's origin.

BOOL Rectangle(HDC hdc, std::int16_t left, std::int16_t top, std::int16_t right,
               std::int16_t bottom);
BOOL Ellipse(HDC hdc, std::int16_t left, std::int16_t top, std::int16_t right, std::int16_t bottom);
// Returns the previous position, x in the low word and y in the high word.
DWORD MoveTo(HDC hdc, std::int16_t x, std::int16_t y);
BOOL LineTo(HDC hdc, std::int16_t x, std::int16_t y);
// Copies w x h pixels from (xs, ys) of src to (x, y) of dst; SRCCOPY only.
BOOL BitBlt(HDC dst, std::int16_t x, std::int16_t y, std::int16_t w, std::int16_t h, HDC src,
            std::int16_t xs, std::int16_t ys, DWORD rop);

// [SECTION] Text --------------------------------------------------------------------------------

constexpr int LF_FACESIZE = 32;
struct LOGFONT {
    std::int16_t lfHeight = 0;
    std::int16_t lfWidth = 0;
    std::int16_t lfEscapement = 0;
    std::int16_t lfOrientation = 0;
    std::int16_t lfWeight = 0;
    std::uint8_t lfItalic = 0;
    std::uint8_t lfUnderline = 0;
    std::uint8_t lfStrikeOut = 0;
    std::uint8_t lfCharSet = 0;
    std::uint8_t lfOutPrecision = 0;
    std::uint8_t lfClipPrecision = 0;
    std::uint8_t lfQuality = 0;
    std::uint8_t lfPitchAndFamily = 0;
    char lfFaceName[LF_FACESIZE] = {};
};

// lfPitchAndFamily: pitch in the low bits, family in the high nibble.
constexpr std::uint8_t DEFAULT_PITCH = 0;
constexpr std::uint8_t FIXED_PITCH = 1;
constexpr std::uint8_t VARIABLE_PITCH = 2;
constexpr std::uint8_t FF_DONTCARE = 0x00;
constexpr std::uint8_t FF_ROMAN = 0x10;
constexpr std::uint8_t FF_SWISS = 0x20;
constexpr std::uint8_t FF_MODERN = 0x30;
constexpr std::uint8_t FF_SCRIPT = 0x40;
constexpr std::uint8_t FF_DECORATIVE = 0x50;

constexpr UINT DT_WORDBREAK = 0x0010;
constexpr UINT DT_CALCRECT = 0x0400;

// The context's text colours and background mode, each returning the value it replaces
// (CLR_INVALID, or 0 for the mode, for what is not a context). TRANSPARENT leaves the cells of the
// text as they were; OPAQUE, a fresh context's mode, fills them with the background colour.
constexpr int TRANSPARENT = 1;
constexpr int OPAQUE = 2;
constexpr COLORREF CLR_INVALID = 0xFFFFFFFF;
COLORREF SetTextColor(HDC hdc, COLORREF colour);
COLORREF SetBkColor(HDC hdc, COLORREF colour);
int SetBkMode(HDC hdc, int mode);

// A font object holding the description; the text engine finds the nearest installed font when
// the font is first drawn with.
HFONT CreateFontIndirect(const LOGFONT* lf);
// Draws (or with DT_CALCRECT measures) text in the rectangle with the context's font and text
// colours (black on an opaque white in a fresh context); returns the height of the text. Provided
// by the text engine, whose header (text.h) gives the rules for breaking lines and measuring.
int DrawText(HDC hdc, const char* text, int length, RECT* rect, UINT format);

// [SECTION] Checks for tests ---------------------------------------------------------------------
//
// Real drawing layers reject these calls; ours rejects them too and counts them, so a test can
// assert that a paint committed none. A null handle is not misuse: failed creations hand it on.
enum class Misuse {
    StaleHandle,       // a handle that was never made or has been deleted
    WrongKind,         // e.g. a pen where a context is wanted
    DeleteStock,       // DeleteObject on a stock object
    DeleteSelected,    // DeleteObject on an object a context holds
    BitmapIntoWindow,  // a bitmap selected into a context that is not a memory context
};

struct Diagnostics {
    int misuses = 0;
    std::vector<std::string> misuseLog;  // one line for each, for test output
};
const Diagnostics& GetDiagnostics();
void ResetDiagnostics();

// Pens, brushes, bitmaps and fonts made by Create* and not yet deleted (stock objects excluded).
int LiveObjectCount();
// Contexts obtained by GetDC or CreateCompatibleDC and not yet given back.
int LiveContextCount();

// One call of the drawing interface or of the window system as the patterns see it: its name,
// its arguments (handles and coordinates as numbers, colours as 0xBBGGRR) and its result.
struct Call {
    std::string op;
    std::vector<std::int32_t> args;
    std::int32_t result = 0;
    bool operator==(const Call&) const = default;
};
std::string ToString(const Call& call);

// Records every call made on this thread while it lives.
class CallRecorder {
  public:
    CallRecorder();
    ~CallRecorder();
    CallRecorder(const CallRecorder&) = delete;
    CallRecorder& operator=(const CallRecorder&) = delete;
    const std::vector<Call>& Calls() const { return calls_; }
    std::vector<Call> CallsNamed(std::string_view op) const;

  private:
    friend void RecordCall(Call call);
    std::vector<Call> calls_;
    CallRecorder* outer_;
};
// For the window system's calls, which live outside this file.
void RecordCall(Call call);
bool Recording();

}  // namespace platform
