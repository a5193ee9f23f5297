// Modules, bitmap loading by name, icons and dialog templates, and what malformed input gives.
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "platform/desktop.h"
#include "platform/gdi.h"
#include "platform/resources.h"
#include "platform/surface.h"
#include "resources/karolux_resources.h"

using namespace platform;

namespace {

using Bytes = std::vector<std::uint8_t>;
constexpr COLORREF kBack = 0x123456;  // a colour no bitmap here holds

// Appends the low size bytes of v, least significant first, as the resource formats store numbers:
// Le(b, 0x8001, 2) appends 01 80. A size above 4 would shift a 32-bit value by 32 bits, which is
// undefined.
void Le(Bytes& out, std::uint32_t v, int size) {
    for (int i = 0; i < size; ++i) out.push_back(std::uint8_t(v >> (8 * i)));
}

// The bitmap's pixels, read by copying it onto a surface two pixels larger each way; the margin
// keeps kBack when the bitmap has exactly the size asked for.
struct Read {
    int w, h;
    std::vector<COLORREF> pixels;  // (w + 2) x (h + 2)
    COLORREF at(int x, int y) const { return pixels[std::size_t(y) * (w + 2) + x]; }
};
Read ReadBitmap(HBITMAP bmp, int w, int h) {
    Surface surface(w + 2, h + 2, kBack);
    {
        SurfaceDC dc(surface);
        const HDC mem = CreateCompatibleDC(0);
        const HGDIOBJ old = SelectObject(mem, bmp);
        // Two columns and two rows more than expected are asked for, so a bitmap larger than w x h
        // spills into the margin. Where the source has no bitmap, kBack is left standing.
        BitBlt(dc.get(), 0, 0, std::int16_t(w + 2), std::int16_t(h + 2), mem, 0, 0, SRCCOPY);
        // The bitmap is taken out of the context before the context goes, so that the caller can
        // delete it.
        SelectObject(mem, old);
        DeleteDC(mem);
    }
    Read r{w, h, {}};
    for (int y = 0; y < h + 2; ++y)
        for (int x = 0; x < w + 2; ++x) r.pixels.push_back(surface.PixelAt(x, y));
    return r;
}
// Demands kBack in the margin and any other colour inside. A bitmap too small leaves kBack inside,
// one too large overwrites the margin. For 3 x 2 the loops look at 5 x 4 = 20 pixels, 6 of them
// inside.
bool ExactSize(const Read& r) {
    for (int y = 0; y < r.h + 2; ++y)
        for (int x = 0; x < r.w + 2; ++x)
            if ((x >= r.w || y >= r.h) != (r.at(x, y) == kBack)) return false;
    return true;
}

// A module of its own: a name table naming bitmap 1 "PIC", and that bitmap.
struct TestModule {
    Bytes nameTable, dib;
    std::vector<Resource> resources;
    HINSTANCE instance = 0;

