// The test card's band geometry and the proportional-value rule behind it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "render/band_geometry.h"

using render::Band;
using render::BandGeometry;
using render::BandName;

namespace {

// Index b in both exhaustive tests picks a band here and the expected row beside it, so the rows
// of `want` and `rule` below must stay in this order.
constexpr BandName kAllBands[] = {
    BandName::UpperMarkerBox, BandName::CheckerRow,     BandName::LineWedge, BandName::GrayRamp,
    BandName::SwatchRow,      BandName::LowerMarkerBox, BandName::ColourBar};

// One screen size, one band and the rectangle expected for it. The y0 of a band is signed, since
// on a wide, low screen it can lie above the top edge, as -28 does at 640x200.
struct GeometryRow {
    std::uint16_t W, H;
    BandName band;
    Band want;  // x0, y0, w, h
};

// GoogleTest finds this by argument-dependent lookup and uses it to describe the parameter when a
// row fails.
void PrintTo(const GeometryRow& r, std::ostream* os) {
    *os << r.W << "x" << r.H << " band " << int(r.band);
}

class BandTable : public ::testing::TestWithParam<GeometryRow> {};

// Gives names such as 640x480_LW. GoogleTest accepts only letters, digits and underscores here and
// needs each name to be unique, so a size and band may appear only once in the table. The
// enumerator's value indexes kShort directly, so the two orders have to agree.
std::string RowName(const ::testing::TestParamInfo<GeometryRow>& info) {
    constexpr const char* kShort[] = {"U", "C", "LW", "G", "S", "LM", "CB"};
    return std::to_string(info.param.W) + "x" + std::to_string(info.param.H) + "_" +
           kShort[int(info.param.band)];
}

TEST_P(BandTable, MatchesTheWorkedValues) {
    const GeometryRow& r = GetParam();
    const Band got = BandGeometry(r.band, r.W, r.H);
    EXPECT_EQ(got.x0, r.want.x0);
    EXPECT_EQ(got.y0, r.want.y0);
    EXPECT_EQ(got.w, r.want.w);
    EXPECT_EQ(got.h, r.want.h);
}

constexpr BandName U = BandName::UpperMarkerBox, C = BandName::CheckerRow, LW = BandName::LineWedge,
                   G = BandName::GrayRamp, S = BandName::SwatchRow, LM = BandName::LowerMarkerBox,
                   CB = BandName::ColourBar;

INSTANTIATE_TEST_SUITE_P(
    CommonScreens, BandTable,
    ::testing::Values(
        // Double precision would give 192, 112, 192, 176 and 144 for some of these.
        GeometryRow{640, 480, U, {191, 111, 256, 32}},
        GeometryRow{640, 480, C, {160, 143, 320, 32}},
        GeometryRow{640, 480, LW, {140, 175, 358, 32}},
        GeometryRow{640, 480, G, {140, 304, 358, 32}},
        GeometryRow{640, 480, S, {160, 337, 320, 32}},
        GeometryRow{640, 480, LM, {191, 369, 256, 32}},
        GeometryRow{640, 480, CB, {224, 401, 191, 32}},
        GeometryRow{1024, 768, U, {307, 179, 409, 51}},
        GeometryRow{1024, 768, C, {256, 230, 512, 51}},
        GeometryRow{1024, 768, LW, {225, 281, 573, 51}},
        GeometryRow{1024, 768, G, {225, 486, 573, 51}},
        GeometryRow{1024, 768, S, {256, 538, 512, 51}},
        GeometryRow{1024, 768, LM, {307, 589, 409, 51}},
        GeometryRow{1024, 768, CB, {358, 641, 307, 51}},
        GeometryRow{1152, 864, U, {345, 201, 460, 57}},
        GeometryRow{1152, 864, C, {288, 259, 576, 57}},
        GeometryRow{1152, 864, LW, {253, 316, 645, 57}},
        GeometryRow{1152, 864, G, {253, 547, 645, 57}},
        GeometryRow{1152, 864, S, {288, 605, 576, 57}},
        GeometryRow{1152, 864, LM, {345, 663, 460, 57}},
        GeometryRow{1152, 864, CB, {403, 721, 345, 57}},
        // Wider than high: the top bands start above the screen, truncated toward zero.
        GeometryRow{640, 200, U, {191, -28, 256, 32}}, GeometryRow{640, 200, C, {160, 3, 320, 32}},
        GeometryRow{640, 200, LW, {140, 35, 358, 32}},
        GeometryRow{640, 200, G, {140, 164, 358, 32}},
        GeometryRow{640, 200, S, {160, 197, 320, 32}},
        GeometryRow{640, 200, LM, {191, 229, 256, 32}},
        GeometryRow{640, 200, CB, {224, 261, 191, 32}},
        // H/2 = W/5 exactly: just below zero, so 0, not -1.
        GeometryRow{640, 256, U, {191, 0, 256, 32}}),
    RowName);

TEST(BandGeometry, MarkerColumnAndDiscRadius) {
    EXPECT_EQ(render::MarkerColumn(BandGeometry(U, 640, 480)), 242);
    EXPECT_EQ(render::MarkerColumn(BandGeometry(LM, 1024, 768)), 388);
    EXPECT_EQ(render::DiscRadius(480), 192);
    EXPECT_EQ(render::DiscRadius(768), 307);
    EXPECT_EQ(render::DiscRadius(864), 345);
}

// Heights around each band's crossing from a positive to a negative y0, and the extremes.
std::vector<int> HeightsFor(int W) {
    std::vector<int> out = {1, 2, 3, 200, 479, 480, 768, 1081, 32766, 32767};
    // These are the half-heights where y0 changes sign for the 0.2, 0.15 and 0.1 offsets, each
    // with a neighbour on either side. For W = 640 the first gives heights 254, 256 and 258. They
    // are doubled because the geometry works from H / 2.
    for (int half : {W / 5, 3 * W / 20, W / 10})
        for (int d : {-1, 0, 1}) out.push_back(2 * (half + d));
    // On very narrow screens the crossing is at or near zero, so 2 * (half - 1) can be negative; W
    // = 1 gives -2, which becomes 1. Clamping can repeat a height, which only repeats a check.
    for (int& h : out) h = std::clamp(h, 1, 32767);
    return out;
}

// The integer forms hold from 160 pixels across, with one added where the expression is
// negative (truncation toward zero instead of rounding down).
TEST(BandGeometry, MatchesTheIntegerFormsFrom160Across) {
    for (int W = 160; W <= 32767; ++W)
        for (int H : HeightsFor(W)) {
            const int hw = W / 2, hh = H / 2;
            const auto neg = [](bool negative) { return negative ? 1 : 0; };
            // The extra -1 after W / 5 is there because the double 0.2 lies slightly above one
            // fifth: at W = 640 the product is just over 128, so 320 minus it truncates to 191,
            // not 192. The double 0.3 lies slightly below three tenths, hence (3 * W - 1) / 10,
            // which gives 191 too. The factor 0.25 is exact, so (W + 3) / 4 is a plain rounding
            // up. At 640x200 the first y0 is 100 - 128 - 1 + 1 = -28.
            const Band want[] = {
                {std::uint16_t(hw - W / 5 - 1), std::int16_t(hh - W / 5 - 1 + neg(5 * hh <= W)),
                 std::uint16_t(2 * W / 5), 0},
                {std::uint16_t(hw - (W + 3) / 4),
                 std::int16_t(hh - 3 * W / 20 - 1 + neg(20 * hh <= 3 * W)), std::uint16_t(W / 2),
                 0},
                {std::uint16_t(hw - 7 * W / 25 - 1),
                 std::int16_t(hh - W / 10 - 1 + neg(10 * hh <= W)), std::uint16_t(14 * W / 25), 0},
                {std::uint16_t(hw - 7 * W / 25 - 1), std::int16_t(hh + W / 10),
                 std::uint16_t(14 * W / 25), 0},
                {std::uint16_t(hw - (W + 3) / 4), std::int16_t(hh + 3 * W / 20 + 1),
                 std::uint16_t(W / 2), 0},
                {std::uint16_t(hw - W / 5 - 1), std::int16_t(hh + W / 5 + 1),
                 std::uint16_t(2 * W / 5), 0},
                {std::uint16_t(hw - (3 * W + 19) / 20), std::int16_t(hh + W / 4 + 1),
                 std::uint16_t((3 * W - 1) / 10), 0},
            };
            for (int b = 0; b < 7; ++b) {
                Band w = want[b];
                // The height is the same for all bands, a twentieth of the width, so the rows
                // above leave it at 0 and it is filled in here.
                w.h = std::uint16_t(W / 20);
                const Band got = BandGeometry(kAllBands[b], std::uint16_t(W), std::uint16_t(H));
                ASSERT_EQ(got, w) << W << "x" << H << " band " << b << ": got " << got.x0 << ", "
                                  << got.y0 << ", " << got.w << ", " << got.h;
            }
        }
}

// Where long double is the x87 format, the rule can be evaluated directly: factors as doubles,
// each operation rounded to a 64-bit significand, truncation toward zero. This covers narrow,
// tall screens too, where the integer forms no longer hold.
TEST(BandGeometry, MatchesExtendedPrecisionEvaluation) {
    // Where long double has another precision, the products could round differently at exact
    // multiples and the expected values would be wrong, so the test is skipped there.
    if constexpr (LDBL_MANT_DIG != 64) {
        GTEST_SKIP() << "long double has no 64-bit significand here";
    } else {
        using LD = long double;
        // The literal has no L suffix on purpose: it is rounded to double first and then widened,
        // which keeps the double's error. The LD(0.2) style casts below do the same; 0.2L would
        // carry a different error and could move a truncated edge by one.
        const LD f15 = 0.15;
        const LD f15up = std::nextafter(0.15, 1.0);  // 0.15000000000000002
        // Truncation toward zero matters for x0 as well as y0: at W = 1 the half width is 0 and 0
        // - 0.28 becomes 0, where rounding down would give -1.
        const auto T = [](LD v) { return int(std::trunc(v)); };
        for (int W = 1; W <= 32767; ++W)
            for (int H : HeightsFor(W)) {
                const LD w = W, hw = W / 2, hh = H / 2;
                // Each row holds x0, y0 and width before truncation. The checker and swatch rows
                // take the next double above 0.15 for y0, while the colour bar takes 0.15 itself
                // for x0, so the two constants can't be merged.
                const LD rule[7][3] = {
                    {hw - LD(0.2) * w, hh - LD(0.2) * w, LD(0.4) * w},
                    {hw - LD(0.25) * w, hh - f15up * w, LD(0.5) * w},
                    {hw - LD(0.28) * w, hh - LD(0.1) * w, LD(0.56) * w},
                    {hw - LD(0.28) * w, hh + LD(0.1) * w, LD(0.56) * w},
                    {hw - LD(0.25) * w, hh + f15up * w + 1, LD(0.5) * w},
                    {hw - LD(0.2) * w, hh + LD(0.2) * w + 1, LD(0.4) * w},
                    {hw - f15 * w, hh + LD(0.25) * w + 1, LD(0.3) * w},
                };
                for (int b = 0; b < 7; ++b) {
                    const Band got = BandGeometry(kAllBands[b], std::uint16_t(W), std::uint16_t(H));
                    const Band want{std::uint16_t(T(rule[b][0])), std::int16_t(T(rule[b][1])),
                                    std::uint16_t(T(rule[b][2])), std::uint16_t(T(LD(0.05) * w))};
                    ASSERT_EQ(got, want) << W << "x" << H << " band " << b;
                    // Only the two marker boxes have a marker column. It is worked out from the
                    // already truncated x0 and width, so the fractions dropped there don't carry
                    // over.
                    if (kAllBands[b] == U || kAllBands[b] == LM) {
                        ASSERT_EQ(render::MarkerColumn(got), T(LD(got.x0) + LD(0.2) * LD(got.w)))
                            << W << "x" << H;
                    }
                }
                // The half height is already a whole number, so an odd H counts like the even one
                // below it: 481 gives 240 * 0.8 = 192, as 480 does.
                ASSERT_EQ(render::DiscRadius(std::uint16_t(H)), T(hh * LD(0.8))) << H;
            }
    }
}

}  // namespace
