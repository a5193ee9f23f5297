// The embedded resources byte for byte: every expected byte is worked out here from the layout
// rules of each format, not taken from the generators.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/resources.h"
#include "resources/karolux_resources.h"

using namespace platform;

namespace {

using Bytes = std::vector<std::uint8_t>;

// Appends the low `size` bytes of v, lowest first, and drops whatever lies above them: Le(out,
// 0x8001, 2) appends 01 80. Size must stay at 4 or less, since a shift of 32 bits or more on this
// type is undefined.
void Le(Bytes& out, std::uint32_t v, int size) {
    for (int i = 0; i < size; ++i) out.push_back(std::uint8_t(v >> (8 * i)));
}
// Strings are stored without a length, ended by one zero byte, so an empty string is a single 0.
void Str(Bytes& out, const std::string& s) {
    out.insert(out.end(), s.begin(), s.end());
    out.push_back(0);
}

// The 40-byte header with the fields that differ between the resources.
Bytes Header(std::int32_t w, std::int32_t h, int bits, std::uint32_t imageSize, std::uint32_t used,
             std::uint32_t important) {
    // The fields add up to 40 bytes: three of 4 bytes, two of 2 and six of 4. The order of the Le
    // calls is the layout itself, so none can be moved.
    Bytes b;
    for (std::uint32_t v : {40u, std::uint32_t(w), std::uint32_t(h)}) Le(b, v, 4);
    Le(b, 1, 2);
    Le(b, bits, 2);
    for (std::uint32_t v : {0u, imageSize, 0u, 0u, used, important}) Le(b, v, 4);
    return b;
}

struct Rgb {
    int r, g, b;
};
// Palette entries are four bytes in the order blue, green, red, zero, so {255, 0, 0} becomes 00 00
// FF 00.
void Colours(Bytes& out, const std::vector<Rgb>& colours) {
    for (const Rgb& c : colours)
        for (int v : {c.b, c.g, c.r, 0}) out.push_back(std::uint8_t(v));
}

// Copies the bytes into a vector so that they can be compared with the expected ones directly.
Bytes Find(WORD type, WORD number) {
    const auto s = FindResource(resources::KaroluxInstance(), type, number);
    return Bytes(s.begin(), s.end());
}

// The pixel index at (x, y) from the top left of a 4-bit bottom-up image.
int Nibble(const Bytes& dib, std::size_t pixelsAt, int w, int h, int x, int y) {
    // Rows are padded to a multiple of four bytes, and the last row of the picture is stored
    // first. With w = 132 and h = 30 the stride is 68, so pixel (3, 0) from offset 104 lies in
    // byte 104 + 29 * 68 + 1 = 2077. The left pixel of each pair is the high half of its byte.
    // Nothing is bounds-checked here, so callers assert the size of the data first.
    const std::size_t stride = (std::size_t(w) * 4 + 31) / 32 * 4;
    const std::uint8_t byte = dib[pixelsAt + std::size_t(h - 1 - y) * stride + std::size_t(x / 2)];
    return x % 2 ? byte & 15 : byte >> 4;
}

// Corners are inclusive. The starting values are inverted, so the first Add sets all four, and a
// box that never received a pixel keeps x1 = -1.
struct Box {
    int x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1;
    void Add(int x, int y) {
        x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
    }
    bool operator==(const Box&) const = default;
};
// Lets a failed EXPECT_EQ print the corners instead of raw memory.
std::ostream& operator<<(std::ostream& os, const Box& b) {
    return os << "(" << b.x0 << ", " << b.y0 << ")-(" << b.x1 << ", " << b.y1 << ")";
}

// The bounding box of the pixels in [x0, x1] x [y0, y1] that `match` selects.
Box Ink(const std::function<int(int, int)>& index, int x0, int y0, int x1, int y1,
        const std::function<bool(int)>& match) {
    // When nothing matches, the box comes back in its inverted starting state, which equals no
    // real rectangle.
    Box b;
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x)
            if (match(index(x, y))) b.Add(x, y);
    return b;
}

// -------------------------------------------------------------------------------------------------

