// The About dialog's paragraph measured as the drawing interface lays it out, for the tests of
// both window systems.
#pragma once

#include <cstdint>
#include <cstdio>

#include "platform/gdi_objects.h"
#include "platform/text.h"
#include "shell/about_dlg.h"

namespace kxtest {

// The paragraph's bottom in the dialog's client rectangle `cr`.
inline int ParagraphBottom(const platform::RECT& cr) {
    using namespace platform;
    LOGFONT lf{};
    lf.lfHeight = 10;
    lf.lfWeight = 100;
    std::snprintf(lf.lfFaceName, LF_FACESIZE, "%s", "MS Sans Serif");
    const MemoryDC dc(CreateCompatibleDC(0));
    const Font font(CreateFontIndirect(&lf));
    const Selected selected(dc.get(), font.get());
    RECT r{std::int16_t(cr.left + 10), std::int16_t(cr.top + 42), std::int16_t(cr.right - 5),
           std::int16_t(cr.bottom - 30)};
    DrawText(dc.get(), shell::szAboutText, -1, &r, DT_CALCRECT | DT_WORDBREAK);
    return r.bottom;
}

}  // namespace kxtest
