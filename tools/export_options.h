// The exporter's command line: what to render, at which sizes, and where to.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "render/render.h"

namespace exporter {

// Text in double quotes, for messages that name what the user gave, as platform::Quoted makes
// it, whole: a message is always one line, and a path reads back unambiguously.
std::string Quoted(std::string_view text);
// The same without the quotes.
std::string Escaped(std::string_view text);

// A screen is at most 32767 pixels across and down (its rectangle holds 16-bit coordinates), and
// one screen's pixels must fit comfortably in memory: 2^28 pixels take 1 GiB.
constexpr int kMaxSide = 32767;
constexpr std::int64_t kMaxPixels = std::int64_t{1} << 28;

struct Size {
    int width = 0;
    int height = 0;
    friend bool operator==(const Size&, const Size&) = default;
};

enum class Action { Render, List, Help, Version };

struct Options {
    Action action = Action::Render;
    bool allPatterns = false;
    std::uint16_t pattern = 0;  // when not all
    std::vector<Size> sizes;
    std::string output;  // "-": standard output
    int depth = 8;       // bits a channel of the screen painted: 8 (8-bit PNG) or 10 (16-bit PNG)
};

struct Parsed {
    Options options;
    std::string error;  // one line; empty when the command line is sound
};

// `args` without the program name.
Parsed ParseArguments(std::span<const std::string_view> args);

// Each returns an error line, or an empty string and the value.
std::string ParseSize(std::string_view text, Size& size);
std::string ParseSizeList(std::string_view text, std::vector<Size>& sizes);
std::string ParsePattern(std::string_view text, bool& all, std::uint16_t& id);
std::string ParseDepth(std::string_view text, int& depth);

// "101-grid.png"
std::string FileName(const render::PatternInfo& pattern);
// "1920x1080"
std::string SizeName(Size size);

std::string HelpText();

}  // namespace exporter