TEST(ResourceBytes, PatternBitmapsFollowTheirRules) {
    // The palette index packs three bits of red, three of green and two of blue, from the top
    // down. The red and green levels must stay a table: rounding multiples of 255 / 7 would give
    // 36 and 73 where it holds 37 and 72.
    constexpr int kRG[8] = {0, 37, 72, 109, 146, 182, 219, 255};
    constexpr int kB[4] = {0, 85, 170, 255};
    std::vector<Rgb> cube;
    for (int i = 0; i < 256; ++i) cube.push_back({kRG[(i >> 5) & 7], kRG[(i >> 2) & 7], kB[i & 3]});
    // Spot checks on the cube built above, so that a slip in the shifts shows up here and not as a
    // long byte mismatch below.
    EXPECT_EQ(cube[0xE0].r, 255);
    EXPECT_EQ(cube[0x1C].g, 255);
    EXPECT_EQ(cube[0x03].b, 255);
    EXPECT_EQ(cube[0xFF].r + cube[0xFF].g + cube[0xFF].b, 3 * 255);

    struct Row {
        WORD number;
        const char* name;
        // Yields a palette index, not a colour: 0xE0 is full red only because of how the cube is
        // ordered.
        std::function<std::uint8_t(int, int)> index;  // at (x, y) from the top left as shown
    };
    const Row rows[] = {
        {3, "DIBP_GRAY1", [](int x, int y) { return (x + y) % 2 ? 0xFF : 0x00; }},
        {4, "DIBP_GRAY2", [](int x, int y) { return (x / 2 + y / 2) % 2 ? 0xFF : 0x00; }},
        {6, "DIBP_RED", [](int x, int y) { return (x + y) % 2 ? 0x00 : 0xE0; }},
        {5, "DIBP_GREEN", [](int x, int y) { return (x + y) % 2 ? 0x00 : 0x1C; }},
        {2, "DIBP_BLUE", [](int x, int y) { return (x + y) % 2 ? 0x00 : 0x03; }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Eight pixels of one byte each already fill a multiple of four, so rows need no padding
        // and the image is 64 bytes.
        Bytes expected = Header(8, 8, 8, 64, 0, 256);
        Colours(expected, cube);
        // The row order matters even for a checkerboard: the first stored row is y = 7, so
        // DIBP_GRAY1 begins with 0xFF although its top left pixel is 0x00.
        for (int stored = 0; stored < 8; ++stored)  // bottom row first
            for (int x = 0; x < 8; ++x) expected.push_back(row.index(x, 7 - stored));
        ASSERT_EQ(expected.size(), 40u + 1024 + 64);
        EXPECT_EQ(Find(RT_BITMAP, row.number), expected);
    }
}

TEST(ResourceBytes, NameTableListsTheSevenBitmapsInOrder) {
    const std::pair<int, std::string> names[] = {
        {1, "ABOUTBMP"},   {2, "DIBP_BLUE"}, {3, "DIBP_GRAY1"}, {4, "DIBP_GRAY2"},
        {5, "DIBP_GREEN"}, {6, "DIBP_RED"},  {7, "WARNING"},
    };
    Bytes expected;
    for (const auto& [number, name] : names) {
        // The length counts its own two bytes, the type, the number, an empty string and the name
        // with its zero. DIBP_BLUE gives 2 + 2 + 2 + 1 + 9 + 1 = 17.
        Le(expected, 2 + 2 + 2 + 1 + std::uint32_t(name.size()) + 1, 2);
        Le(expected, 2, 2);
        Le(expected, 0x8000 | number, 2);
        expected.push_back(0);
        Str(expected, name);
    }
    // A zero length ends the table.
    Le(expected, 0, 2);

    const std::span<const Resource> all = resources::KaroluxResources();
    int tables = 0;
    for (const Resource& r : all) {
        if (r.type != RT_NAMETABLE) continue;
        ++tables;
        EXPECT_EQ(Bytes(r.bytes.begin(), r.bytes.end()), expected);
    }
    // Without this count the test would pass when no name table exists, because the loop would
    // compare nothing.
    EXPECT_EQ(tables, 1);
    // The first entry spelt out: 16 bytes, bitmap, 0x8001, "", "ABOUTBMP".
    const Bytes first = {0x10, 0,   0x02, 0,   0x01, 0x80, 0,   'A',
                         'B',  'O', 'U',  'T', 'B',  'M',  'P', 0};
    EXPECT_TRUE(std::equal(first.begin(), first.end(), expected.begin()));
}

TEST(ResourceBytes, TheModuleHoldsExactlyTheProgramsResources) {
    // Both lists are sorted, so the order of the resources does not matter, but a duplicate still
    // makes them differ.
    std::vector<std::pair<int, int>> held;
    for (const Resource& r : resources::KaroluxResources()) held.emplace_back(r.type, r.number);
    std::sort(held.begin(), held.end());
    std::vector<std::pair<int, int>> expected = {
        {RT_ICON, 1}, {RT_DIALOG, 100}, {RT_GROUP_ICON, 101}};
    for (int n = 1; n <= 7; ++n) expected.emplace_back(RT_BITMAP, n);
    std::sort(expected.begin(), expected.end());
    // Name tables are dropped here because the test above checks their number and content.
    held.erase(
        std::remove_if(held.begin(), held.end(), [](auto p) { return p.first == RT_NAMETABLE; }),
        held.end());
    EXPECT_EQ(held, expected);
}

TEST(ResourceBytes, AboutBmpHeaderColoursAndLayout) {
    const Bytes dib = Find(RT_BITMAP, 1);
    // 132 pixels of 4 bits take 66 bytes, padded to 68, and 30 such rows make 2040.
    Bytes head = Header(132, 30, 4, 2040, 16, 16);
    std::vector<Rgb> colours(16, Rgb{0, 0, 0});
    colours[1] = {255, 255, 255};
    colours[2] = {255, 0, 0};
    colours[3] = {0, 255, 0};
    colours[4] = {0, 0, 255};
    Colours(head, colours);
    // The size has to be asserted before std::equal and Nibble, which both read dib without
    // checking its length.
    ASSERT_EQ(dib.size(), 40u + 64 + 30 * 68);
    ASSERT_TRUE(std::equal(head.begin(), head.end(), dib.begin()));

    auto at = [&](int x, int y) { return Nibble(dib, 104, 132, 30, x, y); };
    auto is = [](int i) { return [i](int v) { return v == i; }; };
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 132; ++x) ASSERT_LE(at(x, y), 4) << x << ", " << y;
    // Title, author line and mark fill their boxes, and nothing lies outside them.
    EXPECT_EQ(Ink(at, 0, 0, 131, 17, is(0)), (Box{6, 2, 126, 16}));
    EXPECT_EQ(Ink(at, 0, 18, 88, 29, is(0)), (Box{6, 19, 86, 27}));
    EXPECT_EQ(Ink(at, 0, 0, 131, 29, [](int v) { return v >= 2; }), (Box{90, 18, 109, 26}));
    // The boxes above give only outer limits within the areas searched, so this pass proves that
    // every other pixel is white, including black strays to the right of the author line.
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 132; ++x) {
            const bool inBox = (x >= 6 && x <= 126 && y >= 2 && y <= 16) ||
                               (x >= 6 && x <= 86 && y >= 19 && y <= 27) ||
                               (x >= 90 && x <= 109 && y >= 18 && y <= 26);
            if (!inBox) {
                ASSERT_EQ(at(x, y), 1) << "not white at " << x << ", " << y;
            }
        }
    // Each bar: its own colour only, solid from x = 90 for 11 to 16 pixels, then dotted to x = 109.
    for (int bar = 0; bar < 3; ++bar) {
        // Bar 0 is colour 2 on rows 18 to 20, bar 1 colour 3 on rows 21 to 23, bar 2 colour 4 on
        // rows 24 to 26.
        const int colour = 2 + bar;
        for (int y = 18 + 3 * bar; y < 21 + 3 * bar; ++y) {
            SCOPED_TRACE("row " + std::to_string(y));
            // The walk to the right ends by x = 110 at the latest, since the loop above has
            // already asserted that column to be white.
            int solid = 0;
            while (at(90 + solid, y) == colour) ++solid;
            EXPECT_GE(solid, 11);
            EXPECT_LE(solid, 16);
            int dots = 0;
            for (int x = 90 + solid; x <= 109; ++x) {
                EXPECT_TRUE(at(x, y) == colour || at(x, y) == 1);
                dots += at(x, y) == colour;
            }
            EXPECT_GE(dots, 1);
            // With 11 solid pixels, 9 are left up to x = 109, so at most 4 of them may be dots.
            EXPECT_LE(2 * dots, 109 - 90 - solid + 1);  // sparse: at most half the rest
        }
    }
}

