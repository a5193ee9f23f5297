/*
 * Turns the command line into start settings and writes the usage and help texts. One table of
 * options drives both: the parser finds a row by name and hands the value to that row's function,
 * which fills the shared result or returns an error message, while the help writer prints the same
 * rows. Parsing needs no display, so a monitor choice is only stored as text. It is matched
 * against the real monitors in a separate later step, once the window system is up. Errors come
 * back as text and nothing here prints or exits.
 */
#include "shell/options.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "platform/quoted.h"
#include "render/render.h"
#include "shell/keys.h"

namespace shell {

namespace {

// The limits are also written out as 0.5 and 3600 in the error messages and the help row, so a
// change here has to be made there too. The maximum must stay a whole number of seconds, because
// the parser divides it by 1000 to cap the part before the dot.
constexpr std::uint32_t kSlideshowMinMs = 500;
constexpr std::uint32_t kSlideshowMaxMs = 3600 * 1000;

// Empty text is not a number. ReadNumber does not check its characters, so callers test with this
// first.
bool AllDigits(std::string_view text) {
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Digits only; values beyond `cap` come back as cap + 1, so that any length reads without
// overflow and is still refused.
std::uint32_t ReadNumber(std::string_view digits, std::uint32_t cap) {
    std::uint64_t value = 0;
    // Once the cap is passed the value sticks at cap + 1: with cap 3600, "99999" goes 9, 99, 999,
    // 3601, 3601. The 64-bit type leaves room for the multiplication before the cut.
    for (char c : digits) value = std::min<std::uint64_t>(value * 10 + (c - '0'), cap + 1);
    return std::uint32_t(value);
}

// Only A to Z are folded; other bytes must match exactly. The sizes are compared first because
// std::equal reads as many characters from b as a has.
bool SameIgnoringCase(std::string_view a, std::string_view b) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [&](char x, char y) { return lower(x) == lower(y); });
}

// Like the other Take functions, returns an empty string on success and the message to show
// otherwise.
std::string TakePattern(std::string_view value, CommandLine& line) {
    const auto id = FindPatternByIdOrName(value);
    if (!id) return "no pattern " + Quoted(value) + ": give an id or a name that --help lists";
    line.start.pattern = *id;
    line.start.startHint = false;
    return {};
}

// Only zero, also written "00", can be refused here; whether any other number or name exists is
// known only when ChooseMonitor lists the monitors.
std::string TakeMonitor(std::string_view value, CommandLine& line) {
    if (AllDigits(value) && ReadNumber(value, 1) == 0)
        return "no monitor 0: monitors are numbered from 1";
    line.monitor = std::string(value);
    return {};
}

// Decimal seconds, "2" or "0.75": no sign, exponent or locale's comma.
std::string TakeSlideshow(std::string_view value, CommandLine& line) {
    const std::size_t dot = value.find('.');
    const std::string_view whole = value.substr(0, dot);
    const std::string_view fraction =
        dot == std::string_view::npos ? std::string_view() : value.substr(dot + 1);
    // Both sides of a dot need digits, so ".5" and "2." are refused, as is a second dot, which
    // would land in the fraction.
    if (!AllDigits(whole) || (dot != std::string_view::npos && !AllDigits(fraction)))
        return "--slideshow " + Quoted(value) + " is no number of seconds (0.5 to 3600)";
    const std::uint32_t seconds = ReadNumber(whole, kSlideshowMaxMs / 1000);
    std::uint32_t ms = 0;
    // Missing places count as zeros, so that "0.75" gives 7, 75, 750 ms and "2" gives 0.
    for (std::size_t i = 0; i < 3; ++i)
        ms = ms * 10 + (i < fraction.size() ? std::uint32_t(fraction[i] - '0') : 0);
    // Looks for a nonzero digit past the third place. Without it "3600.0001" would be cut to
    // exactly the maximum and accepted.
    const bool beyondMs = std::any_of(fraction.begin() + std::min<std::size_t>(3, fraction.size()),
                                      fraction.end(), [](char c) { return c != '0'; });
    const std::uint64_t total = std::uint64_t(seconds) * 1000 + ms;
    // The range is tested before rounding: "0.4996" counts as 499 ms and is refused, although it
    // would round to 500.
    if (total < kSlideshowMinMs || total > kSlideshowMaxMs ||
        (total == kSlideshowMaxMs && beyondMs))
        return "--slideshow " + Quoted(value) + " is out of range: 0.5 to 3600 seconds";
    // Finer than a millisecond rounds to the nearest one.
    line.start.slideshowMs = std::uint32_t(total) + (fraction.size() > 3 && fraction[3] >= '5');
    line.start.startHint = false;
    return {};
}

std::string TakeResolve(std::string_view value, CommandLine& line) {
    if (value.empty()) return "--resolve needs HOST[:PORT], the calibration program's address";
    line.resolve = std::string(value);
    line.start.startHint = false;
    return {};
}

std::string TakeHelp(std::string_view, CommandLine& line) {
    line.action = CommandLine::Action::Help;
    return {};
}

std::string TakeVersion(std::string_view, CommandLine& line) {
    line.action = CommandLine::Action::Version;
    return {};
}

// An empty second column marks an option without a value; the parser and UsageHint both rely on
// that. A line break in the help column starts a new line under the same column in HelpText.
constexpr OptionRow kOptions[] = {
    {"--pattern", "ID|NAME", "start on this pattern instead of the test card", TakePattern},
    {"--monitor", "N|NAME",
     "open on this monitor, by its number in the I box or its name,\ninstead of the one under the "
     "pointer",
     TakeMonitor},
    {"--slideshow", "SECONDS",
     "step to the next pattern in menu order every SECONDS (0.5 to\n3600), until a key or click",
     TakeSlideshow},
    {"--resolve", "HOST[:PORT]",
     "show the colour patches that a calibration program at HOST asks\nfor (port 20002 unless "
     "given) "
     "instead of the patterns",
     TakeResolve},
    {"--help", "", "print this text", TakeHelp},
    {"--version", "", "print the version", TakeVersion},
};

}  // namespace

