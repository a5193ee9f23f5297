// What every pattern branch is handed: the context, the screen size, the drawing-tool set and the
// instance its pattern bitmaps come from. On entry the context holds BBLK and PWHT.
#pragma once

#include <cstdint>

#include "platform/gdi.h"
#include "platform/gdi_objects.h"
#include "render/depth.h"

namespace render {

struct Tools {
    platform::HBRUSH BBLK, BYEL, BRED, BNUL, BDKG, BLTG, BWHT;
    platform::HPEN PWHT, PBLK, PNUL, PLTG, PDKG, PGRY, PYEL, PRED;
};

struct Canvas {
    platform::HDC hdc;
    std::uint16_t W, H;
    const Tools& t;
    platform::HINSTANCE hInstance;
    std::uint16_t id;            // the pattern id being drawn, for branches that serve several
    std::uint32_t N = kLevels8;  // levels a channel has on the surface painted
};

// A pattern branch. What it creates it deletes, after selecting a tool of the set in its place.
using Branch = void (*)(const Canvas&);

// Grid cell rule (grid.cpp).
// `subtractions`, when given, receives the number of subtraction steps taken.
std::uint16_t MCD(std::uint16_t a, std::uint16_t b, int* subtractions = nullptr);
struct GridCells {
    std::uint16_t L, w, h, dw, dh, woff, hoff;
};
GridCells GridCellRule(std::uint16_t W, std::uint16_t H);
// Horizontal lines, then vertical ones, with whatever pen the context holds.
void DrawGridLines(const Canvas& c, const GridCells& g);

// A pattern brush made from a named bitmap and selected with the null pen, for the shapes drawn
// while it lives. On scope exit BBLK takes its place, then the bitmap is deleted, then the brush.
class PatternBrush {
  public:
    PatternBrush(const Canvas& c, const char* bitmapName);
    ~PatternBrush();
    PatternBrush(const PatternBrush&) = delete;
    PatternBrush& operator=(const PatternBrush&) = delete;

  private:
    const Canvas& c_;
    platform::Brush brush_;  // declared before the bitmap, so deleted after it
    platform::Bitmap bitmap_;
};

// Paints [left, right) x [top, bottom) in one colour, to the last row and column of the screen
// when asked: a brush of that colour (and at the 16-bit limit a pen) is made for it and deleted
// after BBLK (and PNUL) have taken its place.
void SolidBox(const Canvas& c, std::int16_t left, std::int16_t top, std::int16_t right,
              std::int16_t bottom, platform::COLORREF colour);

// The branches, one unit per family, all of type Branch.
void DrawGrid(const Canvas& c);        // 101, grid.cpp
void DrawGamma(const Canvas& c);       // 102, gamma.cpp
void DrawGrayShades(const Canvas& c);  // 103, gray_shades.cpp
void DrawSolidField(const Canvas& c);  // 104, 110-116, fields.cpp
void DrawChecker(const Canvas& c);     // 105, 109, fields.cpp
void DrawTestCard(const Canvas& c);    // 107, test_card.cpp
void DrawLineRaster(const Canvas& c);  // 117, 118, 120, lines.cpp
void DrawWhiteBands(const Canvas& c);  // 119, lines.cpp
// The "More patterns" submenu.
void DrawColourBars(const Canvas& c);   // 201, bars.cpp
void DrawLevelStrips(const Canvas& c);  // 202, 203, levels.cpp
void DrawRamps(const Canvas& c);        // 204, ramps.cpp
void DrawGraySteps(const Canvas& c);    // 205, levels.cpp
void DrawFullField(const Canvas& c);    // 206-208, fields.cpp
void DrawZonePlate(const Canvas& c);    // 209, zone_plate.cpp

}  // namespace render
