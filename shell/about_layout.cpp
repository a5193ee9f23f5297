#include "shell/about_layout.h"

#include <cstdint>

namespace shell {

namespace {
// Sums and differences of coordinates wrap at 16 bits.
constexpr std::int16_t Add16(std::int32_t a, std::int32_t b) {
    return static_cast<std::int16_t>(a + b);
}
}  // namespace

platform::RECT AboutParagraphRect(const platform::RECT& cr) {
    return {Add16(cr.left, 10), Add16(cr.top, 42), Add16(cr.right, -5), Add16(cr.bottom, -30)};
}

AboutBelowParagraph AboutLayoutBelow(const platform::RECT& cr, const platform::RECT& measured) {
    platform::RECT r = measured;
    r.top = measured.bottom;
    r.bottom = cr.bottom;
    // Signed 16-bit: a client narrower than the picture gives a negative offset, and the quotient
    // is truncated toward zero (228 wide gives 0, 227 gives -1).
    const std::int16_t spare = Add16(Add16(cr.right, -cr.left), -kAboutWarningW);
    const platform::POINT warning{static_cast<std::int16_t>(spare / 2), Add16(r.top, 10)};
    r.top = Add16(r.top, 84);
    return {warning, r};
}

}  // namespace shell
