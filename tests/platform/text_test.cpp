// Fonts and DrawText: matching, line breaking, measuring, colours and clipping.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/desktop.h"
#include "platform/surface.h"
#include "platform/text.h"
#include "support/image_compare.h"

namespace {

using namespace platform;

constexpr COLORREF kGray = RGB(128, 128, 128);

LOGFONT Font(const char* face, std::int16_t height, std::int16_t weight = 0,
             std::uint8_t pitchAndFamily = 0) {
    LOGFONT lf;
    lf.lfHeight = height;
    lf.lfWeight = weight;
    lf.lfPitchAndFamily = pitchAndFamily;
    std::strncpy(lf.lfFaceName, face, LF_FACESIZE - 1);
    return lf;
}

// The About dialog's font.
LOGFONT DialogFont() {
    return Font("MS Sans Serif", 10, 100);
}

// Width of one line of text, as DT_CALCRECT reports it.
int WidthOf(const FontData& font, std::string_view text) {
    // Without DT_WORDBREAK the text stays on one line, and with left at 0 the right edge is the
    // width. The surface is 1 x 1 because measuring draws nothing; 30000 keeps the edges within 16
    // bits.
    Surface s(1, 1);
    RECT r{0, 0, 30000, 30000};
    DrawTextOn(s, font, {}, text, r, DT_CALCRECT);
    return r.right;
}

// Writes the surface where failing tests leave their images, so the fault can be seen.
void Dump(Surface& s, const std::string& name) {
    // Adds a failure of its own to carry the image's path, so it is called after a check has
    // already failed.
    ADD_FAILURE() << "image: " << kxtest::WriteFailureImage(kxtest::ImageOf(s), name);
}

// Every pixel that is not `fill`, as a box; empty when there is none.
RECT Touched(Surface& s, COLORREF fill) {
    // The box starts inside out, so the first hit sets all four edges. Right and bottom are one
    // past the last pixel: a lone pixel at (3, 4) gives 3, 4, 4, 5. x1 stays 0 when nothing was
    // hit, as even a hit at x = 0 makes it 1; callers read a bottom of 0 as nothing drawn.
    int x0 = s.Width(), y0 = s.Height(), x1 = 0, y1 = 0;
    for (int y = 0; y < s.Height(); ++y)
        for (int x = 0; x < s.Width(); ++x)
            if (s.PixelAt(x, y) != fill) {
                x0 = std::min(x0, x), y0 = std::min(y0, y);
                x1 = std::max(x1, x + 1), y1 = std::max(y1, y + 1);
            }
    if (x1 == 0) return {};
    return {std::int16_t(x0), std::int16_t(y0), std::int16_t(x1), std::int16_t(y1)};
}

bool SameRows(Surface& a, int ya, Surface& b, int yb, int rows) {
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < a.Width(); ++x)
            if (a.PixelAt(x, ya + y) != b.PixelAt(x, yb + y)) return false;
    return true;
}

// [SECTION] Font matching

TEST(FontMatch, CellHeightFromLfHeight) {
    struct Row {
        LOGFONT lf;
        int height;  // 0: more than the character height asked for
    };
    // A positive lfHeight asks for the height of the cell, so 16 gives 16. A negative one asks for
    // the characters' height, so -10 must give a cell of more than 10. Zero gives 12, and an
    // unknown face keeps the height asked for.
    const Row rows[] = {
        {DialogFont(), 10},
        {Font("", 16, 700), 16},
        {Font("", 0), 12},
        {Font("", -10), 0},
        {Font("No Such Face Anywhere", 14), 14},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.lf.lfFaceName) + " " + std::to_string(row.lf.lfHeight));
        const auto font = MatchFont(row.lf);
        ASSERT_TRUE(font);
        const int height = MetricsOf(*font).height;
        if (row.height)
            EXPECT_EQ(height, row.height);
        else
            EXPECT_GT(height, -row.lf.lfHeight);

        RECT r{0, 0, 200, 0};
        EXPECT_EQ(DrawTextOn(*std::make_unique<Surface>(1, 1), *font, {}, "Hg", r, DT_CALCRECT),
                  height);
        EXPECT_EQ(r.bottom, height);

        // Ascenders and descenders stay inside the line's cell.
        Surface s(200, 3 * height, kGray);
        RECT tall{0, 0, 200, std::int16_t(3 * height)};
        TextStyle ink;
        // Opaque text would fill the whole cell and hide where the glyphs themselves reach.
        ink.opaque = false;
        DrawTextOn(s, *font, ink, "Hgjy|", tall, 0);
        const RECT box = Touched(s, kGray);
        EXPECT_LT(box.top, box.bottom) << "nothing drawn";
        EXPECT_GE(box.top, 0);
        EXPECT_LE(box.bottom, height);
    }
}

