// The raster rules of the drawing layer, checked pixel by pixel against the rules themselves.
#include <gtest/gtest.h>

#include <atomic>
#include <random>

#include "platform/desktop.h"
#include "platform/gdi.h"
#include "platform/surface.h"
#include "support/image_compare.h"

using namespace platform;

namespace {

constexpr COLORREF kBack = 0x123456;  // never a colour the tests draw with

struct Board : ::testing::Test {
    Surface surface{24, 20, kBack};
    SurfaceDC dc{surface};
    HDC hdc() const { return dc.get(); }

    void SetUp() override { ResetDiagnostics(); }
    void TearDown() override { EXPECT_EQ(GetDiagnostics().misuses, 0) << Log(); }
    static std::string Log() {
        std::string s;
        for (const auto& line : GetDiagnostics().misuseLog) s += line + "\n";
        return s;
    }
    // Every pixel against an expectation function.
    template <class F>
    void ExpectPixels(F expected) {
        EXPECT_TRUE(kxtest::PixelsMatch(kxtest::ImageOf(surface), "", expected));
    }
};

bool In(int v, int lo, int hi) {
    return v >= lo && v < hi;
}

struct Corners {
    std::int16_t x1, y1, x2, y2;
};
class RectangleCorners : public Board, public ::testing::WithParamInterface<Corners> {};

TEST_P(RectangleCorners, PenOutlinesAndBrushFillsTheOrderedBox) {
    const Corners c = GetParam();
    const HBRUSH red = CreateSolidBrush(0x0000FF);
    const HPEN green = CreatePen(PS_SOLID, 1, 0x00FF00);
    SelectObject(hdc(), red);
    SelectObject(hdc(), green);
    Rectangle(hdc(), c.x1, c.y1, c.x2, c.y2);
    // Ordered: 3 <= x < 11, 4 <= y < 9.
    ExpectPixels([](int x, int y) -> COLORREF {
        if (!In(x, 3, 11) || !In(y, 4, 9)) return kBack;
        if (x == 3 || x == 10 || y == 4 || y == 8) return 0x00FF00;
        return 0x0000FF;
    });
    SelectObject(hdc(), GetStockObject(BLACK_PEN));
    SelectObject(hdc(), GetStockObject(WHITE_BRUSH));
    EXPECT_TRUE(DeleteObject(red));
    EXPECT_TRUE(DeleteObject(green));
}
INSTANTIATE_TEST_SUITE_P(EitherOrder, RectangleCorners,
                         ::testing::Values(Corners{3, 4, 11, 9}, Corners{11, 9, 3, 4},
                                           Corners{3, 9, 11, 4}, Corners{11, 4, 3, 9}),
                         [](const auto& info) {
                             const Corners& c = info.param;
                             // Named after the first corner.
                             return std::string(c.y1 < c.y2 ? "Top" : "Bottom") +
                                    (c.x1 < c.x2 ? "Left" : "Right");
                         });

TEST_F(Board, NullPenFillsOnePixelLessEachWay) {
    SelectObject(hdc(), GetStockObject(NULL_PEN));
    SelectObject(hdc(), GetStockObject(DKGRAY_BRUSH));
    Rectangle(hdc(), 11, 9, 3, 4);
    ExpectPixels([](int x, int y) { return In(x, 3, 10) && In(y, 4, 8) ? 0x404040 : kBack; });
}

TEST_F(Board, NullBrushLeavesTheInside) {
    SelectObject(hdc(), GetStockObject(NULL_BRUSH));
    SelectObject(hdc(), GetStockObject(WHITE_PEN));
    Rectangle(hdc(), 3, 4, 11, 9);
    ExpectPixels([](int x, int y) -> COLORREF {
        const bool border = In(x, 3, 11) && In(y, 4, 9) && (x == 3 || x == 10 || y == 4 || y == 8);
        return border ? 0xFFFFFF : kBack;
    });
}

TEST_F(Board, NullPenAndBrushAndEmptyBoxesDrawNothing) {
    SelectObject(hdc(), GetStockObject(NULL_PEN));
    SelectObject(hdc(), GetStockObject(NULL_BRUSH));
    Rectangle(hdc(), 0, 0, 24, 20);
    SelectObject(hdc(), GetStockObject(BLACK_PEN));
    SelectObject(hdc(), GetStockObject(BLACK_BRUSH));
    Rectangle(hdc(), 5, 5, 5, 9);  // no width
    Rectangle(hdc(), 5, 5, 9, 5);  // no height
    ExpectPixels([](int, int) { return kBack; });
}

TEST_F(Board, FreshContextHoldsBlackPenAndWhiteBrush) {
    Rectangle(hdc(), 1, 1, 5, 4);
    EXPECT_EQ(surface.PixelAt(1, 1), 0x000000u);
    EXPECT_EQ(surface.PixelAt(2, 2), 0xFFFFFFu);
    EXPECT_EQ(SelectObject(hdc(), GetStockObject(NULL_PEN)), GetStockObject(BLACK_PEN));
    EXPECT_EQ(SelectObject(hdc(), GetStockObject(NULL_BRUSH)), GetStockObject(WHITE_BRUSH));
    EXPECT_EQ(SelectObject(hdc(), GetStockObject(WHITE_PEN)), GetStockObject(NULL_PEN));
}

TEST_F(Board, StockObjectsHaveTheirColours) {
    struct Stock {
        int id;
        COLORREF colour;
    };
    SelectObject(hdc(), GetStockObject(NULL_PEN));
    for (Stock s : {Stock{WHITE_BRUSH, 0xFFFFFF}, Stock{LTGRAY_BRUSH, 0xC0C0C0},
                    Stock{DKGRAY_BRUSH, 0x404040}}) {
        SelectObject(hdc(), GetStockObject(s.id));
        Rectangle(hdc(), 0, 0, 3, 3);
        EXPECT_EQ(surface.PixelAt(0, 0), s.colour) << "stock " << s.id;
    }
    for (Stock s : {Stock{WHITE_PEN, 0xFFFFFF}, Stock{BLACK_PEN, 0x000000}}) {
        SelectObject(hdc(), GetStockObject(s.id));
        MoveTo(hdc(), 0, 5);
        LineTo(hdc(), 3, 5);
        EXPECT_EQ(surface.PixelAt(0, 5), s.colour) << "stock " << s.id;
    }
    EXPECT_EQ(GetStockObject(99), 0);
}

struct Segment {
    const char* name;
    std::int16_t x0, y0, x1, y1;
    std::vector<std::pair<int, int>> pixels;  // exactly these, the end point not among them
};
class Lines : public Board, public ::testing::WithParamInterface<Segment> {};

TEST_P(Lines, LineToLeavesOutItsEndPoint) {
    const Segment s = GetParam();
    SelectObject(hdc(), GetStockObject(WHITE_PEN));
    MoveTo(hdc(), s.x0, s.y0);
    LineTo(hdc(), s.x1, s.y1);
    ExpectPixels([&](int x, int y) {
        for (auto [px, py] : s.pixels)
            if (px == x && py == y) return COLORREF{0xFFFFFF};
        return kBack;
    });
    // The current position moved to the end point.
    EXPECT_EQ(MoveTo(hdc(), 0, 0), DWORD(WORD(s.x1)) | (DWORD(WORD(s.y1)) << 16));
}
INSTANTIATE_TEST_SUITE_P(
    Directions, Lines,
    ::testing::Values(Segment{"Right", 2, 3, 6, 3, {{2, 3}, {3, 3}, {4, 3}, {5, 3}}},
                      Segment{"Left", 6, 3, 2, 3, {{6, 3}, {5, 3}, {4, 3}, {3, 3}}},
                      Segment{"Down", 4, 1, 4, 4, {{4, 1}, {4, 2}, {4, 3}}},
                      Segment{"Up", 4, 4, 4, 1, {{4, 4}, {4, 3}, {4, 2}}},
                      Segment{"Diagonal", 1, 1, 4, 4, {{1, 1}, {2, 2}, {3, 3}}},
                      Segment{"Empty", 5, 5, 5, 5, {}},
                      // Clipped at both ends.
                      Segment{"Clipped", -30, 2, 100, 2,
                              [] {
                                  std::vector<std::pair<int, int>> v;
                                  for (int x = 0; x < 24; ++x) v.push_back({x, 2});
                                  return v;
                              }()}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Board, NullPenMovesWithoutDrawing) {
    SelectObject(hdc(), GetStockObject(NULL_PEN));
    MoveTo(hdc(), 0, 0);
    LineTo(hdc(), 10, 0);
    ExpectPixels([](int, int) { return kBack; });
    EXPECT_EQ(MoveTo(hdc(), 0, 0), DWORD(10));
}

TEST_F(Board, ClippingAtEveryEdge) {
    SelectObject(hdc(), GetStockObject(NULL_PEN));
    SelectObject(hdc(), GetStockObject(WHITE_BRUSH));
    Rectangle(hdc(), -32768, -5, 3, 32767);    // left strip: x < 2
    Rectangle(hdc(), 20, -100, 32767, 32767);  // right strip: x >= 20
    Rectangle(hdc(), -1, 18, 32767, 30000);    // bottom rows >= 18
    Rectangle(hdc(), 30, 30, 40, 40);          // wholly outside
    Rectangle(hdc(), -40, -40, -30, -30);
    ExpectPixels([](int x, int y) { return x < 2 || x >= 20 || y >= 18 ? 0xFFFFFF : kBack; });
}

TEST_F(Board, PatternBrushIsAnchoredAtTheOriginWhereverTheBoxLies) {
    // An 8 x 8 bitmap with a distinct colour a pixel shows every offset.
    std::vector<COLORREF> cells(64);
    for (int i = 0; i < 64; ++i) cells[i] = COLORREF(0x010203 * (i + 1));
    const HBITMAP bmp = CreateBitmapFromPixels(8, 8, cells);
    LOGBRUSH lb{BS_PATTERN, 0, std::int16_t(bmp)};
    const HBRUSH brush = CreateBrushIndirect(&lb);
    ASSERT_NE(brush, 0);
    EXPECT_TRUE(DeleteObject(bmp));  // the brush keeps its own copy
    SelectObject(hdc(), brush);
    SelectObject(hdc(), GetStockObject(NULL_PEN));
    Rectangle(hdc(), 3, 5, 22, 19);  // fills 3 <= x < 21, 5 <= y < 18
    Rectangle(hdc(), 0, 0, 3, 2);    // a second box elsewhere follows the same grid
    ExpectPixels([&](int x, int y) {
        const bool inside = (In(x, 3, 21) && In(y, 5, 18)) || (In(x, 0, 2) && In(y, 0, 1));
        return inside ? cells[(y % 8) * 8 + x % 8] : kBack;
    });
    SelectObject(hdc(), GetStockObject(WHITE_BRUSH));
    EXPECT_TRUE(DeleteObject(brush));
}

TEST_F(Board, EllipseIsInscribedOutlinedAndFilled) {
    const HBRUSH red = CreateSolidBrush(0x0000FF);
    SelectObject(hdc(), red);
    SelectObject(hdc(), GetStockObject(WHITE_PEN));
    Ellipse(hdc(), 2, 1, 22, 19);  // 20 x 18, centre between (11, 9) and (12, 10)
    // The rim touches the middle of each side of the box, the centre is filled, the corners and
    // everything outside the box are untouched, and the figure is symmetric.
    EXPECT_EQ(surface.PixelAt(11, 1), 0xFFFFFFu);
    EXPECT_EQ(surface.PixelAt(12, 18), 0xFFFFFFu);
    EXPECT_EQ(surface.PixelAt(2, 9), 0xFFFFFFu);
    EXPECT_EQ(surface.PixelAt(21, 10), 0xFFFFFFu);
    EXPECT_EQ(surface.PixelAt(11, 9), 0x0000FFu);
    EXPECT_EQ(surface.PixelAt(3, 9), 0x0000FFu);
    for (auto [x, y] : {std::pair{2, 1}, {21, 1}, {2, 18}, {21, 18}})
        EXPECT_EQ(surface.PixelAt(x, y), kBack);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 24; ++x) {
            if (!In(x, 2, 22) || !In(y, 1, 19)) {
                EXPECT_EQ(surface.PixelAt(x, y), kBack);
            }
            EXPECT_EQ(surface.PixelAt(x, y), surface.PixelAt(23 - x, y)) << x << "," << y;
            EXPECT_EQ(surface.PixelAt(x, y), surface.PixelAt(x, 19 - y)) << x << "," << y;
        }
    // Every rim pixel is next to the outside; every filled one is not.
    for (int y = 1; y < 19; ++y)
        for (int x = 2; x < 22; ++x) {
            const COLORREF c = surface.PixelAt(x, y);
            const bool touchesOutside =
                surface.PixelAt(x - 1, y) == kBack || surface.PixelAt(x + 1, y) == kBack ||
                surface.PixelAt(x, y - 1) == kBack || surface.PixelAt(x, y + 1) == kBack;
            if (c == 0x0000FF) {
                EXPECT_FALSE(touchesOutside) << x << "," << y;
            } else if (c == 0xFFFFFF) {
                EXPECT_TRUE(touchesOutside) << x << "," << y;
            }
        }
    SelectObject(hdc(), GetStockObject(WHITE_BRUSH));
    DeleteObject(red);
}

TEST_F(Board, BitBltCopiesABitmapPixelForPixelClipped) {
    std::vector<COLORREF> cells(5 * 3);
    for (int i = 0; i < 15; ++i) cells[i] = COLORREF(0x100000 + i);
    const HBITMAP bmp = CreateBitmapFromPixels(5, 3, cells);
    const HDC mem = CreateCompatibleDC(hdc());
    const HGDIOBJ old = SelectObject(mem, bmp);
    EXPECT_NE(old, 0);
    BitBlt(hdc(), 21, 18, 5, 3, mem, 0, 0, SRCCOPY);  // clipped to 3 x 2
    BitBlt(hdc(), 1, 1, 10, 10, mem, 1, 1, SRCCOPY);  // clipped by the source to 4 x 2
    ExpectPixels([&](int x, int y) -> COLORREF {
        if (In(x, 21, 24) && In(y, 18, 20)) return cells[(y - 18) * 5 + (x - 21)];
        if (In(x, 1, 5) && In(y, 1, 3)) return cells[y * 5 + x];
        return kBack;
    });
    EXPECT_FALSE(DeleteObject(bmp));  // still selected: rejected
    EXPECT_EQ(GetDiagnostics().misuses, 1);
    ResetDiagnostics();
    SelectObject(mem, old);
    EXPECT_TRUE(DeleteObject(bmp));
    EXPECT_TRUE(DeleteDC(mem));
}

// A copy holds its source without copying it until the destination is written: drawing on the
// source, deleting it, or copying a surface onto itself must not change what an earlier copy shows.
TEST_F(Board, BitBltShowsTheSourceAsItWasAtTheCall) {
    std::vector<COLORREF> cells(4 * 4);
    for (int i = 0; i < 16; ++i) cells[i] = COLORREF(0x200000 + i);
    const HBITMAP bmp = CreateBitmapFromPixels(4, 4, cells);
    const HDC mem = CreateCompatibleDC(hdc());
    const HGDIOBJ old = SelectObject(mem, bmp);
    const HBRUSH red = CreateSolidBrush(0x0000FF);
    SelectObject(mem, red);
    SelectObject(mem, GetStockObject(NULL_PEN));

    BitBlt(hdc(), 0, 0, 4, 4, mem, 0, 0, SRCCOPY);  // the cells
    Rectangle(mem, 0, 0, 3, 3);                     // red over 2 x 2, not yet written
    BitBlt(hdc(), 5, 0, 4, 4, mem, 0, 0, SRCCOPY);  // red corner
    Rectangle(mem, 0, 0, 5, 5);                     // all red, never flushed
    SelectObject(mem, old);
    SelectObject(mem, GetStockObject(WHITE_BRUSH));
    EXPECT_TRUE(DeleteObject(bmp));
    EXPECT_TRUE(DeleteObject(red));
    EXPECT_TRUE(DeleteDC(mem));

    // The screen onto itself: the copy takes the cells, then a box covers where they came from.
    BitBlt(hdc(), 10, 0, 4, 4, hdc(), 0, 0, SRCCOPY);
    const HBRUSH blue = CreateSolidBrush(0xFF0000);
    SelectObject(hdc(), blue);
    SelectObject(hdc(), GetStockObject(NULL_PEN));
    Rectangle(hdc(), 0, 0, 3, 3);
    SelectObject(hdc(), GetStockObject(WHITE_BRUSH));
    SelectObject(hdc(), GetStockObject(BLACK_PEN));
    DeleteObject(blue);

    ExpectPixels([&](int x, int y) -> COLORREF {
        if (In(x, 0, 2) && In(y, 0, 2)) return 0xFF0000;
        if (In(x, 0, 4) && In(y, 0, 4)) return cells[y * 4 + x];
        if (In(x, 5, 7) && In(y, 0, 2)) return 0x0000FF;
        if (In(x, 5, 9) && In(y, 0, 4)) return cells[y * 4 + x - 5];
        if (In(x, 10, 14) && In(y, 0, 4)) return cells[y * 4 + x - 10];
        return kBack;
    });
}

// A bitmap whose rows are made on demand: made only for the rows copied, once for the copies that
// make up one row, at the depth of the surface copied to; drawing on it makes every row first, and
// a copy made before still shows the rows as made.
TEST_F(Board, BitmapOfRowsMadeOnDemandIsMadeOnlyWhereCopied) {
    // Cell (x, y) of the 6 x 40 bitmap shows palette entry (x + y) % 4.
    const std::vector<COLORREF> palette{0x0000FF, 0x00FF00, 0xFF0000, 0x808080};
    std::vector<int> made(40, 0);
    const HBITMAP bmp = CreateBitmapFromRows(
        6, 40, 8, palette,
        [&](int y, std::span<const std::uint32_t> words, std::span<std::uint32_t> out) {
            ++made[std::size_t(y)];
            for (std::size_t x = 0; x < out.size(); ++x) out[x] = words[(x + std::size_t(y)) % 4];
        });
    ASSERT_NE(bmp, 0);
    const HDC mem = CreateCompatibleDC(hdc());
    const HGDIOBJ old = SelectObject(mem, bmp);
    // Rows 30 to 32 into rows 2 to 4, a row at a time in two copies side by side, the second
    // clipped by the screen's right edge.
    for (std::int16_t y = 0; y < 3; ++y) {
        BitBlt(hdc(), 0, std::int16_t(2 + y), 3, 1, mem, 0, std::int16_t(30 + y), SRCCOPY);
        BitBlt(hdc(), 22, std::int16_t(2 + y), 3, 1, mem, 3, std::int16_t(30 + y), SRCCOPY);
    }
    // Rows 10 and 11 laid across rows 15 and 16 as periods: three copies, each going on where
    // the last ended, the source's columns from 2 round to 1, 0 to 5, 0 to 2.
    BitBlt(hdc(), 0, 15, 4, 2, mem, 2, 10, SRCCOPY);
    BitBlt(hdc(), 4, 15, 6, 2, mem, 0, 10, SRCCOPY);
    BitBlt(hdc(), 10, 15, 3, 2, mem, 0, 10, SRCCOPY);
    // Drawn on, the bitmap makes all its rows; the copy after shows the drawing.
    const HBRUSH white = CreateSolidBrush(0xFFFFFF);
    SelectObject(mem, white);
    SelectObject(mem, GetStockObject(NULL_PEN));
    Rectangle(mem, 0, 0, 7, 3);  // rows 0 and 1 white: the null pen leaves one less each way
    BitBlt(hdc(), 10, 10, 6, 3, mem, 0, 0, SRCCOPY);
    auto cell = [&](int x, int y) { return palette[std::size_t(x + y) % 4]; };
    ExpectPixels([&](int x, int y) -> COLORREF {
        if (In(x, 0, 3) && In(y, 2, 5)) return cell(x, y + 28);
        if (In(x, 22, 24) && In(y, 2, 5)) return cell(x - 19, y + 28);
        if (In(x, 10, 16) && In(y, 10, 12)) return 0xFFFFFF;
        if (In(x, 10, 16) && In(y, 12, 13)) return cell(x - 10, 2);
        if (In(x, 0, 13) && In(y, 15, 17)) return cell((x + 2) % 6, y - 5);
        return kBack;
    });
    // The copies of each row asked for it once, and every row was made when the bitmap was drawn
    // on.
    for (int y = 0; y < 40; ++y)
        EXPECT_EQ(made[std::size_t(y)], (y >= 30 && y < 33) || y == 10 || y == 11 ? 2 : 1) << y;
    SelectObject(mem, old);
    SelectObject(mem, GetStockObject(WHITE_BRUSH));
    EXPECT_TRUE(DeleteObject(white));
    EXPECT_TRUE(DeleteObject(bmp));
    EXPECT_TRUE(DeleteDC(mem));
    EXPECT_EQ(CreateBitmapFromRows(0, 4, 8, palette, [](int, auto, auto) {}), 0);
    EXPECT_EQ(CreateBitmapFromRows(4, 4, 8, {}, [](int, auto, auto) {}), 0);
}

// Copied onto a surface of 10 bits a channel, the palette's 8-bit colours are converted by the
// one rule; its 10-bit ones onto an 8-bit surface likewise.
TEST(BitmapOfRows, TakesTheDepthOfTheSurfaceCopiedTo) {
    const std::vector<COLORREF> palette{RGB(10, 128, 255), RGB10(1, 514, 1022)};
    // One bitmap for both screens, in turn: the rows made for the first are not the second's.
    const HBITMAP bmp = CreateBitmapFromRows(
        4, 1, 10, palette,
        [](int, std::span<const std::uint32_t> words, std::span<std::uint32_t> out) {
            for (std::size_t x = 0; x < out.size(); ++x) out[x] = words[x % 2];
        });
    for (const int bits : {8, 10}) {
        Surface screen(4, 2, 0, LayoutForDepth(bits));
        SurfaceDC dc(screen);
        const HDC mem = CreateCompatibleDC(dc.get());
        const HGDIOBJ old = SelectObject(mem, bmp);
        BitBlt(dc.get(), 0, 1, 4, 1, mem, 0, 0, SRCCOPY);
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(screen.PixelAt(x, 1),
                      ColorFromPixel(PixelFromColor(palette[std::size_t(x) % 2], screen.Layout()),
                                     screen.Layout()))
                << bits << " bits, x " << x;
        EXPECT_EQ(screen.PixelAt(0, 1), bits == 8 ? RGB(10, 128, 255) : RGB10(40, 514, 1023));
        SelectObject(mem, old);
        DeleteDC(mem);
    }
    DeleteObject(bmp);
}

// A table of the rows that repeat: drawn on, the bitmap makes the first of them only and shows
// each repeat as its first row; a table that is not such a table is refused.
TEST(BitmapOfRows, MakesRowsThatRepeatOnceAndRefusesBadTables) {
    const std::vector<COLORREF> palette{0x0000FF, 0x00FF00, 0xFF0000};
    auto maker = [](std::vector<int>& made) {
        return [&made](int y, std::span<const std::uint32_t> words, std::span<std::uint32_t> out) {
            ++made[std::size_t(y)];
            for (std::size_t x = 0; x < out.size(); ++x) out[x] = words[(x + std::size_t(y)) % 3];
        };
    };
    std::vector<int> made(5, 0);
    const std::vector<std::int32_t> same{0, 1, 0, 3, 1};
    Surface screen(3, 5);
    SurfaceDC dc(screen);
    const HBITMAP bmp = CreateBitmapFromRows(3, 5, 8, palette, maker(made), same);
    ASSERT_NE(bmp, 0);
    const HDC mem = CreateCompatibleDC(dc.get());
    const HGDIOBJ old = SelectObject(mem, bmp);
    // Drawn on, (2, 3) white: every row made. The null pen leaves one less each way.
    SelectObject(mem, GetStockObject(WHITE_BRUSH));
    SelectObject(mem, GetStockObject(NULL_PEN));
    Rectangle(mem, 2, 3, 4, 5);
    BitBlt(dc.get(), 0, 0, 3, 5, mem, 0, 0, SRCCOPY);
    EXPECT_EQ(made, (std::vector<int>{1, 1, 0, 1, 0}));
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(screen.PixelAt(x, y),
                      x == 2 && y == 3 ? COLORREF(0xFFFFFF)
                                       : palette[std::size_t(x + same[std::size_t(y)]) % 3])
                << x << ", " << y;
    SelectObject(mem, old);
    DeleteObject(bmp);
    DeleteDC(mem);

    // Too short, a row repeating one below it, one repeating a repeat, one out of range.
    for (const std::vector<std::int32_t>& bad : std::vector<std::vector<std::int32_t>>{
             {0, 1, 0, 3}, {0, 2, 2, 3, 4}, {0, 0, 1, 3, 4}, {0, 1, -1, 3, 4}})
        EXPECT_EQ(CreateBitmapFromRows(3, 5, 8, palette, maker(made), bad), 0);
}

TEST(Objects, MisuseIsRejectedAndCounted) {
    Surface surface(4, 4);
    SurfaceDC dc(surface);
    ResetDiagnostics();
    const int live = LiveObjectCount();
    const HPEN pen = CreatePen(PS_SOLID, 1, 0x00FF00);
    const HBRUSH brush = CreateSolidBrush(0x00FF00);
    EXPECT_EQ(LiveObjectCount(), live + 2);

    EXPECT_FALSE(DeleteObject(GetStockObject(WHITE_PEN)));  // stock
    SelectObject(dc.get(), pen);
    EXPECT_FALSE(DeleteObject(pen));  // selected
    EXPECT_EQ(SelectObject(dc.get(), GetStockObject(BLACK_PEN)), pen);
    EXPECT_TRUE(DeleteObject(pen));
    EXPECT_FALSE(DeleteObject(pen));            // deleted already
    EXPECT_EQ(SelectObject(dc.get(), pen), 0);  // use after delete
    EXPECT_EQ(SelectObject(brush, pen), 0);     // a brush is no context
    EXPECT_FALSE(Rectangle(pen, 0, 0, 2, 2));
    const HBITMAP bmp = CreateBitmapFromPixels(1, 1, std::vector<COLORREF>{0});
    EXPECT_EQ(SelectObject(dc.get(), bmp), 0);  // bitmaps go into memory contexts only
    EXPECT_EQ(GetDiagnostics().misuses, 7);
    EXPECT_EQ(GetDiagnostics().misuseLog.size(), 7u);

    // A null handle is a failed creation, handed on without harm and not counted.
    ResetDiagnostics();
    EXPECT_EQ(SelectObject(dc.get(), 0), 0);
    EXPECT_FALSE(DeleteObject(0));
    LOGBRUSH lb{BS_PATTERN, 0, 0};
    EXPECT_EQ(CreateBrushIndirect(&lb), 0);
    EXPECT_EQ(GetDiagnostics().misuses, 0);

    EXPECT_TRUE(DeleteObject(brush));
    EXPECT_TRUE(DeleteObject(bmp));
    EXPECT_EQ(LiveObjectCount(), live);
}

TEST(Objects, DeletedHandlesAreNotReusedAtOnce) {
    // A stale handle must stay stale long enough to be caught.
    const HPEN first = CreatePen(PS_SOLID, 1, 0);
    DeleteObject(first);
    for (int i = 0; i < 1000; ++i) {
        const HPEN p = CreatePen(PS_SOLID, 1, 0);
        ASSERT_NE(p, first);
        DeleteObject(p);
    }
}

TEST(Objects, TheCallRecorderKeepsOrderAndArguments) {
    Surface surface(4, 4);
    SurfaceDC dc(surface);
    CallRecorder recorder;
    const HPEN pen = CreatePen(PS_SOLID, 1, 0x0000FF);
    SelectObject(dc.get(), pen);
    Rectangle(dc.get(), 0, 0, -3, 2);
    SelectObject(dc.get(), GetStockObject(BLACK_PEN));
    DeleteObject(pen);
    std::vector<std::string> ops;
    for (const Call& c : recorder.Calls()) ops.push_back(c.op);
    EXPECT_EQ(ops, (std::vector<std::string>{"CreatePen", "SelectObject", "Rectangle",
                                             "GetStockObject", "SelectObject", "DeleteObject"}));
    EXPECT_EQ(recorder.Calls()[0], (Call{"CreatePen", {PS_SOLID, 1, 0x0000FF}, pen}));
    EXPECT_EQ(recorder.Calls()[2].args, (std::vector<std::int32_t>{dc.get(), 0, 0, -3, 2}));
}

// Banded, threaded and streamed rasterising against a plain model of the rules: a pixel takes the
// colour of the last shape that covers it. Runs of one-pixel columns, dense and sparse, full-width
// lines on every other row, checkers, ellipses and copied bitmaps leave rows of many kinds in
// one band, more than a band keeps representatives for.
bool InEllipse(int l, int t, int r, int b, int x, int y) {
    if (r <= l || b <= t) return false;
    const std::int64_t wd = r - l, hd = b - t, ex = 2 * x + 1 - (l + r), ey = 2 * y + 1 - (t + b);
    return ex * ex * hd * hd + ey * ey * wd * wd <= wd * wd * hd * hd;
}

TEST(Banding, ShapesMatchAPerPixelModel) {
    struct Setting {
        int threads;
        bool stream;
    };
    for (Setting setting : {Setting{1, false}, Setting{1, true}, Setting{3, true}}) {
        const int threads = setting.threads;
        std::mt19937 rng(20261222 + threads);
        const int W = 1031, H = 1217;
        Surface surface(W, H, kBack);
        surface.SetBandRows(63);  // band edges through most shapes
        surface.SetThreads(threads);
        surface.SetStreaming(setting.stream);
        SurfaceDC dc(surface);
        std::vector<COLORREF> model(std::size_t(W) * H, kBack);
        auto paintModel = [&](int x0, int y0, int x1, int y1, COLORREF c) {
            for (int y = std::max(0, y0); y < std::min(H, y1); ++y)
                for (int x = std::max(0, x0); x < std::min(W, x1); ++x)
                    model[std::size_t(y) * W + x] = c;
        };
        // A brush of one colour, or of an 8 x 8 pattern of random colours.
        auto makeBrush = [&](bool patterned, COLORREF c, std::vector<COLORREF>& cells) {
            cells.assign(64, c);
            if (!patterned) return CreateSolidBrush(c);
            for (COLORREF& cell : cells) cell = COLORREF(rng() & 0xFFFFFF);
            const HBITMAP bmp = CreateBitmapFromPixels(8, 8, cells);
            LOGBRUSH lb{BS_PATTERN, 0, std::int16_t(bmp)};
            const HBRUSH brush = CreateBrushIndirect(&lb);
            DeleteObject(bmp);
            return brush;
        };
        std::uniform_int_distribution<int> coord(-20, 1240), colour(0, 0xFFFFFF), kind(0, 10);
        for (int i = 0; i < 400; ++i) {
            const COLORREF c = COLORREF(colour(rng));
            const int k = kind(rng);
            if (k == 0 || k == 4 || k == 6) {
                // A filled rectangle, one across the whole width, or a patterned one.
                int l = coord(rng), t = coord(rng), r = coord(rng), b = coord(rng);
                if (k == 4) {  // a few rows across the whole width, or all but its last column
                    l = -3;
                    r = W + 1 + coord(rng) % 2;
                    b = t + 2 + int(rng() % 40);
                }
                std::vector<COLORREF> cells;
                const HBRUSH brush = makeBrush(k == 6, c, cells);
                SelectObject(dc.get(), brush);
                SelectObject(dc.get(), GetStockObject(NULL_PEN));
                Rectangle(dc.get(), std::int16_t(l), std::int16_t(t), std::int16_t(r),
                          std::int16_t(b));
                SelectObject(dc.get(), GetStockObject(WHITE_BRUSH));
                DeleteObject(brush);
                for (int y = std::max(0, std::min(t, b)); y < std::min(H, std::max(t, b) - 1); ++y)
                    for (int x = std::max(0, std::min(l, r)); x < std::min(W, std::max(l, r) - 1);
                         ++x)
                        model[std::size_t(y) * W + x] = cells[(y % 8) * 8 + x % 8];
                continue;
            }
            if (k == 7) {  // lines across the whole width, every other row
                const int y0 = coord(rng), count = 1 + coord(rng) % 40;
                const HPEN pen = CreatePen(PS_SOLID, 1, c);
                SelectObject(dc.get(), pen);
                for (int j = 0; j < count; ++j) {
                    MoveTo(dc.get(), -3, std::int16_t(y0 + 2 * j));
                    LineTo(dc.get(), std::int16_t(W + 3), std::int16_t(y0 + 2 * j));
                    paintModel(0, y0 + 2 * j, W, y0 + 2 * j + 1, c);
                }
                SelectObject(dc.get(), GetStockObject(BLACK_PEN));
                DeleteObject(pen);
                continue;
            }
            if (k == 8) {
                // An ellipse: outlined by a pen and filled by a solid, patterned or null brush, or
                // filled alone with the null pen, one pixel less each way.
                const int l0 = coord(rng), t0 = coord(rng);
                const int l = std::min(l0, l0 + coord(rng) / 3),
                          r = std::max(l0, l0 + coord(rng) / 3);
                const int t = std::min(t0, t0 + coord(rng) / 3),
                          b = std::max(t0, t0 + coord(rng) / 3);
                const int style = int(rng() % 4);  // pen and brush, pen and pattern, pen, brush
                const bool pen = style < 3, brushed = style != 2;
                std::vector<COLORREF> cells;
                const HBRUSH brush = brushed ? makeBrush(style == 1, COLORREF(colour(rng)), cells)
                                             : HBRUSH(GetStockObject(NULL_BRUSH));
                const HPEN hpen = pen ? CreatePen(PS_SOLID, 1, c) : GetStockObject(NULL_PEN);
                SelectObject(dc.get(), brush);
                SelectObject(dc.get(), hpen);
                Ellipse(dc.get(), std::int16_t(l), std::int16_t(t), std::int16_t(r),
                        std::int16_t(b));
                SelectObject(dc.get(), GetStockObject(WHITE_BRUSH));
                SelectObject(dc.get(), GetStockObject(BLACK_PEN));
                if (brushed) DeleteObject(brush);
                if (pen) DeleteObject(hpen);
                const int er = pen ? r : r - 1, eb = pen ? b : b - 1;
                for (int y = std::max(0, t); y < std::min(H, eb); ++y)
                    for (int x = std::max(0, l); x < std::min(W, er); ++x) {
                        if (!InEllipse(l, t, er, eb, x, y)) continue;
                        const bool rim = pen && (!InEllipse(l, t, er, eb, x - 1, y) ||
                                                 !InEllipse(l, t, er, eb, x + 1, y) ||
                                                 !InEllipse(l, t, er, eb, x, y - 1) ||
                                                 !InEllipse(l, t, er, eb, x, y + 1));
                        if (rim)
                            model[std::size_t(y) * W + x] = c;
                        else if (brushed)
                            model[std::size_t(y) * W + x] = cells[(y % 8) * 8 + x % 8];
                    }
                continue;
            }
            if (k == 10) {
                // Boxes over the same rows, left to right with gaps and overlaps, now and then
                // one across the whole width: the steps of a ramp, an outline and its inside.
                const int t = coord(rng), b = t + 1 + coord(rng) / 4, count = 2 + int(rng() % 40);
                for (int j = 0, x = coord(rng) / 2; j < count; ++j) {
                    const bool whole = rng() % 16 == 0;
                    const int l = whole ? -1 : x, r = whole ? W + 2 : x + 2 + int(rng() % 60);
                    const COLORREF cj = COLORREF(colour(rng));
                    const HBRUSH brush = CreateSolidBrush(cj);
                    SelectObject(dc.get(), brush);
                    SelectObject(dc.get(), GetStockObject(NULL_PEN));
                    Rectangle(dc.get(), std::int16_t(l), std::int16_t(t), std::int16_t(r),
                              std::int16_t(b + 1));
                    SelectObject(dc.get(), GetStockObject(WHITE_BRUSH));
                    DeleteObject(brush);
                    paintModel(l, t, r - 1, b, cj);
                    x = r - 1 + int(rng() % 7) - 3;  // a gap, touching, or overlapping
                }
                continue;
            }
            if (k == 9) {  // a bitmap copied from a memory context, clipped on both sides
                const int bw = 1 + int(rng() % 300), bh = 1 + int(rng() % 200);
                std::vector<COLORREF> cells(std::size_t(bw) * bh);
                for (COLORREF& cell : cells) cell = COLORREF(colour(rng));
                // Now and then the same cells as a bitmap whose rows are made on demand, each
                // cell its own palette entry.
                const bool madeRows = rng() % 2;
                const HBITMAP bmp =
                    !madeRows
                        ? CreateBitmapFromPixels(bw, bh, cells)
                        : CreateBitmapFromRows(bw, bh, 8, cells,
                                               [bw](int y, std::span<const std::uint32_t> words,
                                                    std::span<std::uint32_t> out) {
                                                   std::copy_n(words.data() + std::size_t(y) * bw,
                                                               bw, out.data());
                                               });
                const HDC mem = CreateCompatibleDC(dc.get());
                const HGDIOBJ old = SelectObject(mem, bmp);
                if (madeRows && rng() % 3 == 0) {
                    // Its rows laid across the whole width as periods, each copy going on where
                    // the last ended, from column `phase` on.
                    const int y = coord(rng), h = 1 + int(rng() % 100), sy = int(rng() % 40) - 10,
                              phase = int(rng() % unsigned(bw));
                    for (int x = 0, from = phase; x < W; from = 0) {
                        const int w = std::min(W - x, bw - from);
                        BitBlt(dc.get(), std::int16_t(x), std::int16_t(y), std::int16_t(w),
                               std::int16_t(h), mem, std::int16_t(from), std::int16_t(sy), SRCCOPY);
                        x += w;
                    }
                    SelectObject(mem, old);
                    DeleteObject(bmp);
                    DeleteDC(mem);
                    for (int j = 0; j < h; ++j) {
                        const int dy = y + j, fy = sy + j;
                        if (dy < 0 || dy >= H || fy < 0 || fy >= bh) continue;
                        for (int dx = 0; dx < W; ++dx)
                            model[std::size_t(dy) * W + dx] =
                                cells[std::size_t(fy) * bw + std::size_t((phase + dx) % bw)];
                    }
                    continue;
                }
                const int x = coord(rng), y = coord(rng), sx = int(rng() % 40) - 10,
                          sy = int(rng() % 40) - 10, w = 1 + int(rng() % 320),
                          h = 1 + int(rng() % 220);
                BitBlt(dc.get(), std::int16_t(x), std::int16_t(y), std::int16_t(w), std::int16_t(h),
                       mem, std::int16_t(sx), std::int16_t(sy), SRCCOPY);
                SelectObject(mem, old);
                DeleteObject(bmp);
                DeleteDC(mem);
                for (int j = 0; j < h; ++j)
                    for (int q = 0; q < w; ++q) {
                        const int dx = x + q, dy = y + j, fx = sx + q, fy = sy + j;
                        if (dx < 0 || dy < 0 || dx >= W || dy >= H) continue;
                        if (fx < 0 || fy < 0 || fx >= bw || fy >= bh) continue;
                        model[std::size_t(dy) * W + dx] = cells[std::size_t(fy) * bw + fx];
                    }
                continue;
            }
            // Columns: one, a dense run side by side, a sparse run every other column, or a run
            // over the whole height.
            const int count = k == 1 ? 1 : 40 + coord(rng) % 300;
            const int step = k == 3 || (k == 5 && count % 2) ? 2 : 1;
            int x = coord(rng), y0 = coord(rng), y1 = y0 + coord(rng) / 2;
            if (k == 5) x = coord(rng) % 200, y0 = -2, y1 = H + 3;
            const HPEN pen = CreatePen(PS_SOLID, 1, c);
            SelectObject(dc.get(), pen);
            for (int j = 0; j < count; ++j) {
                MoveTo(dc.get(), std::int16_t(x + j * step), std::int16_t(y0));
                LineTo(dc.get(), std::int16_t(x + j * step), std::int16_t(y1));
                // Upwards, the end point left out is the top one.
                const int top = y1 >= y0 ? y0 : y1 + 1, bottom = y1 >= y0 ? y1 : y0 + 1;
                paintModel(x + j * step, top, x + j * step + 1, bottom, c);
            }
            SelectObject(dc.get(), GetStockObject(BLACK_PEN));
            DeleteObject(pen);
        }
        ASSERT_TRUE(kxtest::ImagesMatch(
            kxtest::ImageOf(surface), kxtest::Image{W, H, model},
            "threads-" + std::to_string(threads) + (setting.stream ? "-streamed" : "")));
    }
}

// The solid inside of an ellipse on rows painted alike is kept once for all the rows it fills,
// and every shape drawn over it later must still land: columns over the whole height (a few, and
// every other one) or over some of its rows, boxes that eat the inside from one end, lie within
// it, or are patterned, the outline of another ellipse and a line across it, a row across the
// whole width, a second filled ellipse beside it on the same rows, and sets of boxes on the same
// rows drawn right to left, apart or overlapping.
// Shapes drawn on a surface and into a model of its pixels by the rules, side by side.
class Modelled {
  public:
    struct Setting {
        int threads, bandRows;
        bool stream;
    };
    Modelled(int W, int H, Setting setting)
        : W(W), H(H), surface_(W, H, kBack), dc_(surface_), model_(std::size_t(W) * H, kBack) {
        surface_.SetThreads(setting.threads);
        surface_.SetBandRows(setting.bandRows);
        surface_.SetStreaming(setting.stream);
    }
    void Ellipse(int l, int t, int r, int b, COLORREF rim, const COLORREF* inside) {
        const HPEN pen = CreatePen(PS_SOLID, 1, rim);
        const HBRUSH brush = inside ? CreateSolidBrush(*inside) : HBRUSH(0);
        SelectObject(hdc(), pen);
        SelectObject(hdc(), brush ? brush : HBRUSH(GetStockObject(NULL_BRUSH)));
        platform::Ellipse(hdc(), std::int16_t(l), std::int16_t(t), std::int16_t(r),
                          std::int16_t(b));
        SelectObject(hdc(), GetStockObject(BLACK_PEN));
        SelectObject(hdc(), GetStockObject(WHITE_BRUSH));
        DeleteObject(pen);
        if (brush) DeleteObject(brush);
        for (int y = t; y < b; ++y)
            for (int x = l; x < r; ++x) {
                if (!InEllipse(l, t, r, b, x, y)) continue;
                const bool edge =
                    !InEllipse(l, t, r, b, x - 1, y) || !InEllipse(l, t, r, b, x + 1, y) ||
                    !InEllipse(l, t, r, b, x, y - 1) || !InEllipse(l, t, r, b, x, y + 1);
                if (edge)
                    Set(x, y, rim);
                else if (inside)
                    Set(x, y, *inside);
            }
    }
    // A box with the null pen fills [l, r - 1) x [t, b - 1); with a pattern, cell (x, y) % 8.
    void Box(int l, int t, int r, int b, COLORREF c, bool patterned) {
        std::vector<COLORREF> cells(64, c);
        HBRUSH brush;
        if (patterned) {
            for (std::size_t i = 0; i < cells.size(); ++i)
                cells[i] = COLORREF(0x0A0B0C * (i % 5 + 1));
            const HBITMAP bmp = CreateBitmapFromPixels(8, 8, cells);
            LOGBRUSH lb{BS_PATTERN, 0, std::int16_t(bmp)};
            brush = CreateBrushIndirect(&lb);
            DeleteObject(bmp);
        } else {
            brush = CreateSolidBrush(c);
        }
        SelectObject(hdc(), brush);
        SelectObject(hdc(), GetStockObject(NULL_PEN));
        Rectangle(hdc(), std::int16_t(l), std::int16_t(t), std::int16_t(r), std::int16_t(b));
        SelectObject(hdc(), GetStockObject(WHITE_BRUSH));
        DeleteObject(brush);
        for (int y = t; y < b - 1; ++y)
            for (int x = l; x < r - 1; ++x) Set(x, y, cells[std::size_t(y % 8 * 8 + x % 8)]);
    }
    // A pen's line from (x0, y0) on, n pixels in steps of (dx, dy): the end point is left out.
    void Line(int x0, int y0, int dx, int dy, int n, COLORREF c) {
        const HPEN pen = CreatePen(PS_SOLID, 1, c);
        SelectObject(hdc(), pen);
        MoveTo(hdc(), std::int16_t(x0), std::int16_t(y0));
        LineTo(hdc(), std::int16_t(x0 + dx * n), std::int16_t(y0 + dy * n));
        SelectObject(hdc(), GetStockObject(BLACK_PEN));
        DeleteObject(pen);
        for (int i = 0; i < n; ++i) Set(x0 + dx * i, y0 + dy * i, c);
    }
    // A w x h bitmap of one colour copied to (x, y).
    void Copy(int x, int y, int w, int h, COLORREF c) {
        const HBITMAP bmp =
            CreateBitmapFromPixels(w, h, std::vector<COLORREF>(std::size_t(w) * h, c));
        const HDC mem = CreateCompatibleDC(hdc());
        const HGDIOBJ old = SelectObject(mem, bmp);
        BitBlt(hdc(), std::int16_t(x), std::int16_t(y), std::int16_t(w), std::int16_t(h), mem, 0, 0,
               SRCCOPY);
        SelectObject(mem, old);
        DeleteObject(bmp);
        DeleteDC(mem);
        for (int j = y; j < y + h; ++j)
            for (int i = x; i < x + w; ++i) Set(i, j, c);
    }
    void Flush() { surface_.Flush(); }
    bool Matches(const std::string& name) {
        return kxtest::ImagesMatch(kxtest::ImageOf(surface_), kxtest::Image{W, H, model_}, name);
    }
    const int W, H;