    explicit TestModule(Bytes bitmap) : dib(std::move(bitmap)) {
        // The entry's length counts itself: 2 bytes of length, 2 of type, 2 of number, 4 for a
        // zero byte and PIC, and 1 closing zero make 11.
        Le(nameTable, 11, 2);
        Le(nameTable, RT_BITMAP, 2);
        // The high bit marks a number, so 0x8001 refers to bitmap 1, the number the second
        // resource below has.
        Le(nameTable, 0x8001, 2);
        // The explicit length of 4 is needed because the text starts with a zero byte, where a
        // plain literal would end at once.
        for (char c : std::string("\0PIC", 4)) nameTable.push_back(std::uint8_t(c));
        nameTable.push_back(0);
        Le(nameTable, 0, 2);
        resources = {{RT_NAMETABLE, 1, nameTable}, {RT_BITMAP, 1, dib}};
        instance = RegisterModule(resources);
    }
};

// A 3 x 2 picture, 4 bits a pixel: an odd width pads each 2-byte row to 4 bytes, and the left
// pixel of each byte is its high half. Shown top row first: indices 1 2 3 / 4 5 0.
Bytes FourBitFixture() {
    Bytes b;
    for (std::uint32_t v : {40u, 3u, 2u}) Le(b, v, 4);
    Le(b, 1, 2);
    Le(b, 4, 2);
    // Compression 0, then 8 bytes of pixels (2 rows of 4), two resolution fields, and 6 colours
    // used and important. They fill bytes 16 to 39, which puts the colour table at 40 and the
    // pixels at 40 + 6 * 4 = 64.
    for (std::uint32_t v : {0u, 8u, 0u, 0u, 6u, 6u}) Le(b, v, 4);
    const std::uint8_t colours[6][3] = {{0, 0, 0},   {255, 0, 0},  {0, 255, 0},
                                        {0, 0, 255}, {10, 20, 30}, {200, 100, 50}};
    for (auto& c : colours) b.insert(b.end(), {c[2], c[1], c[0], 0});  // blue, green, red, 0
    // The padding 0xEE is index 14 twice, which a table of six colours lacks, so a decoder that
    // took padding for pixels could not give the expected picture. The fixture ends at 72 bytes.
    b.insert(b.end(), {0x45, 0x00, 0xEE, 0xEE});                       // bottom row: 4 5 0, pad
    b.insert(b.end(), {0x12, 0x30, 0xEE, 0xEE});                       // top row: 1 2 3, pad
    return b;
}

// Counts misuses from zero for each test and demands none at the end, so the tests with bad names,
// bad instances and malformed bytes also require that such input is not counted as misuse.
struct Resources : ::testing::Test {
    void SetUp() override { ResetDiagnostics(); }
    void TearDown() override { EXPECT_EQ(GetDiagnostics().misuses, 0); }
};

// -------------------------------------------------------------------------------------------------

TEST_F(Resources, ModulesAreRegisteredOncePerSpan) {
    // Two arrays with equal contents: the handle goes by which array is registered, not by what it
    // holds, so a gives the same handle twice and b another.
    const Resource a[] = {{RT_DIALOG, 7, {}}};
    const Resource b[] = {{RT_DIALOG, 7, {}}};
    const HINSTANCE ha = RegisterModule(a);
    EXPECT_NE(ha, 0);
    EXPECT_EQ(RegisterModule(a), ha);
    EXPECT_NE(RegisterModule(b), ha);
    EXPECT_EQ(resources::KaroluxInstance(), resources::KaroluxInstance());

    const HINSTANCE k = resources::KaroluxInstance();
    EXPECT_EQ(FindResource(k, RT_DIALOG, 100).size(), 66u);
    EXPECT_TRUE(FindResource(k, RT_DIALOG, 101).empty());
    EXPECT_TRUE(FindResource(k, RT_ICON, 100).empty());
    EXPECT_TRUE(FindResource(0, RT_DIALOG, 100).empty());
    EXPECT_TRUE(FindResource(0xFFFF, RT_DIALOG, 100).empty());
}

TEST_F(Resources, PatternBitmapsLoadAsTheirCheckers) {
    constexpr COLORREF kBlack = 0, kWhite = 0xFFFFFF;
    struct Row {
        const char* name;
        std::function<COLORREF(int, int)> pixel;
    };
    // DIBP_GRAY2 has squares of 2 x 2 pixels: at (2, 0) the sum is 1 + 0, odd, so white; at (2, 2)
    // it is 1 + 1, even, so black. The others alternate at each pixel.
    const Row rows[] = {
        {"DIBP_GRAY1", [](int x, int y) { return (x + y) % 2 ? kWhite : kBlack; }},
        {"DIBP_GRAY2", [](int x, int y) { return (x / 2 + y / 2) % 2 ? kWhite : kBlack; }},
        {"DIBP_RED", [](int x, int y) { return (x + y) % 2 ? kBlack : RGB(255, 0, 0); }},
        {"DIBP_GREEN", [](int x, int y) { return (x + y) % 2 ? kBlack : RGB(0, 255, 0); }},
        {"DIBP_BLUE", [](int x, int y) { return (x + y) % 2 ? kBlack : RGB(0, 0, 255); }},
    };
    const int objects = LiveObjectCount();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const HBITMAP bmp = LoadBitmap(resources::KaroluxInstance(), row.name);
        ASSERT_NE(bmp, 0);
        EXPECT_EQ(LiveObjectCount(), objects + 1);
        const Read r = ReadBitmap(bmp, 8, 8);
        EXPECT_TRUE(ExactSize(r));
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) EXPECT_EQ(r.at(x, y), row.pixel(x, y)) << x << ", " << y;
        DeleteObject(bmp);
        EXPECT_EQ(LiveObjectCount(), objects);
    }
}

