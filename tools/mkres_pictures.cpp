// The shell's pictures and icon, drawn with a small bitmap font of our own:
//   aboutbmp.bmp  132 x 30, 4 bits: the program's title, the author line and a mark of three bars;
//   warning.bmp   229 x 64, 4 bits: a high-voltage warning;
//   karolux.ico   32 x 32, 16 colours: a small copy of the test card.
//
// [SECTION] Font
// [SECTION] Drawing helpers
// [SECTION] ABOUTBMP
// [SECTION] WARNING
// [SECTION] Icon
#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>
#include <string_view>

#include "tools/mkres_image.h"

namespace mkres {
namespace {

// [SECTION] Font ---------------------------------------------------------------------------------
//
// Nine rows a glyph: capitals, digits and ascenders use rows 0 to 6, the small letters rows 2 to
// 6, descenders rows 7 and 8. '#' is ink. Rows left out at the end are blank.
struct Glyph {
    char c;
    std::string_view rows[9];
};

constexpr Glyph kFont[] = {
    // clang-format off
    {' ', {"..", "..", "..", "..", "..", "..", ".."}},
    {'.', {".", ".", ".", ".", ".", ".", "#"}},
    {',', {"..", "..", "..", "..", "..", "..", ".#", ".#", "#."}},
    {'-', {"..", "..", "..", "..", "##", "..", ".."}},
    {':', {".", ".", ".", "#", ".", ".", "#"}},
    {'!', {"#", "#", "#", "#", "#", ".", "#"}},
    {'0', {".#.", "#.#", "#.#", "#.#", "#.#", "#.#", ".#."}},
    {'1', {".#", "##", ".#", ".#", ".#", ".#", ".#"}},
    {'2', {".#.", "#.#", "..#", ".#.", "#..", "#..", "###"}},
    {'6', {".##", "#..", "#..", "##.", "#.#", "#.#", ".#."}},
    {'A', {".##.", "#..#", "#..#", "####", "#..#", "#..#", "#..#"}},
    {'D', {"###.", "#..#", "#..#", "#..#", "#..#", "#..#", "###."}},
    {'G', {".###", "#...", "#...", "#.##", "#..#", "#..#", ".###"}},
    {'I', {"###", ".#.", ".#.", ".#.", ".#.", ".#.", "###"}},
    {'K', {"#..#", "#..#", "#.#.", "##..", "#.#.", "#..#", "#..#"}},
    {'N', {"#..#", "##.#", "##.#", "#.##", "#.##", "#..#", "#..#"}},
    {'R', {"###.", "#..#", "#..#", "###.", "#.#.", "#..#", "#..#"}},
    {'W', {"#...#", "#...#", "#...#", "#.#.#", "#.#.#", "##.##", "#...#"}},
    {'a', {"...", "...", "##.", "..#", ".##", "#.#", ".##"}},
    {'b', {"#..", "#..", "##.", "#.#", "#.#", "#.#", "##."}},
    {'c', {"...", "...", ".##", "#..", "#..", "#..", ".##"}},
    {'e', {"...", "...", ".#.", "#.#", "###", "#..", ".##"}},
    {'f', {".##", ".#.", "###", ".#.", ".#.", ".#.", ".#."}},
    {'g', {"...", "...", ".##", "#.#", "#.#", "#.#", ".##", "..#", "##."}},
    {'h', {"#..", "#..", "##.", "#.#", "#.#", "#.#", "#.#"}},
    {'i', {"#", ".", "#", "#", "#", "#", "#"}},
    {'k', {"#..", "#..", "#.#", "#.#", "##.", "#.#", "#.#"}},
    {'l', {"#", "#", "#", "#", "#", "#", "#"}},
    {'m', {".....", ".....", "####.", "#.#.#", "#.#.#", "#.#.#", "#.#.#"}},
    {'n', {"...", "...", "##.", "#.#", "#.#", "#.#", "#.#"}},
    {'o', {"...", "...", ".#.", "#.#", "#.#", "#.#", ".#."}},
    {'r', {"...", "...", "#.#", "##.", "#..", "#..", "#.."}},
    {'s', {"...", "...", ".##", "#..", ".#.", "..#", "##."}},
    {'t', {".#.", ".#.", "###", ".#.", ".#.", ".#.", "..#"}},
    {'u', {"...", "...", "#.#", "#.#", "#.#", "#.#", ".##"}},
    {'v', {"...", "...", "#.#", "#.#", "#.#", "#.#", ".#."}},
    {'x', {"...", "...", "#.#", "#.#", ".#.", "#.#", "#.#"}},
    {'y', {"...", "...", "#.#", "#.#", "#.#", "#.#", ".##", "..#", "##."}},
    // clang-format on
};

const Glyph& GlyphOf(char c) {
    for (const Glyph& g : kFont)
        if (g.c == c) return g;
    throw std::runtime_error(std::string("no glyph for '") + c + "'");
}

// How a text is set: each glyph row becomes rowHeights[row] pixel rows (0 drops it), each glyph
// column colScale pixel columns; bold widens every stroke by one pixel to the right; gap pixels
// between glyphs.
struct Style {
    std::array<int, 9> rowHeights;
    int colScale;
    bool bold;
    int gap;
};
constexpr Style kSmall{{1, 1, 1, 1, 1, 1, 1, 1, 1}, 1, false, 1};
constexpr Style kSmallTall{{1, 2, 1, 1, 1, 2, 1, 1, 1}, 1, false, 1};  // 11 rows
constexpr Style kTitle{{2, 2, 2, 3, 2, 2, 2, 0, 0}, 3, true, 2};       // 15 rows
constexpr Style kHeading{{2, 2, 1, 2, 2, 2, 2, 0, 0}, 2, false, 1};    // 13 rows

int GlyphWidth(const Glyph& g, const Style& s) {
    return int(g.rows[0].size()) * s.colScale + (s.bold ? 1 : 0);
}

int TextWidth(std::string_view text, const Style& s) {
    int w = 0;
    for (char c : text) w += GlyphWidth(GlyphOf(c), s);
    return w + s.gap * int(text.size() - 1);
}

// Sets the text with its top-left at (x, y); `width`, when given, is reached by widening the
// spaces, so that a line spans exactly the box it is meant to fill.
void DrawText(Picture& p, int x, int y, std::string_view text, const Style& s, std::uint8_t index,
              int width = 0) {
    int spare = width ? width - TextWidth(text, s) : 0;
    const int spaces = int(std::count(text.begin(), text.end(), ' '));
    if (spare < 0 || (spare > 0 && spaces == 0))
        throw std::runtime_error("text does not fit: " + std::string(text));
    for (std::size_t i = 0; i < text.size(); ++i) {
        const Glyph& g = GlyphOf(text[i]);
        int py = y;
        for (int row = 0; row < 9; ++row) {
            for (int k = 0; k < s.rowHeights[row]; ++k, ++py) {
                if (g.rows[row].empty()) continue;
                for (int col = 0; col < int(g.rows[row].size()); ++col) {
                    if (g.rows[row][col] != '#') continue;
                    const int px = x + col * s.colScale;
                    for (int d = 0; d < s.colScale + (s.bold ? 1 : 0); ++d)
                        p.Set(px + d, py, index);
                }
            }
        }
        x += GlyphWidth(g, s) + s.gap;
        if (text[i] == ' ' && spare > 0) {
            const int extra = (spare + spaces - 1) / spaces;  // earlier spaces take the remainder
            x += std::min(extra, spare);
            spare -= std::min(extra, spare);
        }
    }
}

// [SECTION] Drawing helpers ----------------------------------------------------------------------

struct Point {
    double x, y;
};

// Fills the pixels whose centres lie inside the polygon (even-odd).
void FillPolygon(Picture& p, const std::vector<Point>& poly, std::uint8_t index) {
    for (int y = 0; y < p.Height(); ++y) {
        const double cy = y + 0.5;
        std::vector<double> xs;
        for (std::size_t i = 0; i < poly.size(); ++i) {
            const Point a = poly[i], b = poly[(i + 1) % poly.size()];
            if ((a.y <= cy) != (b.y <= cy))
                xs.push_back(a.x + (cy - a.y) * (b.x - a.x) / (b.y - a.y));
        }
        std::sort(xs.begin(), xs.end());
        for (std::size_t i = 0; i + 1 < xs.size(); i += 2)
            for (int x = int(std::ceil(xs[i] - 0.5)); x + 0.5 < xs[i + 1]; ++x) p.Set(x, y, index);
    }
}

// Rows of ASCII art: each character maps to an index through `key` ("c=i" pairs); others are left.
void DrawArt(Picture& p, int x0, int y0, std::initializer_list<std::string_view> rows,
             std::initializer_list<std::pair<char, std::uint8_t>> key) {
    int y = y0;
    for (std::string_view row : rows) {
        for (int x = 0; x < int(row.size()); ++x)
            for (auto [c, index] : key)
                if (row[x] == c) p.Set(x0 + x, y, index);
        ++y;
    }
}

Bytes Dib4(const Picture& p, const std::vector<Rgb>& colours, std::uint32_t coloursUsed) {
    Bytes dib;
    const std::uint32_t size = RowBytes(p.Width(), 4) * p.Height();
    PutDibHeader(dib, {p.Width(), p.Height(), 4, size, coloursUsed, 16});
    PutColours(dib, colours);
    PutRows(dib, p, 4);
    return dib;
}

// [SECTION] ABOUTBMP -----------------------------------------------------------------------------

void WriteAboutBmp(const std::filesystem::path& dir) {
    enum : std::uint8_t { kBlack, kWhite, kRed, kGreen, kBlue };
    std::vector<Rgb> colours(16, Rgb{0, 0, 0});
    colours[kWhite] = {255, 255, 255};
    colours[kRed] = {255, 0, 0};
    colours[kGreen] = {0, 255, 0};
    colours[kBlue] = {0, 0, 255};

    Picture p(132, 30, kWhite);
    DrawText(p, 6, 2, "Karolux 2.0", kTitle, kBlack, 121);            // x 6 to 126, y 2 to 16
    DrawText(p, 6, 19, "Karolux team, 2026-12", kSmall, kBlack, 81);  // x 6 to 86, y 19 to 27
    // The mark: three bars, each solid and then running out in dots.
    DrawArt(p, 90, 18,
            {
                "rrrrrrrrrrrrrrrr.r.r",
                "rrrrrrrrrrrrrrrr..r.",
                "rrrrrrrrrrrrrrrr.r.r",
                "ggggggggggggg.g.g..g",
                "gggggggggggggg.g..g.",
                "ggggggggggggg.g.g..g",
                "bbbbbbbbbbb.b..b...b",
                "bbbbbbbbbbbb.b...b..",
                "bbbbbbbbbbb.b..b...b",
            },
            {{'r', kRed}, {'g', kGreen}, {'b', kBlue}});
    WriteFile(dir / "aboutbmp.bmp", BmpFile(Dib4(p, colours, 16)));
}

// [SECTION] WARNING ------------------------------------------------------------------------------

void WriteWarning(const std::filesystem::path& dir) {
    const std::vector<Rgb> colours = {
        {0, 0, 0},       {184, 0, 0},   {0, 188, 0},   {184, 188, 0},
        {0, 0, 184},     {184, 0, 184}, {0, 188, 184}, {192, 192, 192},
        {128, 128, 128}, {248, 0, 0},   {0, 252, 0},   {248, 252, 0},
        {0, 0, 248},     {248, 0, 248}, {0, 252, 248}, {255, 255, 255},
    };
    constexpr std::uint8_t kBlack = 0, kRed = 9, kYellow = 11;

    Picture p(229, 64, kYellow);
    // The frame: one pixel wide, (2, 2) to (226, 61).
    p.FillBox(2, 2, 226, 2, kRed);
    p.FillBox(2, 61, 226, 61, kRed);
    p.FillBox(2, 2, 2, 61, kRed);
    p.FillBox(226, 2, 226, 61, kRed);

    // The triangle, x 9 to 58 and y 11 to 52: row i spans 33 - d to 34 + d, d growing to 24 at
    // the base; the outline is 3 pixels across on the sides and 3 rows deep at the base.
    for (int y = 11; y <= 52; ++y) {
        const int d = (y - 11) * 24 / 41;
        const int left = 33 - d, right = 34 + d;
        if (y >= 50 || right - left + 1 <= 6) {
            p.FillBox(left, y, right, y, kBlack);
        } else {
            p.FillBox(left, y, left + 2, y, kBlack);
            p.FillBox(right - 2, y, right, y, kBlack);
        }
    }
    // The lightning bolt inside it.
    FillPolygon(p, {{33, 24}, {38, 24}, {34, 33}, {39, 33}, {30, 47}, {32, 38}, {28, 38}}, kBlack);

    DrawText(p, 70, 10, "WARNING!", kHeading, kRed);  // x 70 to 134, y 10 to 22
    DrawText(p, 68, 28, "Dangerous high voltage in your", kSmallTall, kBlack);
    DrawText(p, 68, 41, "monitor can kill you: be careful!", kSmallTall, kBlack);
    WriteFile(dir / "warning.bmp", BmpFile(Dib4(p, colours, 0)));
}

// [SECTION] Icon ---------------------------------------------------------------------------------

void WriteIconFile(const std::filesystem::path& dir) {
    enum : std::uint8_t {
        kBlack,
        kDarkRed,
        kDarkGreen,
        kOlive,
        kDarkBlue,
        kPurple,
        kTeal,
        kGray,
        kLightGray,
        kRed,
        kGreen,
        kYellow,
        kBlue,
        kMagenta,
        kCyan,
        kWhite,
    };
    const std::vector<Rgb> colours = {
        {0, 0, 0},       {128, 0, 0},   {0, 128, 0},   {128, 128, 0},
        {0, 0, 128},     {128, 0, 128}, {0, 128, 128}, {128, 128, 128},
        {192, 192, 192}, {255, 0, 0},   {0, 255, 0},   {255, 255, 0},
        {0, 0, 255},     {255, 0, 255}, {0, 255, 255}, {255, 255, 255},
    };

    // The test card in 32 x 32: a gray field ruled every fourth pixel, and a disc of radius 15
    // about the centre with a white rim, holding the card's rows from top to bottom.
    Picture p(32, 32, kGray);
    auto grid = [](int x, int y) { return x % 4 == 0 || y % 4 == 0; };
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
            const double d = std::hypot(x + 0.5 - 16, y + 0.5 - 16);
            std::uint8_t c = grid(x, y) ? kLightGray : kGray;
            if (d <= 15) c = kWhite;
            if (d <= 14) {
                c = kBlack;
                if (y >= 3 && y <= 6) c = (x / 2) % 2 ? kWhite : kBlack;       // bars
                if (y >= 7 && y <= 8) c = (x / 2) % 2 ? kLightGray : kGray;    // gray pairs
                if (y >= 9 && y <= 10) c = (x + y) % 2 ? kWhite : kBlack;      // checker
                if (y >= 11 && y <= 16) c = grid(x, y) ? kLightGray : kBlack;  // bands and grid
                if (y >= 17 && y <= 19) {                                      // gray ramp
                    constexpr std::uint8_t kRamp[] = {kBlack, kGray, kLightGray, kWhite};
                    c = kRamp[std::clamp((x - 4) / 6, 0, 3)];
                }
                if (y >= 20 && y <= 23) {  // swatches
                    constexpr std::uint8_t kSwatch[] = {kRed, kGreen, kBlue, kWhite, kGray};
                    c = kSwatch[std::clamp((x - 3) * 5 / 26, 0, 4)];
                }
                if (y >= 24 && y <= 26) c = (x >= 13 && x <= 18) ? kRed : kYellow;  // yellow bar
            }
            p.Set(x, y, c);
        }
    }

    Bytes image;
    PutDibHeader(image, {32, 64, 4, 512, 0, 0});  // the height counts the colour rows and the mask
    PutColours(image, colours);
    PutRows(image, p, 4);
    image.insert(image.end(), 32 * 4, 0);  // the mask: fully opaque

    // An icon file with one entry; its planes and bit count are 4 and 1.
    Bytes ico;
    Put16(ico, 0);
    Put16(ico, 1);  // icon
    Put16(ico, 1);  // one image
    Put8(ico, 32);
    Put8(ico, 32);
    Put8(ico, 16);
    Put8(ico, 0);
    Put16(ico, 4);
    Put16(ico, 1);
    Put32(ico, std::uint32_t(image.size()));
    Put32(ico, 6 + 16);
    ico.insert(ico.end(), image.begin(), image.end());
    WriteFile(dir / "karolux.ico", ico);
}

}  // namespace

void WritePictures(const std::filesystem::path& dir) {
    WriteAboutBmp(dir);
    WriteWarning(dir);
}

void WriteIcon(const std::filesystem::path& dir) {
    WriteIconFile(dir);
}

}  // namespace mkres
