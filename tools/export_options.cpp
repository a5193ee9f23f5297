/*
 * Turns the arguments into a filled Options or a one-line error, and makes the names and help text
 * that go with them. ParseArguments first looks for help and version, then walks the options,
 * handing the pattern, size and depth values to their own parsers, and last checks that the
 * options fit together. The parsers report failure through the returned text, where empty means
 * success, so outputs are to be used only after that check.
 */
#include "tools/export_options.h"

#include <algorithm>

#include "platform/quoted.h"

namespace exporter {

std::string Quoted(std::string_view text) {
    return platform::Quoted(text);
}

std::string Escaped(std::string_view text) {
    const std::string quoted = Quoted(text);
    // Cuts one character off each end, so it relies on the quoted form having its two quotes.
    return quoted.substr(1, quoted.size() - 2);
}

namespace {

// Decimal digits only, no sign or spaces. Values beyond `cap` come back as cap + 1, so that a
// number of any length is read without overflow and still refused as too large.
bool ParseNumber(std::string_view text, std::int64_t cap, std::int64_t& value) {
    if (text.empty()) return false;
    value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        // Once above the cap the value stays at cap + 1 whatever digits follow: with a cap of
        // 32767, "99999" gives 32768 and so does "999999". Leading zeros are accepted, so "0800"
        // is 800.
        value = std::min(value * 10 + (c - '0'), cap + 1);
    }
    return true;
}

// Folds ASCII letters only, whatever the locale. The sizes are compared first, so std::equal does
// not run past the end of `b`.
bool SameLetters(std::string_view a, std::string_view b) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [&](char x, char y) { return lower(x) == lower(y); });
}

}  // namespace

std::string SizeName(Size size) {
    return std::to_string(size.width) + "x" + std::to_string(size.height);
}

std::string FileName(const render::PatternInfo& pattern) {
    return std::to_string(pattern.id) + "-" + std::string(pattern.slug) + ".png";
}

std::string ParseSize(std::string_view text, Size& size) {
    const std::size_t x = text.find('x');
    std::int64_t w = 0, h = 0;
    // Splitting at the first x is enough: in "10x20x30" the second part is "20x30", which
    // ParseNumber refuses, as it does an empty side.
    if (x == std::string_view::npos || !ParseNumber(text.substr(0, x), kMaxSide, w) ||
        !ParseNumber(text.substr(x + 1), kMaxSide, h))
        return "malformed size " + Quoted(text) + ": expected WxH, for example 1920x1080";
    // A side too large for the cap arrives here as kMaxSide + 1 and so gets the range message, not
    // the malformed one.
    if (w < 1 || w > kMaxSide || h < 1 || h > kMaxSide)
        return "size " + Quoted(text) + " is out of range: width and height must be 1 to " +
               std::to_string(kMaxSide);
    // Both sides can be in range and the product still too large: 20000x20000 is 400000000 pixels
    // against a limit of 268435456.
    if (w * h > kMaxPixels)
        return "size " + Quoted(text) + " has " + std::to_string(w * h) +
               " pixels, more than the limit of " + std::to_string(kMaxPixels) + " (16384x16384)";
    size = Size{int(w), int(h)};
    return {};
}

std::string ParseSizeList(std::string_view text, std::vector<Size>& sizes) {
    sizes.clear();
    for (std::size_t begin = 0;;) {
        // Without a further comma the item ends at the end of the text. An empty item, as in
        // "1x1," or "1x1,,2x2", goes to ParseSize as empty text and is refused as malformed.
        const std::size_t comma = std::min(text.find(',', begin), text.size());
        Size size;
        if (std::string error = ParseSize(text.substr(begin, comma - begin), size); !error.empty())
            return error;
        // Compares the numbers, not the spelling, so "0800x600" repeats "800x600". With several
        // sizes each one names its own subfolder, which two equal sizes would share.
        if (std::find(sizes.begin(), sizes.end(), size) != sizes.end())
            return "size " + SizeName(size) + " is listed twice";
        sizes.push_back(size);
        if (comma == text.size()) return {};
        begin = comma + 1;
    }
}