TEST_F(Resources, FourBitBitmapsDecodeThroughTheirColourTable) {
    TestModule m(FourBitFixture());
    const HBITMAP bmp = LoadBitmap(m.instance, "PIC");
    ASSERT_NE(bmp, 0);
    const Read r = ReadBitmap(bmp, 3, 2);
    EXPECT_TRUE(ExactSize(r));
    // The top row comes first here although the fixture stores it last. Index 4 has three
    // different channels, so a decoder that swapped red and blue would give 30, 20, 10 and fail.
    const COLORREF expected[2][3] = {{RGB(255, 0, 0), RGB(0, 255, 0), RGB(0, 0, 255)},
                                     {RGB(10, 20, 30), RGB(200, 100, 50), RGB(0, 0, 0)}};
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) EXPECT_EQ(r.at(x, y), expected[y][x]) << x << ", " << y;
    DeleteObject(bmp);

    // The program's two pictures: their sizes and a few colours where the layout puts them.
    const HBITMAP about = LoadBitmap(resources::KaroluxInstance(), "ABOUTBMP");
    const Read a = ReadBitmap(about, 132, 30);
    EXPECT_TRUE(ExactSize(a));
    EXPECT_EQ(a.at(0, 0), 0xFFFFFFu);
    EXPECT_EQ(a.at(90, 18), RGB(255, 0, 0));
    EXPECT_EQ(a.at(90, 21), RGB(0, 255, 0));
    EXPECT_EQ(a.at(90, 24), RGB(0, 0, 255));
    DeleteObject(about);

    const HBITMAP warning = LoadBitmap(resources::KaroluxInstance(), "WARNING");
    const Read w = ReadBitmap(warning, 229, 64);
    EXPECT_TRUE(ExactSize(w));
    EXPECT_EQ(w.at(0, 0), RGB(248, 252, 0));
    // This point and the next lie 2 pixels in from opposite corners: 229 - 1 - 2 = 226 and 64 - 1
    // - 2 = 61.
    EXPECT_EQ(w.at(2, 2), RGB(248, 0, 0));
    EXPECT_EQ(w.at(226, 61), RGB(248, 0, 0));
    DeleteObject(warning);
}

TEST_F(Resources, UnknownNamesAndInstancesGiveNoBitmap) {
    const int objects = LiveObjectCount();
    const HINSTANCE k = resources::KaroluxInstance();
    // Near misses of real names are among these: another case, a last character missing, one
    // character too many. A lookup that ignored case or compared prefixes would find a bitmap.
    for (const char* name : {"aboutbmp", "DIBP_GRAY", "DIBP_GRAY10", "", "ICON"})
        EXPECT_EQ(LoadBitmap(k, name), 0) << name;
    EXPECT_EQ(LoadBitmap(k, nullptr), 0);
    EXPECT_EQ(LoadBitmap(0, "ABOUTBMP"), 0);
    EXPECT_EQ(LoadBitmap(0x7777, "ABOUTBMP"), 0);
    EXPECT_EQ(LiveObjectCount(), objects);
}