TEST(FontMatch, MissingFaceFallsBackToItsKind) {
    const auto sans = MatchFont(Font("", 12));
    const auto missing = MatchFont(Font("No Such Face Anywhere", 12));
    ASSERT_TRUE(sans && missing);
    EXPECT_EQ(MetricsOf(*missing).family, MetricsOf(*sans).family);

    const auto fixed = MatchFont(Font("No Such Face Anywhere", 12, 0, FIXED_PITCH | FF_MODERN));
    ASSERT_TRUE(fixed);
    // Equal widths for narrow and wide letters show a fixed pitch. The next check shows that the
    // font matched without the pitch flags is proportional, so the equality comes from the flags.
    EXPECT_EQ(WidthOf(*fixed, "iiii"), WidthOf(*fixed, "WWWW")) << MetricsOf(*fixed).family;
    EXPECT_NE(WidthOf(*sans, "iiii"), WidthOf(*sans, "WWWW"));
}

// [SECTION] Line breaking

class Wrapping : public ::testing::Test {
  protected:
    void SetUp() override {
        font_ = MatchFont(Font("DejaVu Sans Mono", 12, 0, FIXED_PITCH | FF_MODERN));
        ASSERT_TRUE(font_);
        advance_ = WidthOf(*font_, "x");
        // The tests give rectangle widths in characters, which needs one advance for all letters.
        // MatchFont gives a substitute for a missing face, so the font is judged by its widths and
        // not by its name.
        if (WidthOf(*font_, "iW") != 2 * advance_ || advance_ <= 0)
            GTEST_SKIP() << "no monospaced font installed";
    }
    std::shared_ptr<const FontData> font_;
    int advance_ = 0;
};

TEST_F(Wrapping, BreaksBetweenWordsAndAtLineFeeds) {
    struct Row {
        const char* text;
        int chars, extra;  // rectangle width: chars advances plus extra pixels
        std::vector<std::string> lines;
    };
    // Nine characters fit exactly in 9 advances; one pixel less moves bbbb to a line of its own.
    // CR LF counts as one break, and a lone CR breaks too. An empty line between two feeds keeps
    // its height, but a feed at the very end adds no line.
    const Row rows[] = {
        {"aaaa bbbb cccc", 20, 0, {"aaaa bbbb cccc"}},
        {"aaaa bbbb cccc", 9, 0, {"aaaa bbbb", "cccc"}},
        {"aaaa bbbb cccc", 9, -1, {"aaaa", "bbbb", "cccc"}},
        {"aaaa    bbbb", 6, 0, {"aaaa", "bbbb"}},      // the spaces at a break go
        {"  aa bb", 20, 0, {"  aa bb"}},               // leading spaces stay
        {"abcdefghij", 4, 0, {"abcd", "efgh", "ij"}},  // a word wider than the line is cut
        {"aa abcdefghij", 5, 0, {"aa", "abcde", "fghij"}},
        {"ab cd", 0, 1, {"a", "b", "c", "d"}},  // at least one character a line
        {"ab\ncd", 20, 0, {"ab", "cd"}},
        {"ab\r\ncd\ref", 20, 0, {"ab", "cd", "ef"}},
        {"ab\n\ncd\n", 20, 0, {"ab", "", "cd"}},
    };
    const int h = MetricsOf(*font_).height;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        const int width = row.chars * advance_ + row.extra;
        // The corner is off the origin, so a mistake in adding left or top shows.
        const RECT at{3, 2, std::int16_t(3 + width), 200};
        const int expectHeight = int(row.lines.size()) * h;

        RECT measured = at;
        EXPECT_EQ(DrawTextOn(*std::make_unique<Surface>(1, 1), *font_, {}, row.text, measured,
                             DT_CALCRECT | DT_WORDBREAK),
                  expectHeight);
        EXPECT_EQ(measured.bottom, at.top + expectHeight);

        Surface wrapped(160, 200, kGray);
        // Drawing starts from its own copy, since measuring writes into the rectangle it is given.
        RECT r = at;
        EXPECT_EQ(DrawTextOn(wrapped, *font_, {}, row.text, r, DT_WORDBREAK), expectHeight);
        // Each line must look like that line drawn alone in the same width, and nothing may
        // follow the last.
        for (std::size_t i = 0; i < row.lines.size(); ++i) {
            Surface alone(160, 200, kGray);
            RECT one{at.left, std::int16_t(at.top + i * h), at.right, at.bottom};
            DrawTextOn(alone, *font_, {}, row.lines[i], one, 0);
            EXPECT_TRUE(SameRows(wrapped, one.top, alone, one.top, h)) << "line " << i;
        }
        EXPECT_LE(Touched(wrapped, kGray).bottom, at.top + expectHeight);
        // Stops at the first failing row, as a later one would give its image the same name.
        if (HasFailure()) return Dump(wrapped, "wrapping");
    }
}