TEST(ResourceBytes, WarningHeaderColoursAndLayout) {
    const Bytes dib = Find(RT_BITMAP, 7);
    // 229 pixels need 114.5 bytes, padded to 116, and 64 rows make 7424.
    Bytes head = Header(229, 64, 4, 7424, 0, 16);
    // Index 7 is the lighter gray and 8 the darker here, the reverse of the icon's palette, so the
    // two tables are not interchangeable.
    Colours(head, {{0, 0, 0},
                   {184, 0, 0},
                   {0, 188, 0},
                   {184, 188, 0},
                   {0, 0, 184},
                   {184, 0, 184},
                   {0, 188, 184},
                   {192, 192, 192},
                   {128, 128, 128},
                   {248, 0, 0},
                   {0, 252, 0},
                   {248, 252, 0},
                   {0, 0, 248},
                   {248, 0, 248},
                   {0, 252, 248},
                   {255, 255, 255}});
    ASSERT_EQ(dib.size(), 40u + 64 + 64 * 116);
    ASSERT_TRUE(std::equal(head.begin(), head.end(), dib.begin()));

    constexpr int kBlack = 0, kRed = 9, kYellow = 11;
    auto at = [&](int x, int y) { return Nibble(dib, 104, 229, 64, x, y); };
    auto is = [](int i) { return [i](int v) { return v == i; }; };
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 229; ++x) {
            const int v = at(x, y);
            ASSERT_TRUE(v == kBlack || v == kRed || v == kYellow) << x << ", " << y;
            // The frame and its yellow margin.
            const bool inside = x >= 2 && x <= 226 && y >= 2 && y <= 61;
            const bool onFrame = inside && (x == 2 || x == 226 || y == 2 || y == 61);
            if (!inside) {
                ASSERT_EQ(v, kYellow) << "margin at " << x << ", " << y;
            }
            if (onFrame) {
                ASSERT_EQ(v, kRed) << "frame at " << x << ", " << y;
            }
        }
    // The search starts at 3 and ends at 225 and 60 to leave out the frame, which is red too and
    // would stretch the box.
    EXPECT_EQ(Ink(at, 3, 3, 225, 60, is(kRed)), (Box{70, 10, 134, 22}));  // "WARNING!"
    EXPECT_EQ(Ink(at, 3, 3, 64, 60, is(kBlack)), (Box{9, 11, 58, 52}));   // the triangle
    // The black ink right of the triangle is measured in two bands, split at row 40. Only the
    // left, top and bottom edges are fixed; the right edge is left open.
    EXPECT_EQ(Ink(at, 65, 3, 225, 39, is(kBlack)).x0, 68);
    EXPECT_EQ(Ink(at, 65, 3, 225, 39, is(kBlack)).y0, 28);
    EXPECT_EQ(Ink(at, 65, 3, 225, 39, is(kBlack)).y1, 38);
    EXPECT_EQ(Ink(at, 65, 40, 225, 60, is(kBlack)).x0, 68);
    EXPECT_EQ(Ink(at, 65, 40, 225, 60, is(kBlack)).y0, 41);
    EXPECT_EQ(Ink(at, 65, 40, 225, 60, is(kBlack)).y1, 51);
    // The bolt: black inside the triangle's outline, on its middle rows.
    EXPECT_GT(Ink(at, 20, 20, 47, 45, is(kBlack)).x1, 0);
}