TEST_F(Resources, LoadBitmapIsRecordedWithTheBitmapsNumber) {
    CallRecorder rec;
    const HBITMAP bmp = LoadBitmap(resources::KaroluxInstance(), "DIBP_GRAY2");
    LoadBitmap(resources::KaroluxInstance(), "NONE");
    const auto calls = rec.CallsNamed("LoadBitmap");
    ASSERT_EQ(calls.size(), 2u);
    // The record holds the number the name resolved to, 4 for DIBP_GRAY2, or 0 when the name is
    // unknown.
    EXPECT_EQ(calls[0], (Call{"LoadBitmap", {resources::KaroluxInstance(), 4}, bmp}));
    EXPECT_EQ(calls[1], (Call{"LoadBitmap", {resources::KaroluxInstance(), 0}, 0}));
    DeleteObject(bmp);
}

TEST_F(Resources, MalformedBitmapsGiveNoBitmap) {
    struct Row {
        const char* what;
        std::size_t at;
        std::uint32_t value;
        int size;
    };
    // The index row writes at 40 + 24 + 4 = 68, past the header, six colours and the bottom row.
    // 0x17 there makes the top row's first pixels 1 and 7, and 7 is beyond the table. 17 colours
    // are one more than 4 bits can index.
    const Row rows[] = {
        {"header size 12", 0, 12, 4},
        {"width 0", 4, 0, 4},
        {"height 0", 8, 0, 4},
        {"top-down rows", 8, std::uint32_t(-2), 4},
        {"2 planes", 12, 2, 2},
        {"1 bit a pixel", 14, 1, 2},
        {"24 bits a pixel", 14, 24, 2},
        {"run-length compressed", 16, 2, 4},
        {"17 colours at 4 bits", 32, 17, 4},
        {"an index beyond the table", 40 + 24 + 4, 0x17, 1},
        {"header size past the end", 0, 0x10000, 4},
    };
    const int objects = LiveObjectCount();
    for (const Row& row : rows) {
        Bytes dib = FourBitFixture();
        for (int i = 0; i < row.size; ++i) dib[row.at + i] = std::uint8_t(row.value >> (8 * i));
        TestModule m(dib);
        EXPECT_EQ(LoadBitmap(m.instance, "PIC"), 0) << row.what;
        EXPECT_FALSE(DecodeDib(dib)) << row.what;
    }
    // Every truncation, down to nothing.
    const Bytes whole = FourBitFixture();
    // The length runs from 0 to 71 of 72 bytes. The cuts at 70 and 71 lose nothing but the top
    // row's padding and are still refused.
    for (std::size_t n = 0; n < whole.size(); ++n) {
        TestModule m(Bytes(whole.begin(), whole.begin() + std::ptrdiff_t(n)));
        EXPECT_EQ(LoadBitmap(m.instance, "PIC"), 0) << n << " bytes";
    }
    EXPECT_EQ(LiveObjectCount(), objects);
}

