// Where the About dialog's paint puts its pictures and texts, from its client rectangle and the
// paragraph's measured height. Coordinates are 16-bit and wrap as the drawing interface's do.
#pragma once

#include "platform/gdi.h"

namespace shell {

// The title picture's place, whatever the client size, and the sizes of the two pictures.
constexpr platform::POINT kAboutTitleAt{46, 8};
constexpr std::int16_t kAboutTitleW = 132, kAboutTitleH = 30;
constexpr std::int16_t kAboutWarningW = 229, kAboutWarningH = 64;

// The rectangle the paragraph is measured and drawn in: the client rectangle less 10 on the
// left, 42 at the top, 5 on the right and 30 at the bottom.
platform::RECT AboutParagraphRect(const platform::RECT& cr);

struct AboutBelowParagraph {
    platform::POINT warning;   // top left of the warning picture
    platform::RECT signature;  // the rectangle the signature is drawn in
};
// From the paragraph's rectangle as the measuring left it: the warning picture 10 below the
// paragraph, centred across the client width, and the signature 10 below the picture down to the
// client's bottom.
AboutBelowParagraph AboutLayoutBelow(const platform::RECT& cr, const platform::RECT& measured);

}  // namespace shell
