/*
 * Turns arbitrary bytes into one quoted line, taking one character per step. A helper measures the
 * UTF-8 sequence at the current position, and the loop copies it whole or escapes a single byte,
 * so decoding resumes right after a bad byte.
 */
#include "platform/quoted.h"

#include <cstdint>
#include <cstdio>

namespace platform {

namespace {

// Length of the UTF-8 sequence of a printable character that `text` starts with; 0 for a byte
// that starts none, or a C1 control character.
std::size_t PrintableUtf8(std::string_view text) {
    // Past the end this gives 0, which no continuation range admits, so a truncated sequence fails
    // without an overread.
    auto at = [&](std::size_t i) { return i < text.size() ? std::uint8_t(text[i]) : 0; };
    auto cont = [&](std::size_t i, std::uint8_t lo = 0x80, std::uint8_t hi = 0xBF) {
        return at(i) >= lo && at(i) <= hi;
    };
    const std::uint8_t c = at(0);
    if (c >= 0xC2 && c <= 0xDF) return cont(1, c == 0xC2 ? 0xA0 : 0x80) ? 2 : 0;
    if (c >= 0xE0 && c <= 0xEF) {
        // The narrowed second byte rejects overlong forms after E0 and surrogates after ED.
        const bool second = c == 0xE0 ? cont(1, 0xA0) : c == 0xED ? cont(1, 0x80, 0x9F) : cont(1);
        return second && cont(2) ? 3 : 0;
    }
    if (c >= 0xF0 && c <= 0xF4) {
        const bool second = c == 0xF0 ? cont(1, 0x90) : c == 0xF4 ? cont(1, 0x80, 0x8F) : cont(1);
        return second && cont(2) && cont(3) ? 4 : 0;
    }
    return 0;
}

}  // namespace

std::string Quoted(std::string_view text, std::size_t longest) {
    std::string out(1, '"');
    std::size_t shown = 0;
    for (std::size_t i = 0; i < text.size();) {
        // Tested before a character is taken, so text of exactly `longest` characters gets no
        // dots.
        if (longest > 0 && shown >= longest) {
            out += "...";
            break;
        }
        const auto c = std::uint8_t(text[i]);
        std::size_t n = 1;
        if (c >= 0x20 && c < 0x7F) {
            if (c == '"' || c == '\\') out += '\\';
            out += char(c);
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\t') {
            out += "\\t";
        } else if ((n = PrintableUtf8(text.substr(i))) > 0) {
            out += text.substr(i, n);
        } else {
            // The failed measurement left 0 here, which would stall the loop.
            n = 1;
            char escaped[5];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
            out += escaped;
        }
        i += n;
        ++shown;
    }
    out += '"';
    return out;
}

}  // namespace platform