TEST_F(Resources, CorruptedResourcesNeverReadOutOfBounds) {
    // Random bytes overwritten in a real picture and in the name table: whatever comes out is
    // either no bitmap or a whole one. Run under the sanitizers, any stray read fails the test.
    const auto about = FindResource(resources::KaroluxInstance(), RT_BITMAP, 1);
    const int objects = LiveObjectCount();
    // The fixed seed repeats the same rounds on each run, so a failing round can be met again.
    // Adding or moving a call to random() changes what later calls give.
    std::mt19937 random(12345);
    int loaded = 0, refused = 0;
    for (int round = 0; round < 300; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        // Every other picture keeps its length, so that some still decode.
        const std::size_t length = round % 2 ? about.size() : random() % (about.size() + 1);
        Bytes dib(about.begin(), about.begin() + std::ptrdiff_t(length));
        for (int k = 0; k < 4 && !dib.empty(); ++k)
            dib[random() % dib.size()] = std::uint8_t(random());
        TestModule m(dib);
        // Rounds divisible by 3 overwrite bytes of the name table and those divisible by 5 cut it:
        // 6 overwrites, 10 cuts, 15 does both, 7 neither.
        const bool namesIntact = round % 3 != 0 && round % 5 != 0;
        if (round % 3 == 0)
            for (int k = 0; k < 3; ++k)
                m.nameTable[random() % m.nameTable.size()] = std::uint8_t(random());
        // The cut comes after the overwriting because it can leave the table empty, and the
        // overwriting divides by its size. It keeps 0 to 12 of 13 bytes.
        if (round % 5 == 0) m.nameTable.resize(random() % m.nameTable.size());
        m.resources[0].bytes = m.nameTable;

        // A bitmap, when there is one, has the size its header gives and every pixel its rows
        // give, and nothing beyond; with the names intact there is one exactly when the bytes
        // decode.
        const auto decoded = DecodeDib(dib);
        if (decoded) {
            ASSERT_GE(decoded->width, 1);
            ASSERT_GE(decoded->height, 1);
            ASSERT_EQ(decoded->pixels.size(), std::size_t(decoded->width) * decoded->height);
        }
        const HBITMAP bmp = LoadBitmap(m.instance, "PIC");
        // With a damaged table the load may fail for the name alone, so the two results need not
        // agree. A bitmap still requires bytes that decode, which is checked below in either case.
        if (namesIntact) {
            EXPECT_EQ(bmp != 0, decoded.has_value());
        }
        if (bmp) {
            ++loaded;
            ASSERT_TRUE(decoded) << "a bitmap from bytes that do not decode";
            const Read r = ReadBitmap(bmp, decoded->width, decoded->height);
            EXPECT_TRUE(ExactSize(r));
            bool same = true;
            for (int y = 0; y < decoded->height; ++y)
                for (int x = 0; x < decoded->width; ++x)
                    same =
                        same && r.at(x, y) == decoded->pixels[std::size_t(y) * decoded->width + x];
            EXPECT_TRUE(same) << "the bitmap's pixels are not the decoded ones";
            DeleteObject(bmp);
        } else {
            ++refused;
        }

        // A dialog template is whole or empty; an icon image has the pixels of its size.
        const DialogTemplate t = ParseDialogTemplate(dib);
        if (!t.valid) {
            EXPECT_TRUE(t.items.empty());
            EXPECT_TRUE(t.caption.empty());
        }
        if (const auto icon = DecodeIconImage(dib)) {
            EXPECT_GE(icon->width, 1);
            EXPECT_GE(icon->height, 1);
            EXPECT_EQ(icon->pixels.size(), std::size_t(icon->width) * icon->height);
        }
    }
    // Both outcomes were met, and nothing was left behind.
    EXPECT_GT(loaded, 0);
    EXPECT_GT(refused, 0);
    EXPECT_EQ(LiveObjectCount(), objects);
}

TEST_F(Resources, AboutDialogTemplateParses) {
    const DialogTemplate t =
        ParseDialogTemplate(FindResource(resources::KaroluxInstance(), RT_DIALOG, 100));
    ASSERT_TRUE(t.valid);
    EXPECT_EQ(t.style, 0x80C800C0u);
    EXPECT_EQ((std::vector<int>{t.x, t.y, t.cx, t.cy}), (std::vector<int>{20, 22, 168, 177}));
    EXPECT_EQ(t.menu, "");
    EXPECT_EQ(t.menuNumber, 0);
    EXPECT_EQ(t.className, "");
    EXPECT_EQ(t.caption, "About");
    EXPECT_EQ(t.pointSize, 8);
    EXPECT_EQ(t.faceName, "Helv");
    ASSERT_EQ(t.items.size(), 2u);

    const DialogItemTemplate& ok = t.items[0];
    EXPECT_EQ((std::vector<int>{ok.x, ok.y, ok.cx, ok.cy, ok.id}),
              (std::vector<int>{114, 159, 50, 14, 1}));
    EXPECT_EQ(ok.style, 0x50010001u);
    EXPECT_EQ(ok.classId, DIALOG_CLASS_BUTTON);
    EXPECT_EQ(ok.text, "OK");
    EXPECT_EQ(ok.textNumber, 0);

    const DialogItemTemplate& icon = t.items[1];
    EXPECT_EQ((std::vector<int>{icon.x, icon.y, icon.cx, icon.cy, icon.id}),
              (std::vector<int>{6, 3, 18, 20, 101}));
    EXPECT_EQ(icon.style, 0x50000003u);
    EXPECT_EQ(icon.classId, DIALOG_CLASS_STATIC);
    EXPECT_EQ(icon.text, "");
    // An item's text is a string or a number: the button has OK and 0, this one an empty string
    // and 101.
    EXPECT_EQ(icon.textNumber, 101);

    // A template cut anywhere is rejected whole.
    const auto bytes = FindResource(resources::KaroluxInstance(), RT_DIALOG, 100);
    // The cuts run from 0 to 65 of the 66 bytes, so even one byte missing at the end refuses the
    // whole template.
    for (std::size_t n = 0; n < bytes.size(); ++n) {
        const DialogTemplate cut = ParseDialogTemplate(bytes.first(n));
        EXPECT_FALSE(cut.valid) << n << " bytes";
        EXPECT_TRUE(cut.items.empty());
    }
}

