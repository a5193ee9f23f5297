// Reading messages: both dialects, the values and decimals they carry, and everything refused.
#include <gtest/gtest.h>

#include <string>

#include "shell/calibration/message.h"
#include "shell/calibration/xml_reader.h"

namespace {

using namespace calibration;

// Runs Decimal::Parse, ParseMessage and ParseXml on texts that must be read and texts that must be
// refused. ParseMessage turns XML into a PatchSet in one of two dialects: one color and geometry
// directly under the root, or a shapes element with a list of rectangles. D, G and Single build
// inputs and expected values; as the expected geometry goes through Decimal::Parse too,
// DecimalTest checks the parsed fields on their own. The large table of refusals looks for part of
// the error line and for an output left as it was.
Decimal D(std::string_view text) {
    Decimal d;
    std::string error;
    EXPECT_TRUE(Decimal::Parse(text, d, error)) << text;
    return d;
}
// A text that D cannot parse fails the test but does not stop it, so a typing mistake here may
// bring further failures after the first.
Geometry G(std::string_view x, std::string_view y, std::string_view cx, std::string_view cy) {
    return Geometry{D(x), D(y), D(cx), D(cy)};
}
// The attributes go in as raw text without escaping, so a test can pass broken ones. An empty
// background leaves the whole element out, which is how the default background is reached.
std::string Single(std::string_view color, std::string_view geometry,
                   std::string_view background = "") {
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?><calibration><color " + std::string(color) +
           "/>" + (background.empty() ? "" : "<background " + std::string(background) + "/>") +
           "<geometry " + std::string(geometry) + "/></calibration>";
}
// There is no bits attribute, so these values are read as 8-bit.
constexpr const char* kRgb = "red=\"1\" green=\"2\" blue=\"3\"";
constexpr const char* kFull = "x=\"0\" y=\"0\" cx=\"1\" cy=\"1\"";

TEST(DecimalTest, ReadsAsWrittenAndMultipliesExactly) {
    struct Row {
        const char* text;
        // Holding whole at 2 costs the layout nothing, as it clips at the full size anyway, and it
        // keeps a text like 123456789012 from overflowing 32 bits.
        std::uint32_t whole;
        // The digits are kept as text with trailing zeros dropped, so that 0.4500 and 0.45 compare
        // equal.
        const char* fraction;
        std::uint32_t m;
        // The value times m, rounded down. With twenty nines after the point, 65534 times the
        // value lies just under 65534, so the result is 65533; a double would round the value to 1
        // and give 65534.
        std::uint64_t floorTimes;
    } rows[] = {
        {"0.4500", 0, "45", 1920, 864},  // 864 exactly, no 863.999...
        {"0,4500", 0, "45", 1920, 864},
        {"0.3", 0, "3", 10, 3},  // 3 exactly, though 0.3 is below 0.3 in binary
        {"0.7", 0, "7", 10, 7},
        {".5", 0, "5", 3, 1},
        {"1", 1, "", 1080, 1080},
        {"1.0000", 1, "", 7, 7},
        {" 0.25 ", 0, "25", 4, 1},
        {"0.99999999999999999999", 0, "99999999999999999999", 65534, 65533},
        {"3.5", 2, "", 100, 200},  // 2 and more are kept as 2
        {"123456789012", 2, "", 1, 2},
    };
    for (const Row& r : rows) {
        const Decimal d = D(r.text);
        EXPECT_EQ(d.whole, r.whole) << r.text;
        EXPECT_EQ(d.fraction, r.fraction) << r.text;
        EXPECT_EQ(d.FloorTimes(r.m), r.floorTimes) << r.text;
    }
}

TEST(DecimalTest, AddsExactly) {
    // In binary floating point 0.1 + 0.2 does not equal 0.3, so this fails if the sum goes through
    // double.
    EXPECT_EQ(D("0.1") + D("0.2"), D("0.3"));
    EXPECT_EQ(D("0.45") + D("0.1"), D("0.55"));
    // The carry runs through the whole fraction into whole, and the zeros left behind are dropped,
    // or 1.0000 would not equal 1.
    EXPECT_EQ(D("0.9999") + D("0.0001"), D("1"));
    EXPECT_EQ(D("1.5") + D("0.5"), D("2"));
    // The sum 3.8 is held at 2, as a parsed value would be.
    EXPECT_EQ(D("1.9") + D("1.9"), D("2"));
}

TEST(DecimalTest, RefusesWhatIsNoPlainNumber) {
    // A sign is refused even on zero, a separator alone is no number, and a trailing tab is not
    // trimmed although spaces are.
    for (const char* text : {"", " ", "-0.1", "-0", "+0.5", "1e3", "nan", "inf", "NaN", "0x1",
                             "0.5.5", "0,5,5", ".", ",", "1 2", "0.5\t"}) {
        Decimal d;
        std::string error;
        EXPECT_FALSE(Decimal::Parse(text, d, error)) << '"' << text << '"';
        EXPECT_FALSE(error.empty());
    }
}

TEST(MessageTest, ReadsBothDialects) {
    struct Row {
        const char* name;
        std::string xml;
        // The second field is the background. Empty braces give its default value, which a message
        // without a background element has to match.
        PatchSet expected;
    } rows[] = {
        {"single, 8 bits by default, black background",
         Single(kRgb, kFull),
         {Dialect::Single, {}, {{{1, 2, 3, 8}, G("0", "0", "1", "1")}}}},
        {"single, 10 bits, background, decimal commas",
         Single("red=\"1023\" green=\"512\" blue=\"0\" bits=\"10\"",
                "x=\"0,4500\" y=\"0,4500\" cx=\"0,1000\" cy=\"0,1000\"",
                "red=\"64\" green=\"65\" blue=\"66\" bits=\"8\""),
         {Dialect::Single,
          {64, 65, 66, 8},
          {{{1023, 512, 0, 10}, G("0.45", "0.45", "0.1", "0.1")}}}},
        {"single, 16 and 1 bits, elements in any order, no declaration, spaces and a comment",
         "<calibration>\n  <geometry cx='0.5' cy='0.5' x='0.5' y='0.5' />\n  <!-- next -->\n"
         "  <background red='1' green='0' blue='1' bits='1'/>\n"
         "  <color red='65535' green='32768' blue='0' bits='16'/>\n</calibration>\n",
         {Dialect::Single, {1, 0, 1, 1}, {{{65535, 32768, 0, 16}, G("0.5", "0.5", "0.5", "0.5")}}}},
        {"shapes, background rectangle then a corner patch",
         "<calibration><shapes>"
         "<rectangle><color red=\"10\" green=\"20\" blue=\"30\"/>"
         "<geometry x=\"0.0000\" y=\"0.0000\" cx=\"1.0000\" cy=\"1.0000\"/></rectangle>"
         "<rectangle><color red=\"255\" green=\"255\" blue=\"255\"/>"
         "<geometry x=\"0.9000\" y=\"0.9000\" cx=\"0.1000\" cy=\"0.1000\"/></rectangle>"
         "</shapes></calibration>",
         {Dialect::Shapes,
          {},
          {{{10, 20, 30, 8}, G("0", "0", "1", "1")},
           {{255, 255, 255, 8}, G("0.9", "0.9", "0.1", "0.1")}}}},
        {"a byte-order mark and an upper-case encoding",
         "\xEF\xBB\xBF<?xml version='1.0' encoding='UTF-8' standalone='yes'?>"
         "<calibration><color red='0' green='0' blue='0'/><geometry x='0' y='0' cx='0' "
         "cy='0'/></calibration>",
         {Dialect::Single, {}, {{{0, 0, 0, 8}, G("0", "0", "0", "0")}}}},
    };
    for (const Row& r : rows) {
        PatchSet got;
        std::string error;
        // Stops at the first row that is refused, since there is then no parsed result to compare.
        ASSERT_TRUE(ParseMessage(r.xml, got, error)) << r.name << ": " << error;
        // Equality reaches down to the decimals, so 0,4500 in a message has to equal the 0.45
        // given to G.
        EXPECT_EQ(got, r.expected) << r.name;
    }
}

// Every way a message can be wrong, each answered with one line that says why.
TEST(MessageTest, RefusesEverythingElseWithOneLine) {
    // A row may break several rules, and the reason shows which one is reported: the row with nine
    // attributes includes the unknown names a to f, yet the complaint is about their number. The
    // depth row nests nine elements, from calibration down to h.
    struct Row {
        const char* name;
        std::string xml;
        const char* reason;  // a part of the line
    } rows[] = {
        {"empty", "", "no root element"},
        {"not XML", "hello", "no root element"},
        {"unclosed", "<calibration><color red=\"1\"", "ends inside <color>"},
        {"unterminated value", "<calibration><color red=\"1", "unterminated value"},
        {"mismatched end", "<calibration></calib>", "closes <calibration>"},
        {"two roots", Single(kRgb, kFull) + "<calibration/>", "after the root"},
        {"text", "<calibration>1</calibration>", "text between elements"},
        {"DTD", "<!DOCTYPE c [<!ENTITY e \"1\">]><calibration/>", "DTD"},
        {"unknown entity", Single("red=\"&e;\" green=\"0\" blue=\"0\"", kFull), "entities"},
        {"character reference", Single("red=\"&#49;\" green=\"0\" blue=\"0\"", kFull), "entities"},
        {"CDATA", "<calibration><![CDATA[x]]></calibration>", "CDATA"},
        {"processing instruction", "<calibration><?php x?></calibration>", "processing"},
        {"declaration not first", "<calibration/><?xml version='1.0'?>", "processing"},
        {"other encoding", "<?xml version='1.0' encoding='latin-1'?><calibration/>", "UTF-8"},
        {"duplicate attribute", Single("red='1' red='1' green='0' blue='0'", kFull), "twice"},
        {"control character", Single("red='1\x01' green='0' blue='0'", kFull), "control"},
        {"unquoted value", Single("red=1 green=0 blue=0", kFull), "quoted"},
        {"too deep",
         "<calibration><a><b><c><d><e><f><g><h/></g></f></e></d></c></b></a>"
         "</calibration>",
         "nested too deeply"},
        {"too many attributes",
         Single("red='1' green='0' blue='0' a='' b='' c='' d='' e='' f=''", kFull),
         "too many attributes"},
        {"long value", Single("red='" + std::string(100, '1') + "' green='0' blue='0'", kFull),
         "too long"},
        {"other root", "<calibrate/>", "root element is <calibrate>"},
        {"root attribute", "<calibration x='1'/>", "unknown attribute x"},
        {"empty root", "<calibration/>", "no <color>"},
        {"unknown element", "<calibration><colour red='1' green='0' blue='0'/></calibration>",
         "unknown element <colour>"},
        {"unknown attribute", Single("red='1' green='0' blue='0' alpha='1'", kFull),
         "unknown attribute alpha"},
        {"two colours",
         "<calibration><color red='1' green='0' blue='0'/><color red='1' green='0' blue='0'/>"
         "<geometry x='0' y='0' cx='1' cy='1'/></calibration>",
         "twice"},
        {"no geometry", "<calibration><color red='1' green='0' blue='0'/></calibration>",
         "no <geometry>"},
        {"no blue", Single("red='1' green='0'", kFull), "no blue"},
        {"256 at 8 bits", Single("red='256' green='0' blue='0'", kFull), "outside 0..255"},
        {"1024 at 10 bits", Single("red='0' green='1024' blue='0' bits='10'", kFull),
         "outside 0..1023"},
        {"negative value", Single("red='-1' green='0' blue='0'", kFull), "outside"},
        {"fractional value", Single("red='1.5' green='0' blue='0'", kFull), "outside"},
        {"bits 0", Single("red='0' green='0' blue='0' bits='0'", kFull), "1 to 16"},
        {"bits 17", Single("red='0' green='0' blue='0' bits='17'", kFull), "1 to 16"},
        {"background out of range", Single(kRgb, kFull, "red='0' green='0' blue='2' bits='1'"),
         "<background> blue"},
        {"nan", Single(kRgb, "x='nan' y='0' cx='1' cy='1'"), "not a finite"},
        {"inf", Single(kRgb, "x='0' y='inf' cx='1' cy='1'"), "not a finite"},
        {"exponent", Single(kRgb, "x='0' y='0' cx='1e999' cy='1'"), "not a finite"},
        {"negative width", Single(kRgb, "x='0' y='0' cx='-0.1' cy='1'"), "negative"},
        {"geometry missing cy", Single(kRgb, "x='0' y='0' cx='1'"), "no cy"},
        {"shapes empty", "<calibration><shapes/></calibration>", "no <rectangle>"},
        {"shapes beside color",
         "<calibration><shapes><rectangle><color red='1' green='0' blue='0'/>"
         "<geometry x='0' y='0' cx='1' cy='1'/></rectangle></shapes>"
         "<color red='1' green='0' blue='0'/></calibration>",
         "unknown element <color>"},
        {"other shape", "<calibration><shapes><ellipse/></shapes></calibration>",
         "unknown element <ellipse>"},
        {"rectangle without geometry",
         "<calibration><shapes><rectangle><color red='1' green='0' blue='0'/></rectangle>"
         "</shapes></calibration>",
         "no <geometry>"},
    };
    for (const Row& r : rows) {
        // Starts with a background unlike the default, so a parser that cleared or partly filled
        // its output before failing would be caught.
        PatchSet got{Dialect::Shapes, {9, 9, 9, 8}, {}};
        const PatchSet before = got;
        std::string error;
        EXPECT_FALSE(ParseMessage(r.xml, got, error)) << r.name;
        // Looking for a part leaves the rest of the wording free but ties the refusal to its
        // cause: a row refused for some other reason fails.
        EXPECT_NE(error.find(r.reason), std::string::npos) << r.name << ": " << error;
        EXPECT_EQ(error.find('\n'), std::string::npos) << r.name;
        EXPECT_EQ(got, before) << r.name << ": the result is untouched";
    }
}

TEST(MessageTest, QuotesInputEscapedInItsLine) {
    PatchSet got;
    std::string error;
    // The value ends in the byte 0xFF and a backslash. The backslash is escaped as well, so that
    // text typed as \xFF stays distinct from the byte itself.
    ASSERT_FALSE(ParseMessage(Single("red='[2J\xff\\' green='0' blue='0'", kFull), got, error));
    EXPECT_NE(error.find("red=\"[2J\\xFF\\x5C\""), std::string::npos) << error;
    // unsigned char keeps bytes from 0x80 up positive, so a failure prints the real byte value.
    for (unsigned char c : error) EXPECT_TRUE(c >= 0x20 && c < 0x7F) << int(c);

    // The limit counts the characters kept from the input, and the three dots come on top: 4 kept,
    // 7 in the result.
    EXPECT_EQ(EscapeForLine(std::string(60, 'a'), 4), "aaaa...");
}

TEST(MessageTest, AcceptsAsManyRectanglesAsAllowedAndNoMore) {
    // The n rectangles are identical and lie on top of each other, which is allowed, so the count
    // alone decides.
    auto shapes = [](std::size_t n) {
        std::string s = "<calibration><shapes>";
        for (std::size_t i = 0; i < n; ++i)
            s += "<rectangle><color red='1' green='2' blue='3'/>"
                 "<geometry x='0' y='0' cx='1' cy='1'/></rectangle>";
        return s + "</shapes></calibration>";
    };
    PatchSet got;
    std::string error;
    ASSERT_TRUE(ParseMessage(shapes(kMaxPatches), got, error)) << error;
    EXPECT_EQ(got.patches.size(), kMaxPatches);
    // Trying kMaxPatches and then one more catches a comparison that is off by one in either
    // direction.
    EXPECT_FALSE(ParseMessage(shapes(kMaxPatches + 1), got, error));
}

TEST(XmlReaderTest, ExpandsOnlyThePredefinedEntities) {
    XmlElement root;
    std::string error;
    // A tab and a newline inside a quoted value become one space each, as XML attribute
    // normalisation asks, so w ends in a space. The results of Attribute are dereferenced below,
    // so a failed parse has to stop the test here.
    ASSERT_TRUE(ParseXml("<a v='&lt;&gt;&amp;&quot;&apos;' w=\"x\ty\n\"/>", root, error)) << error;
    EXPECT_EQ(*root.Attribute("v"), "<>&\"'");
    EXPECT_EQ(*root.Attribute("w"), "x y ");
    // The semicolon is missing, so this is not a complete entity although the name is a known one.
    EXPECT_FALSE(ParseXml("<a v='&amp'/>", root, error));
    // A tab may stand in a value directly, as in w above, but not as a character reference.
    EXPECT_FALSE(ParseXml("<a v='&#9;'/>", root, error));
}

}  // namespace