// [SECTION] Measuring, colours, clipping

// The dialog's own case: its font, its paragraph and rectangle.
constexpr const char* kParagraph =
    "Karolux for Windows ver. 2.0 costs nothing; use it at your own risk.\n"
    "It was written to set up monitors, and grew one pattern and one menu entry at a time.";

TEST(DrawText, CalcRectDrawsNothingAndMeasuresTheDrawing) {
    const auto font = MatchFont(DialogFont());
    ASSERT_TRUE(font);
    Surface s(252, 287, kGray);
    RECT r{10, 42, 247, 257};
    const int measured = DrawTextOn(s, *font, {}, kParagraph, r, DT_CALCRECT | DT_WORDBREAK);
    EXPECT_EQ(Touched(s, kGray).bottom, 0) << "measuring drew";
    // Several lines: the width stays as given.
    EXPECT_EQ(r.left, 10);
    EXPECT_EQ(r.top, 42);
    EXPECT_EQ(r.right, 247);
    // The paragraph holds one line feed, so more than two lines means that words were wrapped as
    // well.
    EXPECT_GT(measured, 2 * MetricsOf(*font).height);
    EXPECT_EQ(r.bottom, 42 + measured);

    // Drawing into the measured rectangle must return the same height and reach its bottom edge,
    // so measuring and drawing have to break the lines alike.
    EXPECT_EQ(DrawTextOn(s, *font, {}, kParagraph, r, DT_WORDBREAK), measured);
    const RECT drawn = Touched(s, kGray);
    EXPECT_EQ(drawn.top, 42);
    EXPECT_EQ(drawn.bottom, r.bottom);  // the opaque cells reach the last line's bottom
    EXPECT_GE(drawn.left, 10);
    EXPECT_LE(drawn.right, 247);
    if (HasFailure()) Dump(s, "calcrect_paragraph");
}

TEST(DrawText, CalcRectOfOneLineBoundsItsText) {
    const auto font = MatchFont(DialogFont());
    ASSERT_TRUE(font);
    Surface s(252, 40, kGray);
    RECT r{10, 5, 247, 40};
    DrawTextOn(s, *font, {}, "Karolux", r, DT_CALCRECT | DT_WORDBREAK);
    // A single line shrinks the rectangle to its text, where the paragraph above kept the width it
    // was given. The opaque cells then fill it from edge to edge.
    EXPECT_GT(r.right, 10);
    EXPECT_LT(r.right, 247);
    EXPECT_EQ(r.bottom, 5 + MetricsOf(*font).height);
    DrawTextOn(s, *font, {}, "Karolux", r, DT_WORDBREAK);
    const RECT drawn = Touched(s, kGray);
    EXPECT_EQ(drawn.left, 10);
    EXPECT_EQ(drawn.right, r.right);
    if (HasFailure()) Dump(s, "calcrect_line");
}