TEST_F(Resources, DialogItemsWithNamedClassesAndCreationData) {
    Bytes b;
    Le(b, 0, 4);  // no DS_SETFONT: no font fields
    b.push_back(1);
    for (int i = 0; i < 4; ++i) Le(b, 1, 2);
    // 0xFF announces a number in place of a string, here 5 in two bytes, low byte first.
    b.insert(b.end(), {0xFF, 5, 0});   // menu 5
    b.insert(b.end(), {'C', 'l', 0});  // a class of its own
    b.insert(b.end(), {'T', 0});       // caption
    // Position, size and id are -1 to -5 in 2 bytes. The position is signed and comes back as -1;
    // the id is unsigned, so -5 is read as 65531.
    for (int i = 0; i < 5; ++i) Le(b, std::uint32_t(-1 - i), 2);
    Le(b, 0x50000000, 4);
    // Class and text are strings here, so classId stays 0. The 2 counts the creation bytes that
    // follow it, 0xAB and 0xCD.
    b.insert(b.end(), {'m', 'y', 0, 'h', 'i', 0, 2, 0xAB, 0xCD});
    const DialogTemplate t = ParseDialogTemplate(b);
    ASSERT_TRUE(t.valid);
    EXPECT_EQ(t.menuNumber, 5);
    EXPECT_EQ(t.className, "Cl");
    EXPECT_EQ(t.caption, "T");
    EXPECT_EQ(t.faceName, "");
    ASSERT_EQ(t.items.size(), 1u);
    EXPECT_EQ(t.items[0].x, -1);
    EXPECT_EQ(t.items[0].id, WORD(-5));
    EXPECT_EQ(t.items[0].classId, 0);
    EXPECT_EQ(t.items[0].className, "my");
    EXPECT_EQ(t.items[0].text, "hi");
    EXPECT_EQ(t.items[0].creationData, (Bytes{0xAB, 0xCD}));
}

TEST_F(Resources, IconImageOfGroup101) {
    const HINSTANCE k = resources::KaroluxInstance();
    const auto image = FindIconImage(k, 101);
    // A 40-byte header, 16 colours of 4 bytes (64), 32 x 32 pixels at 4 bits (512) and a mask of 1
    // bit a pixel (128) make 744.
    ASSERT_EQ(image.size(), 744u);
    EXPECT_TRUE(FindIconImage(k, 1).empty());
    EXPECT_TRUE(FindIconImage(0, 101).empty());
    const auto pixels = DecodeIconImage(image);
    ASSERT_TRUE(pixels);
    EXPECT_EQ(pixels->width, 32);
    EXPECT_EQ(pixels->height, 32);
    EXPECT_EQ(pixels->pixels[16 + 1 * 32], 0xFFFFFFu);  // the disc's white rim at the top
    // One byte short of the end of the colour pixels, so the last two of them are missing.
    EXPECT_FALSE(DecodeIconImage(image.first(40 + 64 + 511)));
}

}  // namespace