TEST(ResourceBytes, IconGroupAndImage) {
    Bytes group;
    for (std::uint32_t v : {0u, 1u, 1u}) Le(group, v, 2);  // reserved, icon, one entry
    for (std::uint8_t v : {32, 32, 16, 0}) group.push_back(v);
    Le(group, 4, 2);  // planes
    Le(group, 1, 2);  // bits per pixel
    // This must equal the size of the icon image: 40 for the header, 64 for the palette, 512 for
    // the colours and 128 for the mask.
    Le(group, 744, 4);
    Le(group, 1, 2);  // image 1
    EXPECT_EQ(Find(RT_GROUP_ICON, 101), group);

    const Bytes image = Find(RT_ICON, 1);
    ASSERT_EQ(image.size(), 744u);
    // The header's height is 64 for a 32-pixel icon because it counts the colour rows and the mask
    // rows together.
    Bytes head = Header(32, 64, 4, 512, 0, 0);
    Colours(head, {{0, 0, 0},
                   {128, 0, 0},
                   {0, 128, 0},
                   {128, 128, 0},
                   {0, 0, 128},
                   {128, 0, 128},
                   {0, 128, 128},
                   {128, 128, 128},
                   {192, 192, 192},
                   {255, 0, 0},
                   {0, 255, 0},
                   {255, 255, 0},
                   {0, 0, 255},
                   {255, 0, 255},
                   {0, 255, 255},
                   {255, 255, 255}});
    EXPECT_TRUE(std::equal(head.begin(), head.end(), image.begin()));
    // One bit per pixel gives 4 bytes a row and 128 for 32 rows, stored after the colours.
    EXPECT_TRUE(std::all_of(image.end() - 128, image.end(), [](std::uint8_t b) { return b == 0; }))
        << "the mask is fully opaque";
    // Looking up by the group's number must lead to the same bytes as asking for image 1 directly.
    const auto found = FindIconImage(resources::KaroluxInstance(), 101);
    EXPECT_EQ(Bytes(found.begin(), found.end()), image);

    // The test card in small: gray and light gray ruling in the corners, a white rim, the colours.
    auto at = [&](int x, int y) { return Nibble(image, 104, 32, 32, x, y); };
    for (auto [x, y] : {std::pair{0, 0}, {31, 0}, {0, 31}, {31, 31}})
        EXPECT_TRUE(at(x, y) == 7 || at(x, y) == 8) << x << ", " << y;
    EXPECT_EQ(at(16, 1), 15);
    // Counts the pixels of each palette index. The listed ones must occur; the others are left
    // unchecked.
    std::vector<int> used(16);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) used[std::size_t(at(x, y))]++;
    for (int c : {0, 7, 8, 9, 10, 11, 12, 15}) EXPECT_GT(used[std::size_t(c)], 0) << c;
}