TEST(DrawText, FreshContextIsMonochromeBlackOnOpaqueWhite) {
    const auto font = MatchFont(DialogFont());
    ASSERT_TRUE(font);
    Surface opaque(120, 30, kGray);
    RECT r{5, 5, 115, 25};
    DrawTextOn(opaque, *font, {}, "Karolux 2.0", r, 0);

    TextStyle red;
    red.text = RGB(255, 0, 0);
    red.opaque = false;
    Surface transparent(120, 30, kGray);
    r = {5, 5, 115, 25};
    DrawTextOn(transparent, *font, red, "Karolux 2.0", r, 0);

    const int cellBottom = 5 + MetricsOf(*font).height;
    int black = 0, white = 0;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 120; ++x) {
            const COLORREF o = opaque.PixelAt(x, y), t = transparent.PixelAt(x, y);
            // The end of the text is not computed: a pixel in the cell's rows that is still grey
            // in the opaque drawing counts as past it, and must then be grey in the transparent
            // one too.
            const bool inCells = x >= 5 && y >= 5 && y < cellBottom && o != kGray;
            if (!inCells) {
                EXPECT_EQ(o, kGray) << x << "," << y;
                EXPECT_EQ(t, kGray) << x << "," << y;
                continue;
            }
            // Smoothed glyph edges would give shades between black and white and fail here.
            ASSERT_TRUE(o == 0 || o == 0xFFFFFF) << "not monochrome at " << x << "," << y;
            (o == 0 ? black : white)++;
            // The same glyph pixels, in the text colour, over the untouched background.
            EXPECT_EQ(t, o == 0 ? RGB(255, 0, 0) : kGray) << x << "," << y;
        }
    EXPECT_GT(black, 20);
    EXPECT_GT(white, black);
    if (HasFailure()) Dump(opaque, "fresh_context");
}

TEST(DrawText, ClipsToTheRectangle) {
    const auto font = MatchFont(DialogFont());
    ASSERT_TRUE(font);
    const std::int16_t h = std::int16_t(MetricsOf(*font).height);
    const std::string text = "A line much wider than the rectangle it is drawn in\nand a second";
    struct Row {
        RECT r;
        int bottom;  // of the last line drawn, unclipped
    };
    // Opaque cells cover r down to the last line, and nothing may show outside r.
    const Row rows[] = {
        {{20, 4, 60, std::int16_t(4 + h / 2)}, 4 + 2 * h},  // inside the first line
        {{20, 4, 60, std::int16_t(4 + h + 3)}, 4 + 2 * h},  // inside the second
        {{20, 4, 60, 40}, 4 + 2 * h},                       // below the last
        {{-30, -5, 60, 30}, -5 + 2 * h},                    // partly off the surface
    };
    // Each expected edge is the tighter of the rectangle, the surface and the text. With a cell of
    // 10, the first row stops at its own bottom, 4 + 5 = 9; the third stops at the text's, 4 + 20
    // = 24, short of 40; the last starts at 0 instead of -5 and ends at -5 + 20 = 15.
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::Message() << row.r.left << "," << row.r.top << "-" << row.r.right
                                        << "," << row.r.bottom);
        Surface s(200, 40, kGray);
        RECT r = row.r;
        DrawTextOn(s, *font, {}, text, r, 0);
        const RECT box = Touched(s, kGray);
        EXPECT_EQ(box.left, std::max<int>(row.r.left, 0));
        EXPECT_EQ(box.top, std::max<int>(row.r.top, 0));
        EXPECT_EQ(box.right, row.r.right);
        EXPECT_EQ(box.bottom, std::min<int>(row.r.bottom, row.bottom));
        if (HasFailure()) return Dump(s, "clip");
    }
}

