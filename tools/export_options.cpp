#include "tools/export_options.h"

#include <algorithm>

namespace exporter {

std::string Quoted(std::string_view text) {
    std::string quoted(1, '"');
    quoted += text;
    quoted += '"';
    return quoted;
}

namespace {

// Decimal digits only, no sign or spaces. Values beyond `cap` come back as cap + 1, so that a
// number of any length is read without overflow and still refused as too large.
bool ParseNumber(std::string_view text, std::int64_t cap, std::int64_t& value) {
    if (text.empty()) return false;
    value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        value = std::min(value * 10 + (c - '0'), cap + 1);
    }
    return true;
}

std::string PatternIds() {
    std::string ids;
    for (const render::PatternInfo& p : render::Patterns())
        ids += (ids.empty() ? "" : ", ") + std::to_string(p.id);
    return ids;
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
    if (x == std::string_view::npos || !ParseNumber(text.substr(0, x), kMaxSide, w) ||
        !ParseNumber(text.substr(x + 1), kMaxSide, h))
        return "malformed size " + Quoted(text) + ": expected WxH, for example 1920x1080";
    if (w < 1 || w > kMaxSide || h < 1 || h > kMaxSide)
        return "size " + Quoted(text) + " is out of range: width and height must be 1 to " +
               std::to_string(kMaxSide);
    if (w * h > kMaxPixels)
        return "size " + Quoted(text) + " has " + std::to_string(w * h) +
               " pixels, more than the limit of " + std::to_string(kMaxPixels) + " (16384x16384)";
    size = Size{int(w), int(h)};
    return {};
}

std::string ParseSizeList(std::string_view text, std::vector<Size>& sizes) {
    sizes.clear();
    for (std::size_t begin = 0;;) {
        const std::size_t comma = std::min(text.find(',', begin), text.size());
        Size size;
        if (std::string error = ParseSize(text.substr(begin, comma - begin), size); !error.empty())
            return error;
        if (std::find(sizes.begin(), sizes.end(), size) != sizes.end())
            return "size " + SizeName(size) + " is listed twice";
        sizes.push_back(size);
        if (comma == text.size()) return {};
        begin = comma + 1;
    }
}

std::string ParsePattern(std::string_view text, bool& all, std::uint16_t& id) {
    all = text == "all";
    if (all) return {};
    std::int64_t value = 0;
    if (ParseNumber(text, 0xFFFF, value) && value <= 0xFFFF &&
        render::FindPattern(std::uint16_t(value))) {
        id = std::uint16_t(value);
        return {};
    }
    return "no pattern " + Quoted(text) + ": give one of " + PatternIds() + ", or \"all\"";
}

Parsed ParseArguments(std::span<const std::string_view> args) {
    Parsed result;
    Options& o = result.options;
    auto fail = [&](std::string error) {
        result.error = std::move(error);
        return result;
    };

    // --help and --version answer whatever else is given.
    for (std::string_view a : args) {
        if (a == "--help" || a == "-h") {
            o.action = Action::Help;
            return result;
        }
        if (a == "--version") o.action = Action::Version;
    }
    if (o.action == Action::Version) return result;

    bool havePattern = false, haveSize = false, haveOutput = false, list = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string_view name = args[i];
        if (name == "--list") {
            list = true;
            continue;
        }
        if (name.substr(0, 2) != "--") return fail("unexpected argument " + Quoted(name));
        // Both "--size WxH" and "--size=WxH".
        std::string_view value;
        bool inlineValue = false;
        if (std::size_t eq = name.find('='); eq != std::string_view::npos) {
            value = name.substr(eq + 1);
            name = name.substr(0, eq);
            inlineValue = true;
        }
        bool* seen = name == "--pattern"  ? &havePattern
                     : name == "--size"   ? &haveSize
                     : name == "--output" ? &haveOutput
                                          : nullptr;
        if (!seen) return fail("unknown option " + Quoted(name) + " (see --help)");
        if (*seen) return fail(std::string(name) + " is given twice");
        *seen = true;
        if (!inlineValue) {
            if (i + 1 == args.size()) return fail(std::string(name) + " needs a value");
            value = args[++i];
        }
        if (value.empty()) return fail(std::string(name) + " needs a value");

        std::string error;
        if (name == "--pattern") error = ParsePattern(value, o.allPatterns, o.pattern);
        if (name == "--size") error = ParseSizeList(value, o.sizes);
        if (name == "--output") o.output = std::string(value);
        if (!error.empty()) return fail(error);
    }

    if (list) {
        if (havePattern || haveSize || haveOutput) return fail("--list takes no other options");
        o.action = Action::List;
        return result;
    }
    if (!havePattern) return fail("missing --pattern ID (or --pattern all); see --help");
    if (!haveSize) return fail("missing --size WxH; see --help");
    if (!haveOutput)
        return fail(o.allPatterns ? "missing --output DIR" : "missing --output FILE.png");
    if (!o.allPatterns && o.sizes.size() > 1)
        return fail("several sizes need --pattern all and an output folder");
    return result;
}

std::string HelpText() {
    return "Usage:\n"
           "  karolux-render --pattern ID --size WxH --output FILE.png\n"
           "  karolux-render --pattern all --size WxH[,WxH...] --output DIR\n"
           "  karolux-render --list | --help | --version\n"
           "\n"
           "Renders test patterns, exactly as the program shows them on a screen of W x H pixels,\n"
           "into 8-bit RGB PNG files.\n"
           "\n"
           "  --pattern ID    a pattern id from --list, or \"all\" for every pattern\n"
           "  --size WxH      the screen size; W and H from 1 to 32767, at most 268435456\n"
           "                  (2^28) pixels in all. With \"all\", a comma-separated list.\n"
           "  --output PATH   the PNG file to write; with \"all\", the folder to write\n"
           "                  ID-NAME.png into (created if missing), and with several sizes\n"
           "                  its subfolders WxH/\n"
           "  --list          print the pattern ids and menu texts\n"
           "  --help          print this text\n"
           "  --version       print the version\n"
           "\n"
           "Files are written whole or not at all. Batches use every core the process may run\n"
           "on and show progress on a terminal.\n"
           "\n"
           "Exit status: 0 done, 2 bad input or an output that could not be written,\n"
           "130 interrupted.\n";
}

}  // namespace exporter
