// Every pattern leaves the context and the object table as it found them, at any screen size, and
// ends its branch with the tools it is meant to leave selected.
#include <gtest/gtest.h>

#include <optional>
#include <set>

#include "branch_calls.h"
#include "render/render.h"
#include "support/screen.h"

using namespace platform;

namespace {

// Paints patterns and checks what they leave behind rather than their exact picture. One helper
// asserts that a paint made no misuse, left no live object or context and restored the tools; it
// runs for the listed patterns at 640 x 480 and at extreme shapes, and for ids that have no
// pattern. Other tests read the recorded calls as text, either to see that an unknown id adds none
// or to find the last pen and brush selected. The extreme shapes are also held to a palette per
// id, which catches stray colours without a model of the pixels.
struct Size {
    int W, H;
};

void ExpectCleanPaint(const kxtest::Screenshot& shot, const std::string& what) {
    // The log is indexed only when it has an entry, because the message is built from its first
    // line.
    EXPECT_EQ(shot.misuses, 0) << what << (shot.misuseLog.empty() ? "" : ": " + shot.misuseLog[0]);
    EXPECT_EQ(shot.liveObjects, 0) << what;
    EXPECT_EQ(shot.liveContexts, 0) << what;
    EXPECT_TRUE(shot.toolsRestored) << what;
}

std::string Describe(std::uint16_t id, Size s) {
    return "pattern " + std::to_string(id) + " at " + std::to_string(s.W) + " x " +
           std::to_string(s.H);
}

TEST(Lifecycle, EveryPatternCleansUpAt640x480) {
    for (const render::PatternInfo& p : render::Patterns())
        ExpectCleanPaint(kxtest::PaintPattern(p.id, 640, 480), Describe(p.id, {640, 480}));
}

TEST(Lifecycle, UnknownIdsMakeNoCallsOfTheirOwn) {
    // Values just outside the runs of ids and in their gaps, then 32768, which would turn negative
    // in a signed 16-bit variable, and the largest 16-bit value.
    for (std::uint16_t id : {0, 100, 106, 108, 121, 200, 210, 32768, 65535}) {
        const auto shot = kxtest::PaintPattern(id, 64, 48);
        ExpectCleanPaint(shot, Describe(id, {64, 48}));
        EXPECT_EQ(kxtest::BranchScript(shot), std::vector<std::string>{}) << id;
    }
}

// The pen and the brush a branch leaves selected: its last selection of each.
struct Selected {
    std::string pen, brush;
};
// Replays the script in order and keeps the latest selection of each kind. A selection names only
// the object, so pen or brush has to be told from the name: a leading P, or a name an earlier
// CreatePen line produced, means a pen, and the rest count as brushes.
Selected LastSelected(const std::vector<std::string>& script) {
    // A branch that never selects one of the two kinds reports this starting value for it.
    Selected s{"PWHT", "BBLK"};  // what the branch was entered with
    std::set<std::string> madePens;
    for (const std::string& line : script) {
        // The new pen's name is the text after the last space of its line. It must be noted before
        // the pen is selected, or that selection would count as a brush.
        if (line.rfind("CreatePen(", 0) == 0) madePens.insert(line.substr(line.rfind(' ') + 1));
        if (line.rfind("SelectObject(", 0) != 0) continue;
        // Skips the 13 characters of "SelectObject(" and drops the closing bracket:
        // "SelectObject(PNUL)" has 18 characters, so 4 are kept, "PNUL".
        const std::string tool = line.substr(13, line.size() - 14);
        (tool[0] == 'P' || madePens.count(tool) ? s.pen : s.brush) = tool;
    }
    return s;
}

TEST(Lifecycle, BranchesEndWithTheirToolsSelected) {
    struct Row {
        std::uint16_t id;
        const char* pen;
        const char* brush;
    };
    const Row rows[] = {
        {102, "PNUL", "BBLK"}, {103, "PBLK", "BBLK"}, {104, "PNUL", "BBLK"}, {105, "PNUL", "BBLK"},
        {109, "PNUL", "BBLK"}, {110, "PNUL", "BBLK"}, {111, "PNUL", "BBLK"}, {112, "PNUL", "BBLK"},
        {113, "PNUL", "BBLK"}, {114, "PNUL", "BBLK"}, {115, "PNUL", "BBLK"}, {116, "PNUL", "BBLK"},
        {117, "PWHT", "BNUL"}, {118, "PWHT", "BNUL"}, {119, "PWHT", "BWHT"}, {120, "PWHT", "BNUL"},
    };
    for (const Row& r : rows) {
        const auto s = LastSelected(kxtest::BranchScript(kxtest::PaintPattern(r.id, 64, 48)));
        EXPECT_EQ(s.pen, r.pen) << r.id;
        EXPECT_EQ(s.brush, r.brush) << r.id;
    }
}

// The colours a pattern can show at all, besides the wipe's black and white; none for the test
// card, whose palette is larger.
std::optional<std::set<COLORREF>> Palette(std::uint16_t id) {
    // COLORREF holds red in the low byte, so 0x0000FF is red and 0x00FFFF is yellow.
    switch (id) {
        case 101:
            return std::set<COLORREF>{0x404040};
        case 102:
            return std::set<COLORREF>{0x808080, 0x000080, 0x008000, 0x800000,
                                      0x0000FF, 0x00FF00, 0xFF0000};
        case 103: {
            std::set<COLORREF> grays;
            for (int v = 0; v < 255; ++v)
                grays.insert(RGB(std::uint8_t(v), std::uint8_t(v), std::uint8_t(v)));
            return grays;
        }
        case 201:
            return std::set<COLORREF>{0x00FFFF, 0xFFFF00, 0x00FF00, 0xFF00FF, 0x0000FF, 0xFF0000};
        case 202:
        case 203:
        case 205:
        case 209: {
            std::set<COLORREF> grays;
            for (int v = 1; v < 255; ++v)
                grays.insert(RGB(std::uint8_t(v), std::uint8_t(v), std::uint8_t(v)));
            return grays;
        }
        case 204: {
            std::set<COLORREF> ramps;
            // Each level is masked to all channels, then to red, green and blue alone: level 0x40
            // adds 0x404040, 0x000040, 0x004000 and 0x400000.
            for (int v = 1; v < 256; ++v)
                for (COLORREF channels : {0xFFFFFFu, 0x0000FFu, 0x00FF00u, 0xFF0000u})
                    ramps.insert(channels & RGB(std::uint8_t(v), std::uint8_t(v), std::uint8_t(v)));
            return ramps;
        }
        case 206:
            return std::set<COLORREF>{0xFFFF00};
        case 207:
            return std::set<COLORREF>{0xFF00FF};
        case 208:
            return std::set<COLORREF>{0x00FFFF};
        case 111:
            return std::set<COLORREF>{0x404040};
        case 112:
            return std::set<COLORREF>{0x808080};
        case 113:
            return std::set<COLORREF>{0xC0C0C0};
        case 114:
            return std::set<COLORREF>{0x0000FF};
        case 115:
            return std::set<COLORREF>{0x00FF00};
        case 116:
            return std::set<COLORREF>{0xFF0000};
        case 119:
            return std::set<COLORREF>{0x404040};
        case 107:
            // No palette at all makes the caller skip the colour check, unlike the empty set
            // below, which still forbids everything but black and white.
            return std::nullopt;
        default:
            // A pattern added without a case of its own lands here and fails as soon as it shows
            // another colour.
            return std::set<COLORREF>{};  // black and white only
    }
}

// The extreme shapes of a screen, without allocating a 32767 x 32767 one.
class ExtremeSizes : public ::testing::TestWithParam<Size> {};

TEST_P(ExtremeSizes, EveryPatternPaintsCleanly) {
    const Size size = GetParam();
    for (const render::PatternInfo& p : render::Patterns()) {
        const auto shot = kxtest::PaintPattern(p.id, size.W, size.H);
        const std::string what = Describe(p.id, size);
        ExpectCleanPaint(shot, what);
        const auto palette = Palette(p.id);
        if (!palette) continue;
        // Reducing the pixels to their distinct values first means a stray colour is reported
        // once, not once per pixel.
        for (COLORREF c : std::set<COLORREF>(shot.pixels.begin(), shot.pixels.end()))
            EXPECT_TRUE(c == 0x000000 || c == 0xFFFFFF || palette->count(c))
                << what << " shows " << kxtest::Hex(std::int32_t(c));
    }
}

// 32767 is the largest signed 16-bit value, so these shapes push coordinates to that limit while
// the pixel count stays small: 32767 x 5 is 163835.
INSTANTIATE_TEST_SUITE_P(Shapes, ExtremeSizes,
                         ::testing::Values(Size{1, 1}, Size{2, 2}, Size{1, 300}, Size{300, 1},
                                           Size{32767, 2}, Size{2, 32767}, Size{32767, 5}),
                         [](const auto& info) {
                             return std::to_string(info.param.W) + "x" +
                                    std::to_string(info.param.H);
                         });

}  // namespace
