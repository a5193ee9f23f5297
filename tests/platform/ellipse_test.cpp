// The ellipse at every size from 1 x 1 to 40 x 40, with and without pen and brush, and in boxes as
// big as coordinates go: the painted pixels against a small model of the rule, and the properties
// an inscribed ellipse has whatever its size (inside its box, symmetric, unbroken rows and
// columns, its area, its outline).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <numbers>
#include <ostream>
#include <string>

#include "platform/desktop.h"
#include "platform/gdi.h"
#include "platform/surface.h"
#include "support/image_compare.h"

using namespace platform;
using kxtest::Image;

namespace {

constexpr COLORREF kBack = 0x123456;   // never a colour the tests draw with
constexpr COLORREF kPen = 0xFFFFFF;    // WHITE_PEN
constexpr COLORREF kBrush = 0x0000FF;  // the red brush below
constexpr int kMargin = 3;             // around the box, where nothing may be painted
constexpr int kMaxSide = 40;

struct Box {
    int l, t, r, b;
};

// Whether the centre of pixel (x, y) lies in the ellipse inscribed in the box. With w and h the
// box's sides and the centres doubled to stay in integers:
// (2x + 1 - l - r)^2 h^2 + (2y + 1 - t - b)^2 w^2 <= w^2 h^2.
// The products take more than 64 bits for boxes near the whole range of coordinates.
bool InEllipse(const Box& e, int x, int y) {
    const __int128 w = e.r - e.l, h = e.b - e.t;
    if (w <= 0 || h <= 0) return false;
    const __int128 dx = 2 * x + 1 - e.l - e.r, dy = 2 * y + 1 - e.t - e.b;
    return dx * dx * h * h + dy * dy * w * w <= w * w * h * h;
}

// The rule on a kBack surface. With the pen, the ellipse of the box: its border, the pixels with
// a neighbour (left, right, above, below) outside it, as a rectangle's border is, in the pen's
// colour, and the rest in the brush's. With the null pen the brush alone fills the ellipse of the
// box one pixel smaller each way.
Image Expected(int W, int H, const Box& box, bool pen, bool brush) {
    const Box e = pen ? box : Box{box.l, box.t, box.r - 1, box.b - 1};
    Image image{W, H, std::vector<COLORREF>(std::size_t(W) * H, kBack)};
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            if (!InEllipse(e, x, y)) continue;
            const bool border = !InEllipse(e, x - 1, y) || !InEllipse(e, x + 1, y) ||
                                !InEllipse(e, x, y - 1) || !InEllipse(e, x, y + 1);
            COLORREF& c = image.pixels[std::size_t(y) * W + x];
            if (pen && border)
                c = kPen;
            else if (brush)
                c = kBrush;
        }
    return image;
}

struct Tools {
    bool pen, brush;
    const char* name;
};
void PrintTo(const Tools& t, std::ostream* os) {
    *os << t.name;
}

// A w x h ellipse at (kMargin, kMargin) on a surface kMargin larger each way. Odd sides give their
// corners right to left or bottom to top, which must not matter.
Image Draw(int w, int h, const Tools& tools) {
    Surface surface(w + 2 * kMargin, h + 2 * kMargin, kBack);
    {
        SurfaceDC dc(surface);
        const HBRUSH red = CreateSolidBrush(kBrush);
        SelectObject(dc.get(), tools.pen ? GetStockObject(WHITE_PEN) : GetStockObject(NULL_PEN));
        SelectObject(dc.get(), tools.brush ? HGDIOBJ(red) : GetStockObject(NULL_BRUSH));
        const int l = kMargin, t = kMargin, r = kMargin + w, b = kMargin + h;
        Ellipse(dc.get(), std::int16_t(w % 2 ? r : l), std::int16_t(h % 2 ? b : t),
                std::int16_t(w % 2 ? l : r), std::int16_t(h % 2 ? t : b));
        SelectObject(dc.get(), GetStockObject(BLACK_PEN));
        SelectObject(dc.get(), GetStockObject(WHITE_BRUSH));
        DeleteObject(red);
    }
    return kxtest::ImageOf(surface);
}

class EllipseSweep : public ::testing::TestWithParam<Tools> {
  protected:
    void SetUp() override { ResetDiagnostics(); }
    void TearDown() override { EXPECT_EQ(GetDiagnostics().misuses, 0); }
};

TEST_P(EllipseSweep, EverySizeFollowsTheRule) {
    const Tools tools = GetParam();
    for (int h = 1; h <= kMaxSide; ++h)
        for (int w = 1; w <= kMaxSide; ++w) {
            const Box box{kMargin, kMargin, kMargin + w, kMargin + h};
            const Image want =
                Expected(w + 2 * kMargin, h + 2 * kMargin, box, tools.pen, tools.brush);
            // One failing size is enough to look at.
            ASSERT_TRUE(kxtest::ImagesMatch(Draw(w, h, tools), want,
                                            std::to_string(w) + "x" + std::to_string(h)))
                << w << " x " << h;
        }
}

INSTANTIATE_TEST_SUITE_P(Tools, EllipseSweep,
                         ::testing::Values(Tools{true, true, "PenAndBrush"},
                                           Tools{true, false, "NullBrush"},
                                           Tools{false, true, "NullPen"},
                                           Tools{false, false, "NullPenAndBrush"}),
                         [](const auto& info) { return std::string(info.param.name); });

