// The test card (107): its pixels, its calls and its tools.
//
// The pixel tests compare the whole screen with a model written from the card's pixel rules
// (which rows and columns each band covers, which lines of a wedge cell are white, which level a
// ramp column has, which checker pixel a pattern shows) on the band positions worked out by hand.
#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "support/screen.h"

using platform::Call;
using platform::COLORREF;

namespace {

constexpr std::uint16_t kCard = 107;

constexpr COLORREF kBlack = 0x000000, kWhite = 0xFFFFFF, kDarkGray = 0x404040,
                   kLightGray = 0xC0C0C0, kYellow = 0x00FFFF, kRed = 0x0000FF;

struct BandPos {
    int x0, y0, w, h;
};

// Everything about one screen size, from the worked values.
struct CardSize {
    int W, H;
    int R;              // disc radius
    int L, woff, hoff;  // grid
    BandPos upper, checker, wedge, ramp, swatch, lower, bar;
    int marker;  // marker column of both boxes
};

// clang-format off
// W, H, R, L, woff, hoff; then upper, checker, wedge, ramp; swatch, lower, bar; and the marker.
constexpr CardSize k640{640, 480, 192, 40, 0, 0,
    {191, 111, 256, 32}, {160, 143, 320, 32}, {140, 175, 358, 32}, {140, 304, 358, 32},
    {160, 337, 320, 32}, {191, 369, 256, 32}, {224, 401, 191, 32}, 242};
constexpr CardSize k1024{1024, 768, 307, 64, 0, 0,
    {307, 179, 409, 51}, {256, 230, 512, 51}, {225, 281, 573, 51}, {225, 486, 573, 51},
    {256, 538, 512, 51}, {307, 589, 409, 51}, {358, 641, 307, 51}, 388};
constexpr CardSize k1152{1152, 864, 345, 72, 0, 0,
    {345, 201, 460, 57}, {288, 259, 576, 57}, {253, 316, 645, 57}, {253, 547, 645, 57},
    {288, 605, 576, 57}, {345, 663, 460, 57}, {403, 721, 345, 57}, 437};
// clang-format on

// The pattern bitmaps' pixels at a screen position (anchored at the origin).
COLORREF PatternPixel(const std::string& name, int x, int y) {
    if (name == "DIBP_GRAY1") return (x + y) % 2 ? kWhite : kBlack;
    if (name == "DIBP_GRAY2") return (x / 2 + y / 2) % 2 ? kWhite : kBlack;
    const bool lit = (x + y) % 2 == 0;
    if (name == "DIBP_RED") return lit ? 0x0000FF : kBlack;
    if (name == "DIBP_GREEN") return lit ? 0x00FF00 : kBlack;
    return lit ? 0xFF0000 : kBlack;  // DIBP_BLUE
}

bool In(int v, int lo, int hi) {
    return v >= lo && v <= hi;
}

// What the card shows at (x, y); nothing where the disc's rim decides.
std::optional<COLORREF> Expected(const CardSize& s, int x, int y) {
    std::optional<COLORREF> c;
    // Desktop wipe, then the field with its white frame.
    if (x >= s.W - 2 || y >= s.H - 2)
        c = (x == s.W - 1 || y == s.H - 1) ? kBlack : kWhite;
    else
        c = (x == 0 || y == 0 || x == s.W - 3 || y == s.H - 3) ? kWhite : kDarkGray;
    // Disc, with a margin around the rim, whose exact pixels the drawing layer decides.
    const int dx = x - s.W / 2, dy = y - s.H / 2, d2 = dx * dx + dy * dy;
    if (d2 < (s.R - 3) * (s.R - 3))
        c = kBlack;
    else if (d2 <= (s.R + 3) * (s.R + 3))
        c.reset();
    if ((x - s.woff) % s.L == 0 || (y - s.hoff) % s.L == 0) c = kWhite;

    // Upper marker box: rows y0 to y0 + h - 1.
    if (const BandPos b = s.upper; In(x, b.x0, b.x0 + b.w - 1) && In(y, b.y0, b.y0 + b.h - 1))
        c = x == s.marker ? kBlack : kWhite;
    // Checker row: light-gray squares at the even positions.
    if (const BandPos b = s.checker; In(x, b.x0, b.x0 + b.w - 1) && In(y, b.y0, b.y0 + b.h - 1)) {
        const int i = (x - b.x0) / b.h;
        c = (i % 2 == 0 && i < b.w / b.h) ? kLightGray : kBlack;
    }
    // Line wedge: white margins, then cells whose line j is white when j div k is odd.
    if (const BandPos b = s.wedge; In(x, b.x0, b.x0 + b.w - 1) && In(y, b.y0, b.y0 + b.h - 1)) {
        const int n = b.w / b.h, x1 = (b.w - (n - 1) * b.h) / 2,
                  cellsEnd = b.x0 + x1 + (n - 1) * b.h;
        if (x < b.x0 + x1 || x >= cellsEnd) {
            c = kWhite;
        } else {
            const int i = (x - b.x0 - x1) / b.h;
            const bool horizontal = i < n / 2;
            const int k = horizontal ? i + 1 : n - 1 - i;
            const int j = horizontal ? y - b.y0 : x - (b.x0 + x1 + b.h * i);
            c = (j / k) % 2 ? kWhite : kBlack;
        }
    }
    // Gray ramp: rows y0 - h + 1 to y0.
    if (const BandPos b = s.ramp; In(x, b.x0, b.x0 + b.w - 1) && In(y, b.y0 - b.h + 1, b.y0)) {
        const COLORREF v = COLORREF(255 * (x - b.x0) / b.w);
        c = v | v << 8 | v << 16;
    }
    // Swatch row: rows y0 - h to y0 - 1.
    if (const BandPos b = s.swatch; In(x, b.x0, b.x0 + b.w - 1) && In(y, b.y0 - b.h, b.y0 - 1)) {
        static constexpr COLORREF solid[8] = {0xFFFFFF, 0x0000FF, 0x00FF00, 0xFF0000,
                                              0x808080, 0x000080, 0x008000, 0x800000};
        static const char* const inner[8] = {nullptr,      nullptr,    nullptr,      nullptr,
                                             "DIBP_GRAY1", "DIBP_RED", "DIBP_GREEN", "DIBP_BLUE"};
        const int i = (x - b.x0) / b.h, x1 = b.x0 + b.h * i, q = b.h / 4, top = b.y0 - b.h;
        c = kBlack;
        if (i < 8) {
            c = solid[i];
            if (inner[i] && In(x, x1 + q, x1 + b.h - q - 2) && In(y, top + q, b.y0 - q - 2))
                c = PatternPixel(inner[i], x, y);
        } else if (i < 10 && i < b.w / b.h && In(x, x1, x1 + b.h - 2) && In(y, top, b.y0 - 2)) {
            c = PatternPixel(i == 8 ? "DIBP_GRAY1" : "DIBP_GRAY2", x, y);
        }
    }
    // Lower marker box, whose white line reaches one row below it.
    if (const BandPos b = s.lower; In(x, b.x0, b.x0 + b.w - 1) && In(y, b.y0 - b.h, b.y0 - 1))
        c = kBlack;
    if (const BandPos b = s.lower; x == s.marker && In(y, b.y0 - b.h + 1, b.y0)) c = kWhite;
    // Colour bar: yellow, red from 2/5 to 3/5 of the width, yellow.
    if (const BandPos b = s.bar; In(x, b.x0, b.x0 + b.w - 1) && In(y, b.y0 - b.h, b.y0 - 1)) {
        const int a = 2 * b.w / 5, bb = 3 * b.w / 5;
        c = In(x, b.x0 + a, b.x0 + bb - 1) ? kRed : kYellow;
    }
    return c;
}

void ExpectCardPixels(const CardSize& s) {
    const auto shot = kxtest::PaintPattern(kCard, s.W, s.H);
    EXPECT_TRUE(kxtest::PixelsMatch(shot, "card", [&](int x, int y) { return Expected(s, x, y); }));
}

TEST(TestCard, WholeScreenAt640x480) {
    ExpectCardPixels(k640);
}
TEST(TestCard, WholeScreenAt1024x768) {
    ExpectCardPixels(k1024);
}
// Here rows 258, 605 and 663 belong to no band and show the disc and grid beneath.
TEST(TestCard, WholeScreenAt1152x864) {
    ExpectCardPixels(k1152);
}

// Named points of the worked examples, so that a fault shared by the model and the card is
// still caught.
TEST(TestCard, WorkedPointsAt640x480) {
    const auto shot = kxtest::PaintPattern(kCard, 640, 480);
    const auto at = [&](int x, int y) { return shot.at(x, y); };
    // Marker column through the upper box; the lower box's white line one row past it is
    // overdrawn by the colour bar.
    EXPECT_EQ(at(242, 111), kBlack);
    EXPECT_EQ(at(242, 142), kBlack);
    EXPECT_EQ(at(243, 142), kWhite);
    EXPECT_EQ(at(242, 337), kBlack);
    EXPECT_EQ(at(242, 338), kWhite);
    EXPECT_EQ(at(242, 368), kWhite);
    EXPECT_EQ(at(242, 369), kYellow);
    // Checker squares 160-191 and 416-447 light gray, 192-223 and 448-479 black.
    for (int x : {160, 191, 416, 447}) EXPECT_EQ(at(x, 150), kLightGray) << x;
    for (int x : {192, 223, 448, 479}) EXPECT_EQ(at(x, 150), kBlack) << x;
    // Wedge: left margin 140-158, cell 0 white on even rows from 176, cell 4 on 180-184,
    // cell 5 on columns 324-328, cell 9 on even columns 448-478, right margin 479-497.
    EXPECT_EQ(at(158, 190), kWhite);
    EXPECT_EQ(at(159, 175), kBlack);
    EXPECT_EQ(at(159, 176), kWhite);
    EXPECT_EQ(at(190, 206), kWhite);
    EXPECT_EQ(at(300, 179), kBlack);
    EXPECT_EQ(at(300, 180), kWhite);
    EXPECT_EQ(at(300, 184), kWhite);
    EXPECT_EQ(at(300, 185), kBlack);
    EXPECT_EQ(at(323, 190), kBlack);
    EXPECT_EQ(at(324, 190), kWhite);
    EXPECT_EQ(at(328, 190), kWhite);
    EXPECT_EQ(at(329, 190), kBlack);
    EXPECT_EQ(at(448, 190), kWhite);
    EXPECT_EQ(at(449, 190), kBlack);
    EXPECT_EQ(at(478, 190), kWhite);
    EXPECT_EQ(at(479, 190), kWhite);
    EXPECT_EQ(at(497, 190), kWhite);
    // Ramp levels at both ends.
    const std::array<int, 8> left = {0, 0, 1, 2, 2, 3, 4, 4};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(at(140 + i, 290) & 0xFF, COLORREF(left[i])) << i;
    const std::array<int, 4> right = {252, 252, 253, 254};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(at(494 + i, 273), COLORREF(right[i]) * 0x010101) << i;
    // Swatches: solid colours, the half-level squares' checkers (full colour where x + y is
    // even), the gray checkers' phases and the black last row and column of the whole squares.
    EXPECT_EQ(at(170, 310), kWhite);
    EXPECT_EQ(at(200, 310), 0x0000FFu);
    EXPECT_EQ(at(232, 310), 0x00FF00u);
    EXPECT_EQ(at(264, 310), 0xFF0000u);
    EXPECT_EQ(at(296, 306), 0x808080u);
    EXPECT_EQ(at(296, 313), kWhite);  // the gray checker is white where x + y is odd
    EXPECT_EQ(at(297, 313), kBlack);
    EXPECT_EQ(at(328, 314), 0x0000FFu);
    EXPECT_EQ(at(329, 314), kBlack);
    EXPECT_EQ(at(342, 327), kBlack);     // x1 + 22 = 342, 342 + 327 odd
    EXPECT_EQ(at(343, 327), 0x000080u);  // inner margin of q + 1 on the right
    EXPECT_EQ(at(416, 305), kWhite);
    EXPECT_EQ(at(446, 335), kWhite);
    EXPECT_EQ(at(447, 320), kBlack);
    EXPECT_EQ(at(430, 336), kBlack);
    EXPECT_EQ(at(448, 305), kBlack);
    EXPECT_EQ(at(450, 305), kWhite);
    EXPECT_EQ(at(448, 307), kWhite);
    // Colour bar: yellow 224-299, red 300-337, yellow 338-414.
    EXPECT_EQ(at(299, 380), kYellow);
    EXPECT_EQ(at(300, 380), kRed);
    EXPECT_EQ(at(337, 380), kRed);
    EXPECT_EQ(at(338, 380), kYellow);
    EXPECT_EQ(at(414, 380), kYellow);
}

// [SECTION] Calls ------------------------------------------------------------------------------

// A call as the card makes it: name and arguments; results are not compared.
struct Want {
    std::string op;
    std::vector<std::int32_t> args;
};

std::vector<Want> Ops(const std::vector<Call>& calls, std::size_t from, std::size_t count) {
    std::vector<Want> out;
    for (std::size_t i = from; i < from + count && i < calls.size(); ++i)
        out.push_back({calls[i].op, calls[i].args});
    return out;
}

bool operator==(const Want& a, const Want& b) {
    return a.op == b.op && a.args == b.args;
}
void PrintTo(const Want& w, std::ostream* os) {
    *os << platform::ToString(Call{w.op, w.args, 0});
}

// The paint's tools, found in its calls: created ones by their order, stock ones by their id.
struct ToolHandles {
    std::int32_t hdc = 0;
    std::int32_t BBLK = 0, BYEL = 0, BRED = 0, PLTG = 0, PYEL = 0, PRED = 0;
    std::int32_t BNUL, BLTG, BWHT, BDKG, PWHT, PBLK, PNUL;
    std::size_t branchStart = 0;  // the first call of the card