TEST(ResourceBytes, AboutDialogTemplate) {
    // The template is packed with no alignment between fields or items, so each control starts
    // right after the last byte of what precedes it.
    Bytes expected;
    Le(expected, 0x80000000 | 0x00C00000 | 0x00080000 | 0x80 | 0x40, 4);
    expected.push_back(2);  // items
    for (std::uint32_t v : {20u, 22u, 168u, 177u}) Le(expected, v, 2);
    expected.push_back(0);  // no menu
    expected.push_back(0);  // the standard class
    Str(expected, "About");
    Le(expected, 8, 2);
    Str(expected, "Helv");
    // OK: (114, 159) 50 x 14, id 1, child, visible, tab stop, default push button; a button.
    for (std::uint32_t v : {114u, 159u, 50u, 14u, 1u}) Le(expected, v, 2);
    Le(expected, 0x40000000 | 0x10000000 | 0x00010000 | 0x1, 4);
    expected.push_back(0x80);
    Str(expected, "OK");
    expected.push_back(0);
    // The icon: (6, 3) 18 x 20, id 101, child, visible, icon; a static showing icon 101.
    for (std::uint32_t v : {6u, 3u, 18u, 20u, 101u}) Le(expected, v, 2);
    Le(expected, 0x40000000 | 0x10000000 | 0x3, 4);
    expected.push_back(0x82);
    // 0xFF announces a two-byte number in the place where the OK button has its text.
    expected.push_back(0xFF);
    Le(expected, 101, 2);
    expected.push_back(0);
    EXPECT_EQ(Find(RT_DIALOG, 100), expected);
}

}  // namespace
