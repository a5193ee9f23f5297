// The command line: what each option takes and refuses, the toolkit's options left for it, user
// text made safe for a message, and the monitor chosen by number or name.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "platform/null/null_winsys.h"
#include "shell/options.h"
#include "support/argument_fuzz.h"

namespace {

using shell::CommandLine;
using shell::ParseCommandLine;

// Stands in for the toolkit: "-platform NAME" and "-reverse".
int FakeToolkitOptionWords(std::string_view word) {
    // The result is how many words follow the option as its value, so 1 makes the parser pass over
    // the next word too, even one that looks like "--pattern"; -1 says the word is not the
    // toolkit's.
    if (word == "-platform") return 1;
    if (word == "-reverse") return 0;
    return -1;
}

shell::ParsedCommandLine Parse(std::vector<std::string_view> args) {
    return ParseCommandLine(args, FakeToolkitOptionWords);
}

// Each row gives the words and what every listed field must hold afterwards, so a row also proves
// that an option leaves the other fields at their defaults.
TEST(CommandLine, TakesEachOptionAndItsValue) {
    struct Case {
        std::vector<std::string_view> args;
        CommandLine::Action action;
        // Empty when the command line chose no pattern, which is not the same as choosing the
        // default one.
        std::optional<platform::WORD> pattern;
        std::string monitor;
        // Milliseconds, though the option is given in seconds; 0 means no slideshow.
        std::uint32_t slideshowMs;
        // The start hint stays on until a pattern, a slideshow or --resolve is given; --monitor
        // alone leaves it on.
        bool hint;
    };
    using A = CommandLine::Action;
    // Seconds round to the nearest millisecond, halves upwards: 0.50049 is 500.49 ms and gives
    // 500, while 1.0005 is 1000.5 ms and gives 1001. An id may have leading zeros and is still
    // read as decimal, so "0107" is 107. Names match in any case.
    const Case cases[] = {
        {{}, A::Run, {}, "", 0, true},
        {{"--pattern", "101"}, A::Run, 101, "", 0, false},
        {{"--pattern=gray-0-25"}, A::Run, 111, "", 0, false},
        {{"--pattern", "White-Bands"}, A::Run, 119, "", 0, false},
        {{"--pattern", "0107"}, A::Run, 107, "", 0, false},
        {{"--monitor", "2"}, A::Run, {}, "2", 0, true},
        {{"--monitor=HDMI-1"}, A::Run, {}, "HDMI-1", 0, true},
        {{"--slideshow", "0.5"}, A::Run, {}, "", 500, false},
        {{"--slideshow", "3600"}, A::Run, {}, "", 3600000, false},
        {{"--slideshow", "3600.000"}, A::Run, {}, "", 3600000, false},
        {{"--slideshow=2.25"}, A::Run, {}, "", 2250, false},
        {{"--slideshow", "0.50049"}, A::Run, {}, "", 500, false},
        {{"--slideshow", "1.0005"}, A::Run, {}, "", 1001, false},
        {{"--pattern", "grid", "--slideshow", "1", "--monitor", "1"},
         A::Run,
         101,
         "1",
         1000,
         false},
        {{"--resolve", "[::1]:20002", "--monitor", "2"}, A::Run, {}, "2", 0, false},
        // The toolkit's own words, and their values, are left alone wherever they are.
        {{"-platform", "xcb", "--pattern", "red", "-reverse"}, A::Run, 114, "", 0, false},
        {{"-platform", "--pattern"}, A::Run, {}, "", 0, true},
        // --help and --version answer whatever else is given.
        {{"--help"}, A::Help, {}, "", 0, true},
        {{"--bogus", "-h"}, A::Help, {}, "", 0, true},
        {{"--version", "--pattern", "999"}, A::Version, {}, "", 0, true},
        {{"--version", "--help"}, A::Help, {}, "", 0, true},
    };
    for (const Case& c : cases) {
        std::string words;
        for (std::string_view a : c.args) words += std::string(a) + " ";
        SCOPED_TRACE(words);
        const shell::ParsedCommandLine parsed = Parse(c.args);
        // Ends the test at the first row refused, since the fields below say nothing once parsing
        // has failed.
        ASSERT_EQ(parsed.error, "");
        EXPECT_EQ(parsed.line.action, c.action);
        EXPECT_EQ(parsed.line.start.pattern, c.pattern);
        EXPECT_EQ(parsed.line.monitor, c.monitor);
        EXPECT_EQ(parsed.line.start.slideshowMs, c.slideshowMs);
        EXPECT_EQ(parsed.line.start.startHint, c.hint);
    }
    // The table has no column for the address, so it is checked here, in the form joined by "=".
    EXPECT_EQ(Parse(std::vector<std::string_view>{"--resolve=host:20003"}).line.resolve,
              "host:20003");
}

// The whole message is compared, so any change to its wording has to be made here as well.
TEST(CommandLine, RefusesWithOneLineNamingWhatIsWrong) {
    struct Case {
        std::vector<std::string_view> args;
        std::string_view error;
    };
    // The range is tested on the number as typed, before rounding: 3600.0001 would round to
    // 3600000 ms and is still refused. 4294967297 is 2^32 + 1, which cut to 32 bits would become 1
    // and pass as one second. "-1" is taken as the value of --slideshow, so the complaint is about
    // the number and not about an unexpected argument. "Grid " fails because spaces are not
    // trimmed.
    const Case cases[] = {
        {{"--bogus"}, R"(unknown option "--bogus")"},
        {{"--bogus=1"}, R"(unknown option "--bogus")"},
        {{"-x"}, R"(unexpected argument "-x")"},
        {{"grid"}, R"(unexpected argument "grid")"},
        {{"--pattern"}, "--pattern needs a value (ID|NAME)"},
        {{"--pattern="}, "--pattern needs a value (ID|NAME)"},
        {{"--pattern", "106"}, R"(no pattern "106": give an id or a name that --help lists)"},
        {{"--pattern", "99999999999999999999"},
         R"(no pattern "99999999999999999999": give an id or a name that --help lists)"},
        {{"--pattern", "Grid "}, R"(no pattern "Grid ": give an id or a name that --help lists)"},
        {{"--pattern", "101", "--pattern", "102"}, "--pattern is given twice"},
        {{"--monitor", "0"}, "no monitor 0: monitors are numbered from 1"},
        {{"--monitor"}, "--monitor needs a value (N|NAME)"},
        {{"--slideshow", "0.499"}, R"(--slideshow "0.499" is out of range: 0.5 to 3600 seconds)"},
        {{"--slideshow", "0"}, R"(--slideshow "0" is out of range: 0.5 to 3600 seconds)"},
        {{"--slideshow", "3600.001"},
         R"(--slideshow "3600.001" is out of range: 0.5 to 3600 seconds)"},
        {{"--slideshow", "3600.0001"},
         R"(--slideshow "3600.0001" is out of range: 0.5 to 3600 seconds)"},
        {{"--slideshow", "4294967297"},
         R"(--slideshow "4294967297" is out of range: 0.5 to 3600 seconds)"},
        {{"--slideshow", "1,5"}, R"(--slideshow "1,5" is no number of seconds (0.5 to 3600))"},
        {{"--slideshow", "-1"}, R"(--slideshow "-1" is no number of seconds (0.5 to 3600))"},
        {{"--slideshow", "1e3"}, R"(--slideshow "1e3" is no number of seconds (0.5 to 3600))"},
        {{"--slideshow", ".5"}, R"(--slideshow ".5" is no number of seconds (0.5 to 3600))"},
        {{"--slideshow", "2."}, R"(--slideshow "2." is no number of seconds (0.5 to 3600))"},
        {{"--help=1"}, "--help takes no value"},
        {{"--resolve"}, "--resolve needs a value (HOST[:PORT])"},
        {{"--resolve", "h", "--pattern", "grid"},
         "--resolve shows what the calibration program sends: it takes no --pattern or "
         "--slideshow"},
        {{"--slideshow", "1", "--resolve=h"},
         "--resolve shows what the calibration program sends: it takes no --pattern or "
         "--slideshow"},
        {{"--pattern", "grid", "-platform"}, R"("-platform" needs a value)"},
    };
    for (const Case& c : cases) {
        std::string words;
        for (std::string_view a : c.args) words += std::string(a) + " ";
        SCOPED_TRACE(words);
        // Expected rather than asserted, so one wrong message does not hide the rows after it.
        EXPECT_EQ(Parse(c.args).error, c.error);
    }
    // Without a toolkit its words are nobody's.
    const std::vector<std::string_view> args{"-platform", "xcb"};
    EXPECT_EQ(ParseCommandLine(args, nullptr).error, R"(unexpected argument "-platform")");
}

// Cut short beyond sixty characters, never inside one.
TEST(CommandLine, QuotesUserTextCutToOneLine) {
    // 61 characters in 63 bytes, as each accented letter takes two. The cut keeps 59 x's and one
    // whole letter, 61 bytes; a cut at 60 bytes would leave half a letter and break the UTF-8.
    const std::string longText = std::string(59, 'x') + "\xc3\xa9\xc3\xa9";
    EXPECT_EQ(shell::Quoted(longText), "\"" + std::string(59, 'x') + "\xc3\xa9...\"");
    // Exactly sixty characters is still within the limit, so no dots are added.
    EXPECT_EQ(shell::Quoted(std::string(60, 'y')), "\"" + std::string(60, 'y') + "\"");
    // A control byte comes out as four visible characters, a backslash, x and two hex digits, so
    // it cannot act on a terminal.
    EXPECT_EQ(shell::Quoted("a\x1b"), R"("a\x1B")");
}

// Numbered from 1 in the system's order, as the I box shows them, or named in any case.
TEST(CommandLine, ChoosesTheMonitorByNumberOrName) {
    // The window system in memory is shared by the whole test program, so the test resets it
    // before setting its own monitors and again at the end, to keep them from the tests that
    // follow.
    platform::null::Reset();
    platform::null::SetMonitors({platform::null::Monitor{"LEFT", 0, 0, 800, 600},
                                 platform::null::Monitor{"HDMI-2", 800, 0, 1024, 768}});
    // Handles are known only once the monitors are set. Their order here is what the numbers
    // count, so "1" must give monitors[0].
    const std::vector<platform::HMONITOR> monitors = platform::EnumDisplayMonitors();
    ASSERT_EQ(monitors.size(), 2u);
    struct Case {
        std::string_view which;
        std::optional<platform::HMONITOR> chosen;
        std::string_view error;
    };
    // A name has to match whole, so "HDMI" does not find "HDMI-2". A number too large for 32 bits
    // is refused like any other missing monitor and quoted as typed.
    const Case cases[] = {
        {"1", monitors[0], ""},
        {"2", monitors[1], ""},
        {"hdmi-2", monitors[1], ""},
        {"Left", monitors[0], ""},
        {"3", std::nullopt, R"(no monitor "3": there are 2: 1 "LEFT", 2 "HDMI-2")"},
        {"99999999999", std::nullopt,
         R"(no monitor "99999999999": there are 2: 1 "LEFT", 2 "HDMI-2")"},
        {"HDMI", std::nullopt, R"(no monitor "HDMI": there are 2: 1 "LEFT", 2 "HDMI-2")"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.which);
        // Fresh for each row, so a message left by one refusal cannot show up in the next; a
        // successful choice must leave it empty.
        std::string error;
        EXPECT_EQ(shell::ChooseMonitor(c.which, error), c.chosen);
        EXPECT_EQ(error, c.error);
    }
    // With no monitors even number 1 is refused, and the message has no list to give.
    platform::null::SetMonitors({});
    std::string error;
    EXPECT_EQ(shell::ChooseMonitor("1", error), std::nullopt);
    EXPECT_EQ(error, R"(no monitor "1": there are none)");
    platform::null::Reset();
}

// No outcome is predicted for a list; the test checks what must hold either way: a refusal is one
// printable line, and an accepted line holds only values in range.
TEST(CommandLine, RandomArgumentsAreTakenOrRefusedInOneLine) {
    // Whole options, loose values and bare punctuation are mixed, so that options meet missing,
    // wrong and repeated values. 3600.0005 lies just beyond the slideshow's upper limit.
    static constexpr std::string_view kWords[] = {
        "--pattern",
        "--monitor",
        "--slideshow",
        "--resolve",
        "--help",
        "--version",
        "-platform",
        "-reverse",
        "--pattern=grid",
        "--slideshow=2",
        "grid",
        "101",
        "209",
        "Gray",
        "1",
        "HDMI-2",
        "0.5",
        "3600",
        "3600.0005",
        "2.25",
        "host:20002",
        "-",
        "--",
        "=",
    };
    int taken = 0;
    for (const auto& list : RandomArgumentLists(kWords, 20000, 2026)) {
        // These views point into the strings of list, which stays alive until the end of this
        // pass.
        const std::vector<std::string_view> args(list.begin(), list.end());
        const shell::ParsedCommandLine p = Parse(args);
        // Quoted word by word, so the trace of a failure shows where each argument begins and
        // ends.
        std::string shown;
        for (const std::string& a : list) shown += shell::Quoted(a) + " ";
        SCOPED_TRACE(shown);
        if (!p.error.empty()) {
            ASSERT_TRUE(IsOnePrintableLine(p.error)) << shell::Quoted(p.error);
            continue;
        }
        // Counts the accepted lists; without the check after the loop, a parser that refused
        // everything would pass.
        ++taken;
        const shell::StartOptions& start = p.line.start;
        // Turning the id back into text and looking it up must give the same id, which proves that
        // it names an existing pattern.
        if (start.pattern) {
            ASSERT_EQ(shell::FindPatternByIdOrName(std::to_string(*start.pattern)), start.pattern);
        }
        // Either no slideshow at all, or 0.5 to 3600 seconds in milliseconds with both ends
        // allowed.
        ASSERT_TRUE(start.slideshowMs == 0 ||
                    (start.slideshowMs >= 500 && start.slideshowMs <= 3600000))
            << start.slideshowMs;
        // A monitor or an address is kept as typed, to be checked once the system is known.
        for (const std::string& kept : {p.line.monitor, p.line.resolve}) {
            if (kept.empty()) continue;
            // Searched for inside each word and not compared with it, because a value may also
            // come joined to its option by "=".
            ASSERT_TRUE(std::any_of(list.begin(), list.end(), [&](const std::string& a) {
                return a.find(kept) != std::string::npos;
            }));
        }
    }
    EXPECT_GT(taken, 100);
}

}  // namespace