    explicit ToolHandles(const std::vector<Call>& calls)
        : BNUL(platform::GetStockObject(platform::NULL_BRUSH)),
          BLTG(platform::GetStockObject(platform::LTGRAY_BRUSH)),
          BWHT(platform::GetStockObject(platform::WHITE_BRUSH)),
          BDKG(platform::GetStockObject(platform::DKGRAY_BRUSH)),
          PWHT(platform::GetStockObject(platform::WHITE_PEN)),
          PBLK(platform::GetStockObject(platform::BLACK_PEN)),
          PNUL(platform::GetStockObject(platform::NULL_PEN)) {
        std::vector<std::int32_t> brushes, pens;
        int selects = 0;
        for (std::size_t i = 0; i < calls.size(); ++i) {
            const Call& c = calls[i];
            if (c.op == "CreateSolidBrush" && brushes.size() < 3) brushes.push_back(c.result);
            if (c.op == "CreatePen" && pens.size() < 5) pens.push_back(c.result);
            // The set is complete once the old pen has been saved, the second selection.
            if (c.op == "SelectObject" && ++selects == 2) {
                hdc = c.args[0];
                branchStart = i + 1;
                break;
            }
        }
        if (brushes.size() == 3 && pens.size() == 5) {
            BBLK = brushes[0], BYEL = brushes[1], BRED = brushes[2];
            PLTG = pens[0], PYEL = pens[3], PRED = pens[4];
        }
    }
    Want Select(std::int32_t object) const { return {"SelectObject", {hdc, object}}; }
    Want Rect(int l, int t, int r, int b) const { return {"Rectangle", {hdc, l, t, r, b}}; }
    Want Move(int x, int y) const { return {"MoveTo", {hdc, x, y}}; }
    Want Line(int x, int y) const { return {"LineTo", {hdc, x, y}}; }
};

TEST(TestCardCalls, BackgroundDiscGridAndFirstBandsInOrder) {
    const auto shot = kxtest::PaintPattern(kCard, 640, 480);
    const ToolHandles t(shot.calls);
    ASSERT_NE(t.BBLK, 0);
    std::vector<Want> want = {
        t.Select(t.BDKG), t.Select(t.PWHT), t.Rect(0, 0, 638, 478),
        t.Select(t.BBLK), t.Select(t.PWHT), {"Ellipse", {t.hdc, 128, 48, 512, 432}},
        t.Select(t.BNUL), t.Select(t.PWHT),
    };
    for (int i = 0; i <= 12; ++i) want.insert(want.end(), {t.Move(0, 40 * i), t.Line(640, 40 * i)});
    for (int i = 0; i <= 16; ++i) want.insert(want.end(), {t.Move(40 * i, 0), t.Line(40 * i, 480)});
    want.insert(want.end(), {t.Select(t.BWHT), t.Select(t.PWHT), t.Rect(191, 111, 447, 143),
                             t.Select(t.PBLK), t.Move(242, 111), t.Line(242, 143)});
    want.insert(want.end(), {t.Select(t.BBLK), t.Select(t.PBLK), t.Rect(160, 143, 480, 175),
                             t.Select(t.PLTG), t.Select(t.BLTG)});
    for (int x = 160; x < 480; x += 64) want.push_back(t.Rect(x, 143, x + 32, 175));
    want.insert(want.end(),
                {t.Select(t.BBLK), t.Select(t.PBLK), t.Rect(140, 175, 498, 207), t.Select(t.PWHT),
                 t.Select(t.BNUL), t.Move(159, 176), t.Line(191, 176), t.Move(159, 178)});
    EXPECT_EQ(Ops(shot.calls, t.branchStart, want.size()), want);
}

TEST(TestCardCalls, WedgeMarginsAndTheLastBandsInOrder) {
    const auto shot = kxtest::PaintPattern(kCard, 640, 480);
    const ToolHandles t(shot.calls);
    ASSERT_NE(t.BBLK, 0);
    const auto& c = shot.calls;
    // The wedge ends with its right margin, then its left one.
    const std::vector<Want> margins = {t.Select(t.PWHT), t.Select(t.BWHT),
                                       t.Rect(479, 175, 498, 207), t.Rect(140, 175, 159, 207)};
    std::size_t wedgeEnd = 0;
    for (std::size_t i = 0; i + 4 <= c.size(); ++i)
        if (Ops(c, i, 4) == margins) wedgeEnd = i + 4;
    ASSERT_NE(wedgeEnd, 0u) << "no wedge margins";
    EXPECT_EQ(c[wedgeEnd].op, "CreatePen");  // the ramp follows

    // Lower marker box and colour bar, then the release (two selections and eight deletions).
    const std::vector<Want> want = {
        t.Select(t.BBLK),           t.Select(t.PBLK), t.Rect(191, 369, 447, 337),
        t.Select(t.PWHT),           t.Move(242, 369), t.Line(242, 337),
        t.Select(t.BYEL),           t.Select(t.PYEL), t.Rect(224, 401, 300, 369),
        t.Rect(338, 401, 415, 369), t.Select(t.BRED), t.Select(t.PRED),
        t.Rect(300, 401, 338, 369)};
    ASSERT_GE(c.size(), want.size() + 10);
    EXPECT_EQ(Ops(c, c.size() - 10 - want.size(), want.size()), want);
}

// One pen per column, made, selected, used once, replaced by PBLK and deleted.
TEST(TestCardCalls, GrayRampMakesOnePenPerColumn) {
    const auto shot = kxtest::PaintPattern(kCard, 640, 480);
    const ToolHandles t(shot.calls);
    const auto& c = shot.calls;
    std::size_t at = 0;
    while (at < c.size() && !(c[at].op == "MoveTo" && c[at].args == t.Move(140, 304).args)) ++at;
    ASSERT_GE(at, 2u) << "no ramp";
    std::size_t p = at - 2;
    for (int i = 0; i < 358; ++i, p += 6) {
        ASSERT_LT(p + 5, c.size());
        const std::int32_t v = 255 * i / 358;
        ASSERT_EQ(c[p].op, "CreatePen") << i;
        EXPECT_EQ(c[p].args, (std::vector<std::int32_t>{0, 1, v * 0x010101})) << i;
        const std::int32_t tp = c[p].result;
        const std::vector<Want> want = {t.Select(tp),
                                        t.Move(140 + i, 304),
                                        t.Line(140 + i, 272),
                                        t.Select(t.PBLK),
                                        {"DeleteObject", {tp}}};
        ASSERT_EQ(Ops(c, p + 1, 5), want) << "column " << i;
    }
    EXPECT_NE(c[p].op, "CreatePen");  // and no more
}

// A half-level swatch: its own pen and brush, then a pattern brush over the inner square, each
// object deleted only once a tool of the set has replaced it.
TEST(TestCardCalls, SwatchObjectsAreMadeAndReleasedInOrder) {
    const auto shot = kxtest::PaintPattern(kCard, 640, 480);
    const ToolHandles t(shot.calls);
    std::vector<Call> c;
    for (const Call& call : shot.calls)
        if (call.op != "LoadBitmap") c.push_back(call);  // if the loader reports itself
    std::size_t p = 0;
    while (p < c.size() && !(c[p].op == "CreatePen" && c[p].args[2] == 0x000080)) ++p;
    ASSERT_LT(p + 15, c.size()) << "no half-level red swatch";
    const std::int32_t tp = c[p].result, tb = c[p + 1].result, hb = c[p + 5].result;
    ASSERT_EQ(c[p + 5].op, "CreateBrushIndirect");
    const std::int32_t hbmp = c[p + 5].args[2];
    EXPECT_EQ(c[p + 5].args[0], std::int32_t(platform::BS_PATTERN));
    EXPECT_NE(hbmp, 0);
    const std::vector<Want> want = {{"CreateSolidBrush", {0x000080}},
                                    t.Select(tp),
                                    t.Select(tb),
                                    t.Rect(320, 337, 352, 305),
                                    {"CreateBrushIndirect", c[p + 5].args},
                                    t.Select(hb),
                                    t.Select(t.PNUL),
                                    t.Rect(328, 329, 344, 313),
                                    t.Select(t.BBLK),
                                    {"DeleteObject", {hbmp}},
                                    {"DeleteObject", {hb}},
                                    t.Select(t.PBLK),
                                    t.Select(t.BBLK),
                                    {"DeleteObject", {tp}},
                                    {"DeleteObject", {tb}}};
    EXPECT_EQ(Ops(c, p + 1, want.size()), want);
    EXPECT_EQ(shot.Named("CreateBrushIndirect").size(), 6u);
}

// [SECTION] Tools and sizes ----------------------------------------------------------------------

struct SizeCase {
    int W, H;
    bool bands;
};

void PrintTo(const SizeCase& s, std::ostream* os) {
    *os << s.W << "x" << s.H;
}

class TestCardSizes : public ::testing::TestWithParam<SizeCase> {};

// Every size paints, leaves no object behind, misuses nothing and restores the tools; below 20
// pixels across there is no band (no pen but the tool set's is made).
TEST_P(TestCardSizes, PaintsCleanly) {
    const SizeCase s = GetParam();
    const auto shot = kxtest::PaintPattern(kCard, s.W, s.H);
    EXPECT_EQ(shot.misuses, 0) << (shot.misuseLog.empty() ? "" : shot.misuseLog.front());
    EXPECT_EQ(shot.liveObjects, 0);
    EXPECT_EQ(shot.liveContexts, 0);
    EXPECT_TRUE(shot.toolsRestored);
    EXPECT_EQ(shot.Named("Ellipse").size(), 1u);
    EXPECT_EQ(shot.Named("CreatePen").size() > 5, s.bands);
}

INSTANTIATE_TEST_SUITE_P(Extremes, TestCardSizes,
                         ::testing::Values(SizeCase{1, 1, false}, SizeCase{19, 5, false},
                                           SizeCase{1, 32767, false}, SizeCase{20, 20, true},
                                           SizeCase{39, 600, true}, SizeCase{199, 150, true},
                                           SizeCase{640, 480, true}, SizeCase{32767, 1, true},
                                           SizeCase{32767, 40, true}),
                         kxtest::SizeName());

// Band height 1: every wedge cell is one pixel wide and stays black, so the wedge draws no line.
TEST(TestCard, OnePixelBandsAt20x20) {
    const auto shot = kxtest::PaintPattern(kCard, 20, 20);
    // 11 columns of ramp, each one MoveTo; the grid has 21 + 21 lines and the marker boxes one
    // each.
    const auto moves = shot.Named("MoveTo").size();
    EXPECT_EQ(moves, 42u + 2u + 11u);
    // Swatch row y0 = 10 + 3 + 1 = 14: one row, 13, of one-pixel squares from x0 = 5.
    EXPECT_EQ(shot.at(5, 13), kWhite);
    EXPECT_EQ(shot.at(6, 13), 0x0000FFu);
    EXPECT_EQ(shot.at(7, 13), 0x00FF00u);
    EXPECT_EQ(shot.at(8, 13), 0xFF0000u);
}

// Wider than high: the upper box starts 28 rows above the screen and shows on rows 0 to 2,
// the checker row taking over from row 3.
TEST(TestCard, UpperBandsClippedAt640x200) {
    const auto shot = kxtest::PaintPattern(kCard, 640, 200);
    for (int y = 0; y <= 2; ++y) {
        EXPECT_EQ(shot.at(300, y), kWhite) << y;
        EXPECT_EQ(shot.at(242, y), kBlack) << y;
    }
    EXPECT_EQ(shot.at(242, 3), kLightGray);  // checker square 2, columns 224-255
    EXPECT_EQ(shot.at(200, 3), kBlack);      // square 1
}

// Narrower than 200 pixels the swatch row has an eleventh position, which stays black.
TEST(TestCard, SwatchPositionsPastTheTenthStayEmpty) {
    const auto shot = kxtest::PaintPattern(kCard, 199, 150);
    // h = 9, w = 99: 11 positions; eight solid squares and six pattern brushes, no more.
    EXPECT_EQ(shot.Named("CreateSolidBrush").size(), 3u + 8u);
    EXPECT_EQ(shot.Named("CreateBrushIndirect").size(), 6u);
}

}  // namespace