std::span<const OptionRow> Options() {
    return kOptions;
}

std::optional<platform::WORD> FindPatternByIdOrName(std::string_view text) {
    for (const render::PatternInfo& p : render::Patterns()) {
        // The cap keeps a long number from wrapping round to a valid 16-bit id: "65537" reads as
        // 65536, which no id equals.
        const bool byId = AllDigits(text) && ReadNumber(text, 0xFFFF) == p.id;
        if (byId || SameIgnoringCase(text, p.slug)) return p.id;
    }
    return std::nullopt;
}

ParsedCommandLine ParseCommandLine(std::span<const std::string_view> args,
                                   int (*toolkitOptionWords)(std::string_view)) {
    ParsedCommandLine out;
    CommandLine& line = out.line;
    // Returns a copy of the result with the error set. Settings taken from earlier arguments stay
    // in it, so the caller must look at the error first.
    auto fail = [&](std::string error) {
        out.error = std::move(error);
        return out;
    };
    // --help and --version answer whatever else is given.
    for (std::string_view a : args) {
        if (a == "--help" || a == "-h") {
            line.action = CommandLine::Action::Help;
            return out;
        }
        // No return here, so that a later --help still wins over --version.
        if (a == "--version") line.action = CommandLine::Action::Version;
    }
    if (line.action != CommandLine::Action::Run) return out;

    std::vector<bool> seen(std::size(kOptions));
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string_view name = args[i];
        // Zero or more is the number of words that follow a toolkit option, which are skipped
        // unread; a negative count means the word is not the toolkit's. Without a callback every
        // word is treated as the program's own.
        if (const int words = toolkitOptionWords ? toolkitOptionWords(name) : -1; words >= 0) {
            if (args.size() - 1 - i < std::size_t(words))
                return fail(Quoted(name) + " needs a value");
            i += std::size_t(words);
            continue;
        }
        if (!name.starts_with("--")) return fail("unexpected argument " + Quoted(name));
        std::string_view value;
        // Only the first equals sign splits, so a value may contain others.
        const std::size_t eq = name.find('=');
        if (eq != std::string_view::npos) {
            value = name.substr(eq + 1);
            name = name.substr(0, eq);
        }
        const auto row = std::find_if(std::begin(kOptions), std::end(kOptions),
                                      [&](const OptionRow& r) { return r.name == name; });
        if (row == std::end(kOptions)) return fail("unknown option " + Quoted(name));
        const std::string given(name);
        if (seen[std::size_t(row - std::begin(kOptions))]) return fail(given + " is given twice");
        seen[std::size_t(row - std::begin(kOptions))] = true;
        if (row->value.empty()) {
            if (eq != std::string_view::npos) return fail(given + " takes no value");
        } else {
            if (eq == std::string_view::npos) {
                if (i + 1 == args.size())
                    return fail(given + " needs a value (" + std::string(row->value) + ")");
                // The next argument is taken whatever it looks like, even if it begins with
                // dashes.
                value = args[++i];
            }
            if (value.empty())
                return fail(given + " needs a value (" + std::string(row->value) + ")");
        }
        if (std::string error = row->take(value, line); !error.empty()) return fail(error);
    }
    // Calibration mode shows only what the calibration program sends.
    if (!line.resolve.empty() && (line.start.pattern || line.start.slideshowMs))
        return fail(
            "--resolve shows what the calibration program sends: it takes no --pattern "
            "or --slideshow");
    return out;
}