std::string ParsePattern(std::string_view text, bool& all, std::uint16_t& id) {
    all = SameLetters(text, "all");
    if (all) return {};
    std::int64_t value = 0;
    // The range test must come before the narrowing: a number too large comes back as 65536, which
    // would turn into id 0. A number that is no known id still goes on to the comparison with
    // names.
    if (ParseNumber(text, 0xFFFF, value) && value <= 0xFFFF &&
        render::FindPattern(std::uint16_t(value))) {
        id = std::uint16_t(value);
        return {};
    }
    for (const render::PatternInfo& p : render::Patterns())
        if (SameLetters(text, p.slug)) {
            id = p.id;
            return {};
        }
    return "no pattern " + Quoted(text) + ": give an id or a name from --list, or \"all\"";
}

std::string ParseDepth(std::string_view text, int& depth) {
    // Compared as text, so "08" is refused.
    if (text == "8" || text == "10") {
        depth = text == "8" ? 8 : 10;
        return {};
    }
    return "no depth " + Quoted(text) + ": give 8 or 10 (bits a channel)";
}

Parsed ParseArguments(std::span<const std::string_view> args) {
    Parsed result;
    Options& o = result.options;
    // Whatever was parsed before the failure is still in the options returned, so the caller has
    // to look at the error first.
    auto fail = [&](std::string error) {
        result.error = std::move(error);
        return result;
    };

    // --help and --version answer whatever else is given.
    for (std::string_view a : args) {
        // Returns at once, while --version only leaves a mark, so help wins in either order. The
        // scan also sees words meant as values: "--output --help" shows the help.
        if (a == "--help" || a == "-h") {
            o.action = Action::Help;
            return result;
        }
        if (a == "--version") o.action = Action::Version;
    }
    if (o.action == Action::Version) return result;

    bool havePattern = false, haveSize = false, haveOutput = false, haveDepth = false, list = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string_view name = args[i];
        if (name == "--list") {
            list = true;
            continue;
        }
        // A lone "-" is refused here too; as the value of --output it is taken along with that
        // option further down and does not reach this test.
        if (name.substr(0, 2) != "--") return fail("unexpected argument " + Quoted(name));
        // Both "--size WxH" and "--size=WxH".
        std::string_view value;
        bool inlineValue = false;
        // Only the first = splits, so "--output=a=b.png" names the file a=b.png.
        if (std::size_t eq = name.find('='); eq != std::string_view::npos) {
            value = name.substr(eq + 1);
            name = name.substr(0, eq);
            inlineValue = true;
        }
        // Finds the flag for the name, so that one lookup tells unknown options and repeated ones
        // apart from good ones.
        bool* seen = name == "--pattern"  ? &havePattern
                     : name == "--size"   ? &haveSize
                     : name == "--output" ? &haveOutput
                     : name == "--depth"  ? &haveDepth
                                          : nullptr;
        if (!seen) return fail("unknown option " + Quoted(name) + " (see --help)");
        if (*seen) return fail(std::string(name) + " is given twice");
        *seen = true;
        if (!inlineValue) {
            if (i + 1 == args.size()) return fail(std::string(name) + " needs a value");
            // Takes the next argument whatever it looks like and steps over it, so "--output
            // --size" names a file "--size".
            value = args[++i];
        }
        // Catches "--size=" as well as an empty argument after the name.
        if (value.empty()) return fail(std::string(name) + " needs a value");

        std::string error;
        if (name == "--pattern") error = ParsePattern(value, o.allPatterns, o.pattern);
        if (name == "--size") error = ParseSizeList(value, o.sizes);
        if (name == "--output") o.output = std::string(value);
        if (name == "--depth") error = ParseDepth(value, o.depth);
        if (!error.empty()) return fail(error);
    }

    if (list) {
        // Tested after the loop, so the order of the options does not matter; an error in one of
        // their values is reported before this one.
        if (havePattern || haveSize || haveOutput || haveDepth)
            return fail("--list takes no other options");
        o.action = Action::List;
        return result;
    }
    if (!havePattern) return fail("missing --pattern ID|NAME (or --pattern all); see --help");
    if (!haveSize) return fail("missing --size WxH; see --help");
    if (!haveOutput)
        return fail(o.allPatterns ? "missing --output DIR" : "missing --output FILE.png");
    // One pattern has a single output path, which could not hold several pictures.
    if (!o.allPatterns && o.sizes.size() > 1)
        return fail("several sizes need --pattern all and an output folder");
    if (o.allPatterns && o.output == "-")
        return fail("--output - takes one pattern at one size; give a folder for \"all\"");
    // The action is still Render, its default, and a depth that was not given is still 8.
    return result;
}