// Boxes as wide or as tall as coordinates go, clipped to a small screen that shows an end of the
// ellipse, or lies inside one that spans the whole range.
TEST(Ellipse, HugeBoxesFollowTheRuleWhereTheyMeetTheScreen) {
    constexpr int W = 160, H = 120;
    const Box boxes[] = {
        {-32768, 10, 150, 110},         // its right end, 32918 wide
        {-32700, 40, 60, 100},          // the same, 32760 wide
        {10, -32768, 110, 150},         // its bottom, 32918 high
        {-32768, -32768, 32767, 32767}  // the whole range
    };
    for (const Box& box : boxes)
        for (const Tools tools :
             {Tools{true, true, "PenAndBrush"}, Tools{false, true, "NullPen"}}) {
            Surface surface(W, H, kBack);
            {
                SurfaceDC dc(surface);
                const HBRUSH red = CreateSolidBrush(kBrush);
                SelectObject(dc.get(),
                             tools.pen ? GetStockObject(WHITE_PEN) : GetStockObject(NULL_PEN));
                SelectObject(dc.get(), red);
                Ellipse(dc.get(), std::int16_t(box.l), std::int16_t(box.t), std::int16_t(box.r),
                        std::int16_t(box.b));
                SelectObject(dc.get(), GetStockObject(BLACK_PEN));
                SelectObject(dc.get(), GetStockObject(WHITE_BRUSH));
                DeleteObject(red);
            }
            const std::string name = std::to_string(box.r - box.l) + "x" +
                                     std::to_string(box.b - box.t) + "-" + tools.name;
            EXPECT_TRUE(kxtest::ImagesMatch(kxtest::ImageOf(surface),
                                            Expected(W, H, box, tools.pen, tools.brush), name));
        }
}

// What holds of any ellipse painted with a brush, checked on the painted pixels alone: it stays
// inside its box and reaches the box's sides through its middle row or column when there is one;
// it is symmetric about the box's centre and a w x h one is an h x w one turned over its
// diagonal; each row and column is one unbroken run; it covers its area, pi w h / 4, to within
// half a pixel a row and a column; and with the pen its outline is exactly its border.
TEST(Ellipse, PaintedFiguresHaveTheShapeOfAnEllipse) {
    for (const Tools tools : {Tools{true, true, "PenAndBrush"}, Tools{false, true, "NullPen"}}) {
        SCOPED_TRACE(tools.name);
        for (int h = 1; h <= kMaxSide; ++h)
            for (int w = 1; w <= kMaxSide; ++w) {
                SCOPED_TRACE(std::to_string(w) + " x " + std::to_string(h));
                const Image img = Draw(w, h, tools), turned = Draw(h, w, tools);
                // The box the figure is inscribed in.
                const int bw = tools.pen ? w : w - 1, bh = tools.pen ? h : h - 1;
                const int l = kMargin, t = kMargin, r = l + bw, b = t + bh;
                auto painted = [&](int x, int y) {
                    return x >= 0 && y >= 0 && x < img.W && y < img.H && img.at(x, y) != kBack;
                };
                int count = 0, breaks = 0, strays = 0, asymmetric = 0, unturned = 0, badOutline = 0;
                for (int y = 0; y < img.H; ++y)
                    for (int x = 0; x < img.W; ++x) {
                        const COLORREF c = img.at(x, y);
                        if (c != turned.at(y, x)) ++unturned;
                        if (!painted(x, y)) continue;
                        ++count;
                        if (x < l || x >= r || y < t || y >= b) {
                            ++strays;
                            continue;
                        }
                        if (c != img.at(l + r - 1 - x, y) || c != img.at(x, t + b - 1 - y))
                            ++asymmetric;
                        const bool border = !painted(x - 1, y) || !painted(x + 1, y) ||
                                            !painted(x, y - 1) || !painted(x, y + 1);
                        if (tools.pen && border != (c == kPen)) ++badOutline;
                        if (!tools.pen && c != kBrush) ++badOutline;
                    }
                // Runs that start after another in the same row or column.
                for (int y = 0; y < img.H; ++y)
                    for (int x = 0, runs = 0; x < img.W; ++x)
                        if (painted(x, y) && !painted(x - 1, y)) breaks += runs++ > 0;
                for (int x = 0; x < img.W; ++x)
                    for (int y = 0, runs = 0; y < img.H; ++y)
                        if (painted(x, y) && !painted(x, y - 1)) breaks += runs++ > 0;
                EXPECT_EQ(strays, 0);
                EXPECT_EQ(asymmetric, 0);
                EXPECT_EQ(unturned, 0);
                EXPECT_EQ(breaks, 0);
                EXPECT_EQ(badOutline, 0);
                const double area = std::numbers::pi * bw * bh / 4;
                EXPECT_LE(std::abs(count - area), (bw + bh) / 2.0) << count << " pixels";
                if (bh % 2) {
                    for (int x = l; x < r; ++x) EXPECT_TRUE(painted(x, t + bh / 2)) << x;
                }
                if (bw % 2) {
                    for (int y = t; y < b; ++y) EXPECT_TRUE(painted(l + bw / 2, y)) << y;
                }
                if (HasFailure()) return;
            }
    }
}

}  // namespace
