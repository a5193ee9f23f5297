// The renderer's spine: screen size, desktop wipe, the drawing-tool set, dispatch, release.
#include <array>
#include <optional>

#include "platform/desktop.h"
#include "platform/gdi_objects.h"
#include "platform/resources.h"
#include "render/canvas.h"
#include "render/render.h"

namespace render {

using namespace platform;

namespace {

// The created tools of the set. Members are destroyed in the reverse order of their declaration,
// so this is the reverse of the order in which they are deleted.
struct CreatedTools {
    Pen PGRY, PDKG, PRED, PYEL, PLTG;
    Brush BRED, BYEL, BBLK;
};

struct Entry {
    PatternInfo info;
    Branch draw;
};

// The dispatch, in id order.
constexpr std::array<Entry, 27> kDispatch{{
    {{101, "Grid", "grid"}, DrawGrid},
    {{102, "Gamma", "gamma"}, DrawGamma},
    {{103, "Gray Shades", "gray-shades"}, DrawGrayShades},
    {{104, "White", "white"}, DrawSolidField},
    {{105, "Checker @fmax", "checker-fmax"}, DrawChecker},
    {{107, "Karolux", "karolux"}, DrawTestCard},
    {{109, "Checker @fmax/2", "checker-fmax-2"}, DrawChecker},
    {{110, "Black 0", "black-0"}, DrawSolidField},
    {{111, "Gray  0.25", "gray-0-25"}, DrawSolidField},
    {{112, "Gray  0.50", "gray-0-50"}, DrawSolidField},
    {{113, "Gray  0.75", "gray-0-75"}, DrawSolidField},
    {{114, "RED", "red"}, DrawSolidField},
    {{115, "GREEN", "green"}, DrawSolidField},
    {{116, "BLUE", "blue"}, DrawSolidField},
    {{117, "Horiz", "horiz"}, DrawLineRaster},
    {{118, "Vert", "vert"}, DrawLineRaster},
    {{119, "White bands", "white-bands"}, DrawWhiteBands},
    {{120, "Both", "both"}, DrawLineRaster},
    {{201, "Colour bars", "colour-bars"}, DrawColourBars},
    {{202, "Black level", "black-level"}, DrawLevelStrips},
    {{203, "White level", "white-level"}, DrawLevelStrips},
    {{204, "Ramps", "ramps"}, DrawRamps},
    {{205, "Gray steps", "gray-steps"}, DrawGraySteps},
    {{206, "Cyan", "cyan"}, DrawFullField},
    {{207, "Magenta", "magenta"}, DrawFullField},
    {{208, "Yellow", "yellow"}, DrawFullField},
    {{209, "Zone plate", "zone-plate"}, DrawZonePlate},
}};

constexpr std::array<PatternInfo, kDispatch.size()> kPatterns = [] {
    std::array<PatternInfo, kDispatch.size()> out{};
    for (std::size_t i = 0; i < kDispatch.size(); ++i) out[i] = kDispatch[i].info;
    return out;
}();

}  // namespace

std::span<const PatternInfo> Patterns() {
    return kPatterns;
}

const PatternInfo* FindPattern(std::uint16_t id) {
    for (const PatternInfo& p : kPatterns)
        if (p.id == id) return &p;
    return nullptr;
}

void Paint(HDC hdc, std::uint16_t testId, HINSTANCE instance) {
    // 1. The screen size.
    const HWND hwnd = GetDesktopWindow();
    RECT r{};
    GetWindowRect(hwnd, &r);
    const std::uint16_t W = std::uint16_t(r.right), H = std::uint16_t(r.bottom);
    // The grid cell rule has no answer for these; a real screen never has them.
    if (W == 0 || H == 0 || W > 32767 || H > 32767) return;

    // 2. The desktop wipe, with a fresh context's black pen and white brush.
    const HDC dc = GetDC(hwnd);
    Rectangle(dc, 0, 0, std::int16_t(W), std::int16_t(H));
    ReleaseDC(hwnd, dc);

    // 3. to 6. The drawing-tool set. The created tools are deleted as `made` goes, after both
    // selections are undone: oldB first, then oldP, as they are declared the other way round.
    CreatedTools made;
    made.BBLK = Brush{CreateSolidBrush(0x000000)};
    made.BYEL = Brush{CreateSolidBrush(0x00FFFF)};
    made.BRED = Brush{CreateSolidBrush(0x0000FF)};
    Tools t{};
    t.BBLK = made.BBLK.get();
    t.BYEL = made.BYEL.get();
    t.BRED = made.BRED.get();
    t.BNUL = GetStockObject(NULL_BRUSH);
    t.BDKG = GetStockObject(DKGRAY_BRUSH);
    t.BLTG = GetStockObject(LTGRAY_BRUSH);
    t.BWHT = GetStockObject(WHITE_BRUSH);
    std::optional<Selected> oldP;
    const Selected oldB(hdc, t.BBLK);
    t.PWHT = GetStockObject(WHITE_PEN);
    t.PBLK = GetStockObject(BLACK_PEN);
    t.PNUL = GetStockObject(NULL_PEN);
    made.PLTG = Pen{CreatePen(PS_SOLID, 1, 0xC0C0C0)};
    made.PDKG = Pen{CreatePen(PS_SOLID, 1, 0x404040)};
    made.PGRY = Pen{CreatePen(PS_SOLID, 1, 0x808080)};
    made.PYEL = Pen{CreatePen(PS_SOLID, 1, 0x00FFFF)};
    made.PRED = Pen{CreatePen(PS_SOLID, 1, 0x0000FF)};
    t.PLTG = made.PLTG.get();
    t.PDKG = made.PDKG.get();
    t.PGRY = made.PGRY.get();
    t.PYEL = made.PYEL.get();
    t.PRED = made.PRED.get();
    oldP.emplace(hdc, t.PWHT);

    // 7. Dispatch; an id no pattern has draws nothing.
    for (const Entry& e : kDispatch)
        if (e.info.id == testId)
            e.draw(Canvas{hdc, W, H, t, instance, testId, LevelsOf(GetChannelBits(hdc))});

    // 8. The release happens on return.
}

PatternBrush::PatternBrush(const Canvas& c, const char* bitmapName) : c_(c) {
    bitmap_ = Bitmap{LoadBitmap(c.hInstance, bitmapName)};
    LOGBRUSH lb{};
    lb.lbStyle = BS_PATTERN;
    lb.lbHatch = std::int16_t(bitmap_.get());
    brush_ = Brush{CreateBrushIndirect(&lb)};
    SelectObject(c.hdc, brush_.get());
    SelectObject(c.hdc, c.t.PNUL);
}

PatternBrush::~PatternBrush() {
    SelectObject(c_.hdc, c_.t.BBLK);
}

void SolidBox(const Canvas& c, std::int16_t left, std::int16_t top, std::int16_t right,
              std::int16_t bottom, COLORREF colour) {
    const Brush brush{CreateSolidBrush(colour)};
    SelectObject(c.hdc, brush.get());
    if (right < 32767 && bottom < 32767) {
        // Alone, the brush stops one short of right and bottom: one shape to paint, not five.
        SelectObject(c.hdc, c.t.PNUL);
        Rectangle(c.hdc, left, top, std::int16_t(right + 1), std::int16_t(bottom + 1));
        SelectObject(c.hdc, c.t.BBLK);  // then the brush is deleted
        return;
    }
    // Where right + 1 or bottom + 1 is beyond 16 bits, a pen of the colour outlines what the
    // brush leaves out.
    const Pen pen{CreatePen(PS_SOLID, 1, colour)};
    SelectObject(c.hdc, pen.get());
    Rectangle(c.hdc, left, top, right, bottom);
    SelectObject(c.hdc, c.t.PNUL);
    SelectObject(c.hdc, c.t.BBLK);  // then the pen is deleted, then the brush
}

}  // namespace render
