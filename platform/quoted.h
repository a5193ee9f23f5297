// Text from outside (an argument, a path, a name) in a one-line message on a terminal.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

// In double quotes: printable ASCII and printable UTF-8 as they are, quotes and backslashes
// escaped, line breaks and tabs as \n, \r and \t, and every other control character (C0, DEL,
// C1) and every byte of no valid character as \xNN. Beyond `longest` characters, when that is not
// 0, it is cut with "...", never inside a character.
std::string Quoted(std::string_view text, std::size_t longest = 0);

}  // namespace platform