std::optional<platform::HMONITOR> ChooseMonitor(std::string_view which, std::string& error) {
    // The order of this list gives the numbers, counted from 1, both for choosing and for the
    // error message below.
    const std::vector<platform::HMONITOR> monitors = platform::EnumDisplayMonitors();
    // A number first: the system's names are seldom digits alone.
    if (AllDigits(which)) {
        // Any number above the count reads as count + 1 and fails the range test. Text made of
        // digits is never tried as a name.
        const std::uint32_t n = ReadNumber(which, std::uint32_t(monitors.size()));
        if (n >= 1 && n <= monitors.size()) return monitors[n - 1];
    } else {
        for (platform::HMONITOR m : monitors) {
            platform::MONITORINFO info;
            if (platform::GetMonitorInfo(m, &info) && SameIgnoringCase(info.name, which)) return m;
        }
    }
    error = "no monitor " + Quoted(which) + ": ";
    if (monitors.empty()) {
        error += "there are none";
        return std::nullopt;
    }
    error +=
        monitors.size() == 1 ? "there is 1:" : "there are " + std::to_string(monitors.size()) + ":";
    constexpr std::size_t kListed = 8;
    for (std::size_t i = 0; i < monitors.size() && i < kListed; ++i) {
        platform::MONITORINFO info;
        // A monitor whose details cannot be read is still listed, as "?", so the numbers stay in
        // step.
        const bool known = platform::GetMonitorInfo(monitors[i], &info);
        error += (i ? ", " : " ") + std::to_string(i + 1) + " " + Quoted(known ? info.name : "?");
    }
    if (monitors.size() > kListed) error += ", ...";
    return std::nullopt;
}

std::string Quoted(std::string_view text) {
    return platform::Quoted(text, 60);
}

std::string UsageHint() {
    std::string hint = "usage: karolux";
    // Options without a value are skipped here and written by hand at the end, so a new one has to
    // be added there as well.
    for (const OptionRow& o : kOptions)
        if (!o.value.empty()) hint += " [" + std::string(o.name) + " " + std::string(o.value) + "]";
    return hint + " | --help | --version";
}

std::string HelpText() {
    std::string text = UsageHint() + R"(

Shows test patterns full screen, for setting up and checking a monitor.

)";
    // Two columns; a second column that does not fit beside the first starts on the next line.
    auto columns = [](std::string_view first, std::string_view second, std::size_t at) {
        std::string r = "  " + std::string(first);
        // At least two spaces must separate the columns. With the second at 24, "--slideshow
        // SECONDS" takes 21 with its indent and fits, while "--resolve HOST[:PORT]" takes 23 and
        // pushes its text to the next line.
        r += r.size() + 2 <= at ? std::string(at - r.size(), ' ') : "\n" + std::string(at, ' ');
        for (char c : second) r += c == '\n' ? "\n" + std::string(at, ' ') : std::string(1, c);
        return r + "\n";
    };
    for (const OptionRow& o : kOptions) {
        std::string first(o.name);
        if (!o.value.empty()) first += " " + std::string(o.value);
        text += columns(first, o.help, 24);
    }
    text += R"(
The toolkit's own options, such as -platform NAME or -display DISPLAY, work as well.

Patterns, by id and name:
)";
    for (const render::PatternInfo& p : render::Patterns()) {
        char line[64];
        // The precision passes the slug's length, since a string_view need not end in a null. The
        // menu text is appended outside the buffer, so its length is not bound by it.
        std::snprintf(line, sizeof line, "  %u  %-16.*s", unsigned(p.id), int(p.slug.size()),
                      p.slug.data());
        text += line + std::string(p.menuText) + "\n";
    }
    text += "\nKeys and mouse:\n";
    for (const HelpRow& h : kHelpRows) text += columns(h.input, h.does, 34);
    text += "  " + std::string(kHelpLastLine) + "\n";
    text += R"(
Exit status: 0 after a normal close or --help or --version, 2 for a bad command line,
253 without a display.
)";
    return text;
}

}  // namespace shell
