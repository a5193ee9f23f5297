// The About dialog's layout arithmetic.
#include <gtest/gtest.h>

#include "shell/about_layout.h"

namespace {

using platform::POINT;
using platform::RECT;

void ExpectRect(const RECT& r, int left, int top, int right, int bottom) {
    EXPECT_EQ(r.left, left);
    EXPECT_EQ(r.top, top);
    EXPECT_EQ(r.right, right);
    EXPECT_EQ(r.bottom, bottom);
}

TEST(AboutLayout, DialogOf252By287) {
    const RECT cr{0, 0, 252, 287};
    RECT r = shell::AboutParagraphRect(cr);
    // The paragraph's area is inset 10 on the left and 5 on the right (252 - 5 = 247), and ends 30
    // above the bottom (287 - 30 = 257).
    ExpectRect(r, 10, 42, 247, 257);

    r.bottom = 172;  // a paragraph measured 130 high
    // A paragraph ending at 172 puts the warning 10 lower, at 182. Its 64 rows end at 246, and the
    // signature starts 10 below that, at 256.
    const auto below = shell::AboutLayoutBelow(cr, r);
    EXPECT_EQ(below.warning.x, 11);
    EXPECT_EQ(below.warning.y, 182);
    EXPECT_EQ(below.warning.x + shell::kAboutWarningW, 240);
    EXPECT_EQ(below.warning.y + shell::kAboutWarningH, 246);
    ExpectRect(below.signature, 10, 256, 247, 287);
}

TEST(AboutLayout, SignatureKeepsTheMeasuredRight) {
    // A paragraph measured on one line comes back narrower; the signature is drawn in that width.
    const RECT cr{0, 0, 252, 287};
    const auto below = shell::AboutLayoutBelow(cr, RECT{10, 42, 120, 52});
    ExpectRect(below.signature, 10, 136, 120, 287);
    EXPECT_EQ(below.warning.y, 62);
}

TEST(AboutLayout, WarningCentredWithSignedTruncatingHalf) {
    struct Row {
        std::int16_t width, x;
    };
    // The offset is (width - 229) / 2 rounded toward zero: 226 gives -3 / 2 = -1 and 0 gives -229
    // / 2 = -114, where an arithmetic shift would give -2 and -115.
    constexpr Row rows[] = {
        {252, 11}, {231, 1}, {229, 0}, {228, 0}, {227, -1}, {226, -1}, {225, -2}, {0, -114},
    };
    for (const auto& row : rows) {
        const RECT cr{0, 0, row.width, 100};
        const auto below = shell::AboutLayoutBelow(cr, shell::AboutParagraphRect(cr));
        EXPECT_EQ(below.warning.x, row.x) << "client width " << row.width;
    }
}

}  // namespace