// The limits 32767 and 268435456 are typed out here, apart from kMaxSide and kMaxPixels, and have
// to change with them. The scaling given for 10-bit samples takes v / 16 as a whole number, so the
// top code 1023 becomes 65472 + 63 = 65535, full scale in 16 bits.
std::string HelpText() {
    return "Usage:\n"
           "  karolux-render --pattern ID|NAME --size WxH [--depth 8|10] --output FILE.png|-\n"
           "  karolux-render --pattern all --size WxH[,WxH...] [--depth 8|10] --output DIR\n"
           "  karolux-render --list | --help | --version\n"
           "\n"
           "Renders test patterns, exactly as the program shows them on a screen of W x H pixels,\n"
           "into RGB PNG files.\n"
           "\n"
           "  --pattern ID    a pattern by its id or its name from --list (\"101\", \"grid\",\n"
           "                  in any case), or \"all\" for every pattern\n"
           "  --size WxH      the screen size; W and H from 1 to 32767, at most 268435456\n"
           "                  (2^28) pixels in all. With \"all\", a comma-separated list.\n"
           "  --output PATH   the PNG file to write, or \"-\" for standard output; with \"all\",\n"
           "                  the folder to write ID-NAME.png into (created if missing), and\n"
           "                  with several sizes its subfolders WxH/\n"
           "  --depth BITS    the screen's bits a channel: 8 (the default) writes 8-bit\n"
           "                  PNGs; 10 paints as on a 10-bit screen and writes 16-bit PNGs\n"
           "                  whose samples are the 10-bit codes scaled up (v * 64 + v / 16)\n"
           "                  with an sBIT chunk of 10\n"
           "  --list          print each pattern's id, name and menu text\n"
           "  --help          print this text\n"
           "  --version       print the version\n"
           "\n"
           "Outputs:\n"
           "  Every folder and file of a run is checked before the first file is written, so a\n"
           "  refused run changes nothing. A regular file appears whole or not at all: it is\n"
           "  written unnamed (or under a short hidden name), synced to disk, and only then\n"
           "  takes its name, replacing any file there with the same permission bits (and owner,\n"
           "  where allowed). A file with other hard links is replaced under this name only;\n"
           "  its other names keep the old picture. A symbolic link to a regular file, or to\n"
           "  nothing, is itself replaced by the new file, and what it pointed to is left\n"
           "  untouched. A device, a FIFO, or a link to one (/dev/null, /dev/stdout) is written\n"
           "  into as it is.\n"
           "\n"
           "Batches render as many screens at once as the cores and the memory the process may\n"
           "use allow (its address-space limit, its control group's limit, the free memory),\n"
           "down to one at a time, and show progress on a terminal.\n"
           "\n"
           "Exit status: 0 done, 2 bad input or an output that could not be written,\n"
           "130 interrupted.\n";
}

}  // namespace exporter