  private:
    HDC hdc() const { return dc_.get(); }
    void Set(int x, int y, COLORREF c) {
        if (x >= 0 && y >= 0 && x < W && y < H) model_[std::size_t(y) * W + x] = c;
    }
    Surface surface_;
    SurfaceDC dc_;
    std::vector<COLORREF> model_;
};

TEST(Banding, TheInsideOfAFilledEllipseTakesEveryShapeDrawnOverIt) {
    using Setting = Modelled::Setting;
    for (Setting setting : {Setting{1, 8, false}, Setting{3, 5, true}, Setting{1, 0, false}}) {
        const int W = 96, H = 64;
        Modelled m(W, H, setting);
        const COLORREF black = 0x000000, navy = 0x800000;
        m.Box(0, 0, W + 1, H + 1, 0x404040, false);  // rows alike, as a pattern's background
        m.Ellipse(6, 2, 90, 62, 0xFFFFFF, &black);
        for (int x = 3; x < W; x += 12) m.Line(x, 0, 0, 1, H, 0x00FF00);   // a few columns
        for (int x = 40; x < 60; x += 2) m.Line(x, 0, 0, 1, H, 0x0000FF);  // every other one
        m.Box(0, 10, 30, 16, 0x00FFFF, false);   // over the left end of the inside
        m.Box(29, 10, 41, 16, 0xFF00FF, false);  // and on from there
        m.Box(50, 18, 56, 22, 0xFFFF00, false);  // within it
        m.Box(20, 24, 70, 29, 0, true);          // a pattern over part of it
        for (int x = 20; x < 28; x += 3) m.Line(x, 44, 0, 1, 6, 0xFF0000);  // over some of its rows
        m.Line(0, 31, 1, 0, W, 0x808080);  // a row across the whole width
        m.Ellipse(30, 33, 66, 60, 0x00FFFF, nullptr);
        m.Line(2, 29, 1, 1, 12, 0xFF8000);  // from outside the inside, on the row just painted
        m.Ellipse(60, 40, 95, 63, 0x0080FF, &navy);  // beside the first one's inside
        m.Box(70, 16, 75, 32, 0, true);              // a pattern over all of its rows in a band
        // Boxes apart on the same rows, drawn right to left, across the ends of those rows'
        // columns of their own.
        for (int l : {88, 58, 9, 1}) m.Box(l, 46, l + 6, 51, 0x20C020, false);
        // And overlapping, right to left: where two overlap, the one drawn last shows.
        for (int l : {80, 40, 36, 2})
            m.Box(l, 53, l + 8, 56, COLORREF(0x101010 * (l % 7 + 1)), false);

        ASSERT_TRUE(m.Matches("inside-" + std::to_string(setting.threads) + "-" +
                              std::to_string(setting.bandRows)));
    }
}

// An ellipse's rows that boxes drawn later cover whole are the boxes' alone; where a box, or a
// pair of them, leaves a pixel of the row, the ellipse shows there. A set of columns with gaps
// covers nothing, a copied bitmap all of its box, and a box drawn before the ellipse nothing.
TEST(Banding, AnEllipseShowsWhereBoxesDrawnLaterLeaveAnyOfItsRow) {
    using Setting = Modelled::Setting;
    for (Setting setting : {Setting{1, 8, false}, Setting{3, 5, true}, Setting{1, 0, false}}) {
        const int W = 96, H = 64, l = 6, t = 2, r = 90, b = 62;
        Modelled m(W, H, setting);
        // The ellipse's columns on row y: [lo, hi).
        auto lo = [&](int y) {
            int x = l;
            while (!InEllipse(l, t, r, b, x, y)) ++x;
            return x;
        };
        auto hi = [&](int y) { return l + r - lo(y); };
        const COLORREF black = 0x000000, green = 0x00C000, red = 0x0000FF;
        m.Box(0, 0, W + 1, H + 1, 0x404040, false);  // rows alike, as a pattern's background
        m.Box(0, 48, W + 1, 52, red, false);         // before the ellipse: it shows over it
        m.Ellipse(l, t, r, b, 0xFFFFFF, &black);
        m.Box(lo(4), 4, hi(4) + 1, 6, green, false);       // just its row
        m.Box(lo(8) + 1, 8, hi(8) + 1, 10, green, false);  // all but its first pixel
        m.Box(lo(12), 12, hi(12), 14, green, false);       // all but its last
        m.Box(lo(16) - 3, 16, 40, 18, green, false);       // two boxes that touch: one set
        m.Box(39, 16, hi(16) + 3, 18, red, false);
        m.Box(lo(20) - 1, 20, 30, 23, green, true);  // a pattern, and a box on from it
        m.Box(29, 20, hi(20) + 1, 23, red, false);
        m.Box(lo(24) - 3, 24, 40, 26, green, true);  // a pattern, and a box a column apart
        m.Box(40, 24, hi(24) + 3, 26, red, false);
        for (int x = 0; x < W; x += 2) m.Line(x, 28, 0, 1, 4, green);  // every other column
        m.Copy(0, 34, W, 3, green);                                    // a bitmap across
        m.Copy(lo(40) + 1, 40, hi(40) - lo(40), 2, red);               // and one a pixel short
        ASSERT_TRUE(m.Matches("covered-" + std::to_string(setting.threads) + "-" +
                              std::to_string(setting.bandRows)));
    }
}

// Rows that split off kinds of their own until none is left: a box over some rows of a kind that
// has none to split them off into must still reach them.
TEST(Banding, RowsWithNoKindLeftToSplitIntoStillTakeTheBox) {
    using Setting = Modelled::Setting;
    for (Setting setting : {Setting{1, 16, false}, Setting{3, 16, true}}) {
        const int W = 64, H = 32;  // bands of rows 0 to 15 and 16 to 31
        Modelled m(W, H, setting);
        m.Flush();  // the frame as it was: every row of one kind that holds no column yet
        // Each of rows 0 to 10 different from every other, and from rows 11 to 15.
        for (int y = 0; y <= 10; ++y)
            m.Box(y, y, y + 4, y + 2, COLORREF(0x0A0B0C * (y + 1)), false);
        m.Box(5, 12, 40, 15, 0x00FF00, false);  // rows 12 and 13 of the rows left alike
        m.Box(20, 0, 30, H + 1, 0x0000FF, false);
        ASSERT_TRUE(m.Matches("no-kind-left-" + std::to_string(setting.threads)));
    }
}

// Columns that alternate between two row ranges are kept in two sets when the ranges are apart,
// and must still land in the order drawn where they overlap.
TEST(Banding, ColumnsAlternatingBetweenRowRangesKeepTheirOrder) {
    struct Ranges {
        int a0, a1, b0, b1;
    };
    for (Ranges r : {Ranges{0, 30, 30, 64}, Ranges{0, 40, 20, 64}, Ranges{10, 50, 10, 50}}) {
        Surface surface(64, 64, kBack);
        SurfaceDC dc(surface);
        std::vector<COLORREF> model(64 * 64, kBack);
        for (int j = 0; j < 100; ++j) {
            const int x = (j + 1) / 2;  // each x twice: in one range, then the other
            const int top = j % 2 ? r.b0 : r.a0, bottom = j % 2 ? r.b1 : r.a1;
            const COLORREF colour = COLORREF(0x010101 * (j + 1));
            const HPEN pen = CreatePen(PS_SOLID, 1, colour);
            SelectObject(dc.get(), pen);
            MoveTo(dc.get(), std::int16_t(x), std::int16_t(top));
            LineTo(dc.get(), std::int16_t(x), std::int16_t(bottom));
            SelectObject(dc.get(), GetStockObject(BLACK_PEN));
            DeleteObject(pen);
            for (int y = top; y < bottom; ++y) model[std::size_t(y) * 64 + x] = colour;
        }
        ASSERT_TRUE(kxtest::ImagesMatch(kxtest::ImageOf(surface), kxtest::Image{64, 64, model},
                                        "ranges-" + std::to_string(r.a0) + "-" +
                                            std::to_string(r.a1) + "-" + std::to_string(r.b0) +
                                            "-" + std::to_string(r.b1)));
    }
}

// Rows painted across the whole width by one colour are painted once for all of them; a row so
// painted and then changed in part is no longer such a row, and must not be shared by the next
// row painted in that colour.
TEST(Banding, ARowChangedInPartIsNotSharedWithALaterPlainRow) {
    Surface surface(40, 8, kBack);
    surface.SetBandRows(8);
    SurfaceDC dc(surface);
    SelectObject(dc.get(), GetStockObject(WHITE_PEN));
    MoveTo(dc.get(), 0, 1);
    LineTo(dc.get(), 40, 1);
    const HBRUSH red = CreateSolidBrush(0x0000FF);
    SelectObject(dc.get(), red);
    SelectObject(dc.get(), GetStockObject(NULL_PEN));
    Rectangle(dc.get(), 5, 1, 11, 3);  // x 5 to 9 of row 1
    SelectObject(dc.get(), GetStockObject(WHITE_PEN));
    MoveTo(dc.get(), 0, 3);
    LineTo(dc.get(), 40, 3);
    for (int x = 0; x < 40; ++x) {
        EXPECT_EQ(surface.PixelAt(x, 1), In(x, 5, 10) ? 0x0000FFu : 0xFFFFFFu) << x;
        EXPECT_EQ(surface.PixelAt(x, 3), 0xFFFFFFu) << x;
        EXPECT_EQ(surface.PixelAt(x, 2), kBack) << x;
    }
    SelectObject(dc.get(), GetStockObject(WHITE_BRUSH));
    DeleteObject(red);
}

// A picture symmetric about the middle row, copied from a bitmap whose rows are made on demand
// (as the zone plate is), a row at a time from a bitmap of the rows that differ, or in one copy
// from a bitmap of all rows that is its own mirror image: a row is made once for a screen row and
// its mirror image, on one thread or several; a row whose copy is painted over in full before it
// is written is never made; a copy painted over in part keeps the rest. Where rows repeat further
// apart (every 23rd here, more than a part of a thread keeps), a row is made once on one thread,
// and where a thread keeps too few, rows kept are still told apart.
TEST(Banding, RowsMadeOnDemandAreMadeOnceForARowAndItsMirrorImage) {
    const int W = 50, H = 101, mid = H / 2, S = 12;  // rows mid - 50 .. mid + 50
    std::vector<COLORREF> palette(64);
    for (std::size_t i = 0; i < palette.size(); ++i) palette[i] = COLORREF(0x030201 * (i + 1));
    enum class Rows { Differ, Mirrored, Repeating };
    for (const auto& [threads, rows] : {std::pair{1, Rows::Differ},
                                        {3, Rows::Differ},
                                        {1, Rows::Mirrored},
                                        {3, Rows::Mirrored},
                                        {1, Rows::Repeating},
                                        {3, Rows::Repeating}}) {
        const int period = rows == Rows::Repeating ? 23 : mid + 1;
        // What row q = |y - mid| shows.
        auto key = [&](int q) { return q % period; };
        auto cell = [&](int x, int q) { return palette[std::size_t(x + 5 * key(q)) % 64]; };
        Surface surface(W, H, kBack);
        surface.SetBandRows(8);
        surface.SetThreads(threads);
        SurfaceDC dc(surface);
        std::vector<std::atomic<int>> made(mid + 1);
        std::atomic<int> beyond = 0;  // rows asked for that repeat another
        // Row j of the bitmap of all rows shows q = |j - mid|, and repeats the first row with the
        // same key, which lies above the middle.
        std::vector<std::int32_t> same;
        if (rows != Rows::Differ) {
            std::vector<std::int32_t> first(std::size_t(period), -1);
            for (int j = 0; j < H; ++j) {
                std::int32_t& f = first[std::size_t(key(std::abs(j - mid)))];
                if (f < 0) f = j;
                same.push_back(f);
            }
        }
        const HBITMAP bmp = CreateBitmapFromRows(
            S, rows == Rows::Differ ? mid + 1 : H, 8, palette,
            [&](int j, std::span<const std::uint32_t> words, std::span<std::uint32_t> out) {
                if (rows != Rows::Differ && same[std::size_t(j)] != j) ++beyond;
                const int q = rows == Rows::Differ ? j : std::abs(j - mid);
                ++made[std::size_t(key(q))];
                for (std::size_t x = 0; x < out.size(); ++x)
                    out[x] = words[(x + 5 * std::size_t(key(q))) % 64];
            },
            same);
        ASSERT_NE(bmp, 0);
        const HDC mem = CreateCompatibleDC(dc.get());
        const HGDIOBJ old = SelectObject(mem, bmp);
        // Bitmap row q across screen row y as periods from column 5: the rows below the middle
        // first, then those above, as the zone plate draws them.
        auto across = [&](int y, int h, int row) {
            for (int x = 0, from = 5; x < W; from = 0) {
                const int w = std::min(W - x, S - from);
                BitBlt(dc.get(), std::int16_t(x), std::int16_t(y), std::int16_t(w), std::int16_t(h),
                       mem, std::int16_t(from), std::int16_t(row), SRCCOPY);
                x += w;
            }
        };
        if (rows != Rows::Differ) {
            across(0, H, 0);
        } else {
            for (int q = 0; q <= mid; ++q) across(mid + q, 1, q);
            for (int q = 1; q <= mid; ++q) across(mid - q, 1, q);
        }
        // Rows 0 and 100 (q = 50) painted over in full, row 60 in part.
        const HBRUSH red = CreateSolidBrush(0x0000FF);
        SelectObject(dc.get(), red);
        SelectObject(dc.get(), GetStockObject(NULL_PEN));
        Rectangle(dc.get(), -1, -1, W + 1, 2);
        Rectangle(dc.get(), -1, H - 1, W + 1, H + 1);
        Rectangle(dc.get(), 20, 60, 24, 62);
        SelectObject(dc.get(), GetStockObject(WHITE_BRUSH));
        DeleteObject(red);
        SelectObject(mem, old);
        DeleteObject(bmp);
        DeleteDC(mem);

        std::vector<COLORREF> model(std::size_t(W) * H);
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                const bool painted = y == 0 || y == H - 1 || (y == 60 && In(x, 20, 23));
                model[std::size_t(y) * W + x] =
                    painted ? 0x0000FF : cell((x + 5) % S, std::abs(y - mid));
            }
        const std::string name =
            "rows-made-" + std::to_string(threads) + "-threads-" + std::to_string(int(rows));
        ASSERT_TRUE(
            kxtest::ImagesMatch(kxtest::ImageOf(surface), kxtest::Image{W, H, model}, name));
        EXPECT_EQ(beyond, 0);
        for (int k = 0; k <= mid; ++k) {
            if (rows == Rows::Repeating) {
                // Several threads make a row again where one has let it go.
                if (k < period && threads == 1) {
                    EXPECT_EQ(made[std::size_t(k)], 1) << "key " << k << ", " << name;
                }
            } else {
                EXPECT_EQ(made[std::size_t(k)], k == mid ? 0 : 1) << "row " << k << ", " << name;
            }
        }
    }
}

TEST(Desktop, TheDesktopIsTheScreenAndDrawsOnItsPixels) {
    Surface screen(37, 11, kBack);
    DesktopScope scope(screen);
    RECT r{};
    ASSERT_TRUE(GetWindowRect(GetDesktopWindow(), &r));
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.top, 0);
    EXPECT_EQ(r.right, 37);
    EXPECT_EQ(r.bottom, 11);
    const int contexts = LiveContextCount();
    const HDC dc = GetDC(GetDesktopWindow());
    Rectangle(dc, 0, 0, 37, 11);
    ReleaseDC(GetDesktopWindow(), dc);
    EXPECT_EQ(LiveContextCount(), contexts);
    EXPECT_EQ(screen.PixelAt(0, 0), 0x000000u);
    EXPECT_EQ(screen.PixelAt(36, 10), 0x000000u);
    EXPECT_EQ(screen.PixelAt(18, 5), 0xFFFFFFu);
}

}  // namespace
