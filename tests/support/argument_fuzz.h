// Random argument lists for a command-line parser: words that steer towards its corners, cut,
// joined, repeated and sprinkled with bytes a terminal or a shell would choke on. Bounded and
// repeatable: the same seed gives the same lists.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

std::vector<std::vector<std::string>> RandomArgumentLists(std::span<const std::string_view> words,
                                                          int lists, std::uint32_t seed);

// Whether `text` is a single line a terminal shows as it is: valid UTF-8 with no control
// character (C0, DEL or C1), so no line break and no escape sequence.
bool IsOnePrintableLine(std::string_view text);