TEST(DrawText, EmptyText) {
    const auto font = MatchFont(DialogFont());
    ASSERT_TRUE(font);
    Surface s(50, 50, kGray);
    RECT r{5, 5, 45, 45};
    EXPECT_EQ(DrawTextOn(s, *font, {}, "", r, DT_WORDBREAK), 0);
    EXPECT_EQ(Touched(s, kGray).bottom, 0);
    EXPECT_EQ(DrawTextOn(s, *font, {}, "", r, DT_CALCRECT | DT_WORDBREAK), 0);
    // With nothing to measure, right and bottom fall back to left and top, 5 and 5.
    EXPECT_EQ(r.bottom, 5);
    EXPECT_EQ(r.right, 5);
}

// [SECTION] Through a context

TEST(DrawText, ContextDrawsWithItsFontAndFreshColours) {
    ResetDiagnostics();
    const int liveBefore = LiveObjectCount();
    const LOGFONT lf = DialogFont();
    const auto font = MatchFont(lf);
    ASSERT_TRUE(font);
    // A count of -1 reads up to the zero byte, 11 characters in. A count of 11 must give the same
    // width, and neither may reach the text behind the zero.
    const char* text = "Karolux 2.0\0 and what follows the terminator";

    Surface expected(120, 30, kGray);
    RECT want{5, 5, 115, 25};
    DrawTextOn(expected, *font, {}, "Karolux 2.0", want, 0);

    Surface screen(120, 30, kGray);
    {
        SurfaceDC dc(screen);
        const HFONT hf = CreateFontIndirect(&lf);
        const HGDIOBJ old = SelectObject(dc.get(), hf);
        CallRecorder calls;
        RECT byTerminator{5, 5, 115, 25}, byCount{5, 5, 115, 25};
        const int h = DrawText(dc.get(), text, -1, &byTerminator, DT_CALCRECT);
        DrawText(dc.get(), text, 11, &byCount, DT_CALCRECT);
        EXPECT_EQ(h, MetricsOf(*font).height);
        EXPECT_EQ(byTerminator.right, WidthOf(*font, "Karolux 2.0") + 5);
        EXPECT_EQ(byCount.right, byTerminator.right);

        RECT r{5, 5, 115, 25};
        DrawText(dc.get(), text, -1, &r, 0);
        ASSERT_EQ(calls.CallsNamed("DrawText").size(), 3u);
        EXPECT_EQ(calls.CallsNamed("DrawText")[2],
                  (Call{"DrawText", {dc.get(), -1, 5, 5, 115, 25, 0}, h}));
        // The font leaves the context before it is deleted, since a selected object must not be.
        // The counts of misuses and live objects below check this clean-up.
        SelectObject(dc.get(), old);
        DeleteObject(hf);
    }
    EXPECT_TRUE(kxtest::ImagesMatch(kxtest::ImageOf(screen), kxtest::ImageOf(expected), "context"));
    EXPECT_EQ(GetDiagnostics().misuses, 0);
    EXPECT_EQ(LiveObjectCount(), liveBefore);
}

TEST(DrawText, ContextColoursAndTransparentMode) {
    Surface screen(80, 20, RGB(200, 0, 0));
    {
        SurfaceDC dc(screen);
        // The setters return the previous value, which for a new context is black text on opaque
        // white.
        EXPECT_EQ(SetTextColor(dc.get(), RGB(0, 0, 255)), RGB(0, 0, 0));
        EXPECT_EQ(SetBkColor(dc.get(), RGB(0, 255, 0)), RGB(255, 255, 255));
        EXPECT_EQ(SetBkMode(dc.get(), TRANSPARENT), OPAQUE);
        // The refused mode must leave TRANSPARENT in force: were the cells painted, the green
        // background would appear and fail the pixel check below.
        EXPECT_EQ(SetBkMode(dc.get(), 7), 0) << "not a mode";
        RECT r{2, 2, 78, 18};
        DrawText(dc.get(), "Wait", -1, &r, 0);
    }
    EXPECT_EQ(SetTextColor(0, 0), CLR_INVALID);
    int text = 0;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 80; ++x) {
            const COLORREF c = screen.PixelAt(x, y);
            ASSERT_TRUE(c == RGB(200, 0, 0) || c == RGB(0, 0, 255)) << x << "," << y;
            text += c == RGB(0, 0, 255);
        }
    EXPECT_GT(text, 20) << "the text is drawn in the text colour, its cells left as they were";
}

}  // namespace
