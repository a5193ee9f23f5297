/*
 * Makes random argument lists by damaging steering words, and checks that a message fits on one
 * terminal line. The two functions share no state: a test gives the lists to a parser and puts the
 * parser's refusals through the check. Each call seeds its own generator, so earlier calls do not
 * change its lists.
 */
#include "support/argument_fuzz.h"

#include <cstddef>
#include <random>

std::vector<std::vector<std::string>> RandomArgumentLists(std::span<const std::string_view> words,
                                                          int lists, std::uint32_t seed) {
    static constexpr std::string_view kBytes[] = {
        "",   "=",       ",",    "x",    "-",        "--", "0",  "9",  " ", "\n",
        "\t", "\x1b[2J", "\x7f", "\xff", "\xc3\xa9", "%s", "\\", "\"", "'", "99999999999999999999",
        "-1", ".5",      "1e3"};
    std::mt19937 random(seed);
    // The remainder needs a list with at least one entry; an empty `words` would divide by zero.
    auto pick = [&](auto& from) -> std::string_view { return from[random() % std::size(from)]; };
    std::vector<std::vector<std::string>> out;
    out.reserve(std::size_t(lists));
    for (int l = 0; l < lists; ++l) {
        std::vector<std::string> args(random() % 7);
        for (std::string& a : args) {
            a = pick(words);
            // Cases 4 and 5 both reach the default, so about a third of the words stay whole and
            // can still get through a parser.
            switch (random() % 6) {
                case 0:  // cut
                    // The added 1 lets the cut keep the whole word, and keeps the divisor above
                    // zero when the word is empty.
                    a.resize(random() % (a.size() + 1));
                    break;
                case 1:  // joined to a piece
                    a += pick(kBytes);
                    break;
                case 2:  // a piece inside
                    a.insert(random() % (a.size() + 1), pick(kBytes));
                    break;
                case 3:  // one byte changed
                    if (!a.empty()) a[random() % a.size()] = char(random());
                    break;
                default:  // as it is
                    break;
            }
        }
        out.push_back(std::move(args));
    }
    return out;
}

bool IsOnePrintableLine(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = std::uint8_t(text[i]);
        int extra = -1;  // continuation bytes after the lead
        if (lead < 0x80)
            extra = 0;
        else if (lead >> 5 == 6)
            extra = 1;
        else if (lead >> 4 == 14)
            extra = 2;
        else if (lead >> 3 == 30)
            extra = 3;
        // A stray continuation byte or a lead of 0xF8 and up leaves extra at -1; the second test
        // refuses a sequence cut off by the end of the text.
        if (extra < 0 || i + std::size_t(extra) >= text.size()) return false;
        // The mask keeps the lead's payload bits: for 0xC3 0xA9, extra is 1, 0xC3 & 0x1F gives 3,
        // and 3 << 6 | 0x29 gives 0xE9.
        std::uint32_t cp = extra == 0 ? lead : lead & (0x3Fu >> extra);
        for (int k = 1; k <= extra; ++k) {
            const auto c = std::uint8_t(text[i + std::size_t(k)]);
            if (c >> 6 != 2) return false;
            cp = cp << 6 | (c & 0x3Fu);
        }
        // The least code point for each length refuses overlong forms: 0xC0 0x80 decodes to 0,
        // below 0x80.
        static constexpr std::uint32_t kLeast[] = {0, 0x80, 0x800, 0x10000};
        if (cp < kLeast[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        if (cp < 0x20 || (cp >= 0x7F && cp <= 0x9F)) return false;
        i += std::size_t(extra) + 1;
    }
    return true;
}
