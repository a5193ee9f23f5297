// The program's command line, read from a table of options before any window system exists, and
// the choice of a monitor by its number or name once the monitors are known.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/winsys.h"

namespace shell {

// How the main window starts.
struct StartOptions {
    std::optional<platform::WORD> pattern;  // the test card when none
    platform::HMONITOR monitor = 0;         // 0: where the window system opens it
    std::uint32_t slideshowMs = 0;          // 0: no slideshow
    bool startHint = true;                  // the one-line hint for a first-time user
};

struct CommandLine {
    enum class Action : std::uint8_t { Run, Help, Version };
    Action action = Action::Run;
    StartOptions start;
    std::string monitor;  // as given to --monitor; chosen once the monitors are known
    std::string resolve;  // as given to --resolve; checked and resolved before any window opens
};

struct OptionRow {
    std::string_view name;   // "--pattern"
    std::string_view value;  // what the value is, as --help names it; empty for none
    std::string_view help;   // what --help says of it
    // Takes the value (empty for an option without one) into `line`: an error line, or empty.
    std::string (*take)(std::string_view value, CommandLine& line);
};
// Every option of the program, in the order --help lists them.
std::span<const OptionRow> Options();

struct ParsedCommandLine {
    CommandLine line;
    std::string error;  // one line without the program's name; empty when the command is sound
};

// `args` without the program's name. A word `toolkitOptionWords` knows (platform::WindowSystem's)
// is left, with as many words after it as it says, for the toolkit.
ParsedCommandLine ParseCommandLine(std::span<const std::string_view> args,
                                   int (*toolkitOptionWords)(std::string_view));

// The pattern of an id ("101") or a name as the exporter lists it ("gray-0-25", in any case).
std::optional<platform::WORD> FindPatternByIdOrName(std::string_view text);

// The monitor of a number as the I overlay shows it (from 1) or of a name (in any case);
// nothing, and an error line, when there is none.
std::optional<platform::HMONITOR> ChooseMonitor(std::string_view which, std::string& error);

// User text for a message, quoted as platform::Quoted does and cut short with "..." beyond a
// length that fits on a line.
std::string Quoted(std::string_view text);

// The line that follows every refusal.
std::string UsageHint();
std::string HelpText();

}  // namespace shell
