// The shell's tables: the response table, the menus as the window builds them, and their
// agreement with the renderer's patterns. Expected values are written out here as they must be.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "render/render.h"
#include "shell/commands.h"
#include "shell_session.h"

namespace {

using namespace platform;
using shell::TKaroluxWindow;

// The order of the rows is part of what is tested, so moving a row fails even when every key keeps
// its handler.
TEST(ResponseTable, BindsEachKeyToItsHandlerInOrder) {
    struct Row {
        WORD key;
        const char* name;
    };
    // The first two keys are the window messages for the left and right button. The others are
    // 0xA000 plus the command id: CM_GRID is 101, or 0x65, which gives 0xA065.
    const Row expected[] = {
        {0x0201, "WMLButtonDown"}, {0x0204, "WMRButtonDown"}, {0xA064, "CMQuit"},
        {0xA06C, "CMAbout"},       {0xA06B, "CMCM_KAROLUX"},  {0xA065, "CMCM_GRID"},
        {0xA066, "CMCM_GAMMA"},    {0xA067, "CMCM_SHADE"},    {0xA068, "CMCM_WHITE"},
        {0xA069, "CMCM_DOTS"},     {0xA06D, "CMCM_DOTS2"},    {0xA06F, "CMCM_GRAY25"},
        {0xA070, "CMCM_GRAY50"},   {0xA071, "CMCM_GRAY75"},   {0xA06E, "CMCM_BLACK"},
        {0xA072, "CMCM_RED"},      {0xA073, "CMCM_GREEN"},    {0xA074, "CMCM_BLUE"},
        {0xA075, "CMCM_HLINES"},   {0xA076, "CMCM_VLINES"},   {0xA077, "CMCM_WHITEBANDS"},
        {0xA078, "CMCM_HVLINES"},
    };
    const auto table = TKaroluxWindow::ResponseTable();
    // Must stop the test here, because the loop indexes expected by the size of the table.
    ASSERT_EQ(table.size(), std::size(expected));
    std::set<WORD> keys;
    for (std::size_t i = 0; i < table.size(); ++i) {
        EXPECT_EQ(table[i].key, expected[i].key) << "row " << i + 1;
        EXPECT_STREQ(table[i].name, expected[i].name) << "row " << i + 1;
        // A set drops repeats, so equal sizes after the loop mean that no key is bound twice.
        keys.insert(table[i].key);
    }
    EXPECT_EQ(keys.size(), table.size()) << "keys are unique";
}

TEST(ResponseTable, TheMorePatternsCommandsAreBoundAfterTheFirstTable) {
    std::set<WORD> more;
    // Rows below CM_FIRST are not commands and are passed over. Taking CM_FIRST off the key gives
    // back the command id, such as 201.
    for (const auto& row : TKaroluxWindow::AddedResponseTable())
        if (row.key >= CM_FIRST) {
            EXPECT_STREQ(row.name, "CMMorePattern");
            more.insert(WORD(row.key - CM_FIRST));
        }
    EXPECT_EQ(more, (std::set<WORD>{201, 202, 203, 204, 205, 206, 207, 208, 209}));
}

// A command may be bound in either table, so the keys of both are pooled before the menus and the
// renderer's patterns are looked up in them.
TEST(ResponseTable, EveryMenuCommandAndEveryPatternIsBound) {
    std::set<WORD> bound;
    for (const auto& row : TKaroluxWindow::ResponseTable()) bound.insert(row.key);
    for (const auto& row : TKaroluxWindow::AddedResponseTable()) bound.insert(row.key);
    const std::span<const shell::MenuEntry> menus[] = {shell::kMainMenu, shell::kColorMenu,
                                                       shell::kLinesMenu, shell::kMoreMenu};
    for (const auto& menu : menus)
        for (const shell::MenuEntry& e : menu)
            if (!(e.flags & (MF_SEPARATOR | MF_POPUP))) {
                // Separators and submenu entries send no command and are skipped; the picture
                // entry for About does send one and is checked like the text entries.
                EXPECT_TRUE(bound.contains(WORD(CM_FIRST + e.id))) << "command " << e.id;
            }
    // Each of the renderer's patterns has a handler and a menu entry with the renderer's text.
    for (const render::PatternInfo& p : render::Patterns()) {
        EXPECT_TRUE(bound.contains(WORD(CM_FIRST + p.id))) << "pattern " << p.id;
        bool inMenu = false;
        // An entry may have no text, so e.text is tested before the comparison, which would
        // otherwise read through a null pointer. The id and the text must match in the same entry.
        for (const auto& menu : menus)
            for (const shell::MenuEntry& e : menu)
                if (e.id == p.id && e.text && p.menuText == e.text) inMenu = true;
        EXPECT_TRUE(inMenu) << "pattern " << p.id << " \"" << p.menuText << "\"";
    }
}

struct Item {
    UINT flags;
    UINT id;  // 0 where a submenu is expected
    std::string text;
};

// A failed assertion here leaves only this function: the calling test goes on to its next menu,
// and which tells the menus apart in the output.
void ExpectItems(HMENU menu, const std::vector<Item>& expected, const char* which) {
    const std::vector<MenuItem> items = GetMenuItems(menu);
    ASSERT_EQ(items.size(), expected.size()) << which;
    for (std::size_t i = 0; i < items.size(); ++i) {
        SCOPED_TRACE(std::string(which) + " entry " + std::to_string(i + 1));
        EXPECT_EQ(items[i].flags, expected[i].flags);
        // A submenu's id is its handle, known only at run time, so the 0 in the table skips the
        // check; the test compares those handles itself.
        if (expected[i].id) {
            EXPECT_EQ(items[i].id, expected[i].id);
        }
        EXPECT_EQ(items[i].text, expected[i].text);  // byte for byte
    }
}

// The menus are read from a running window, so this covers what the window really builds and not
// just the tables it builds from.
TEST(Menus, TheWindowBuildsTheFourMenusEntryByEntry) {
    kxtest::RunningApp running;
    const TKaroluxWindow& w = running.Window();
    ExpectItems(w.SMcolor(),
                {{0, 110, "Black 0"},
                 {0, 111, "Gray  0.25"},
                 {0, 112, "Gray  0.50"},
                 {0, 113, "Gray  0.75"},
                 {0, 104, "White"},
                 {0, 114, "RED"},
                 {0, 115, "GREEN"},
                 {0, 116, "BLUE"}},
                "SMcolor");
    ExpectItems(w.SMlines(), {{0, 117, "Horiz"}, {0, 118, "Vert"}, {0, 120, "Both"}}, "SMlines");
    ExpectItems(w.SMmore(),
                {{0, 201, "Colour bars"},
                 {0, 202, "Black level"},
                 {0, 203, "White level"},
                 {0, 204, "Ramps"},
                 {0, 205, "Gray steps"},
                 {0, 206, "Cyan"},
                 {0, 207, "Magenta"},
                 {0, 208, "Yellow"},
                 {0, 209, "Zone plate"}},
                "SMmore");
    // Flag 0x0004 marks the picture entry, 0x0800 a separator, whose id reads back as 0xFFFF, and
    // 0x0010 an entry that opens a submenu.
    ExpectItems(w.AMenu(),
                {{0x0004, 108, ""},
                 {0x0800, 0xFFFF, ""},
                 {0, 107, "Karolux"},
                 {0, 101, "Grid"},
                 {0, 102, "Gamma"},
                 {0, 103, "Gray Shades"},
                 {0x0010, 0, "Color screen"},
                 {0, 105, "Checker @fmax"},
                 {0, 109, "Checker @fmax/2"},
                 {0x0010, 0, "Lines"},
                 {0, 119, "White bands"},
                 {0x0010, 0, "More patterns"},
                 {0x0800, 0xFFFF, ""},
                 {0, 100, "Quit    (r-clk)"}},
                "AMenu");
    const std::vector<MenuItem> main = GetMenuItems(w.AMenu());
    // Checked again because a failure inside ExpectItems does not end this test, and the fixed
    // indexes below need all 14 entries.
    ASSERT_EQ(main.size(), 14u);
    EXPECT_EQ(main[0].picture, w.hbmpAbout());
    // Without this, a picture that failed to load could match as 0 on both sides.
    EXPECT_NE(w.hbmpAbout(), 0);
    // Entries 6, 9 and 11, counted from 0, are the three submenus whose ids the table left at 0.
    EXPECT_EQ(main[6].id, w.SMcolor());
    EXPECT_EQ(main[9].id, w.SMlines());
    EXPECT_EQ(main[11].id, w.SMmore());
}

}  // namespace
