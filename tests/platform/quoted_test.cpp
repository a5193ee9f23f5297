// Text from outside in a message: a terminal only ever sees printable text, on one line, and what
// was typed reads back from it.
#include "platform/quoted.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(Quoted, KeepsPrintableTextAndEscapesTheRest) {
    struct Case {
        std::string_view text, quoted;
    };
    const Case cases[] = {
        {"grid", R"("grid")"},
        {"", R"("")"},
        {"a\"b\\c", R"("a\"b\\c")"},
        {"\x1b[2J\r\n\t\x7f", R"("\x1B[2J\r\n\t\x7F")"},
        {std::string_view("a\0b", 3), R"("a\x00b")"},
        {"gr\xc3\xbc\xc3\x9f \xe2\x82\xac \xf0\x9f\x99\x82",
         "\"gr\xc3\xbc\xc3\x9f \xe2\x82\xac \xf0\x9f\x99\x82\""},
        // A C1 control character (U+009B, a terminal's CSI), the same as a lone byte, a lone
        // continuation byte, a truncated sequence, an overlong encoding, a UTF-16 surrogate and
        // a code point beyond U+10FFFF.
        {"\xc2\x9b", R"("\xC2\x9B")"},
        {"\x9b", R"("\x9B")"},
        {"\x80", R"("\x80")"},
        {"\xe2\x82", R"("\xE2\x82")"},
        {"\xc0\xaf", R"("\xC0\xAF")"},
        {"\xed\xa0\x80", R"("\xED\xA0\x80")"},
        {"\xf4\x90\x80\x80", R"("\xF4\x90\x80\x80")"},
        // The first printable character after the C1 block.
        {"\xc2\xa0", "\"\xc2\xa0\""},
    };
    for (const Case& c : cases) EXPECT_EQ(platform::Quoted(c.text), c.quoted) << c.quoted;
}

TEST(Quoted, CutsBeyondItsLengthBetweenCharacters) {
    const std::string text = "ab\xc3\xa9\ncd";
    EXPECT_EQ(platform::Quoted(text, 0), "\"ab\xc3\xa9\\ncd\"");  // 0: whole
    EXPECT_EQ(platform::Quoted(text, 3), "\"ab\xc3\xa9...\"");
    EXPECT_EQ(platform::Quoted(text, 4), "\"ab\xc3\xa9\\n...\"");
    EXPECT_EQ(platform::Quoted(text, 6), "\"ab\xc3\xa9\\ncd\"");
}

}  // namespace
