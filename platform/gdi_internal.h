// What the drawing layer's own parts (text) need to see of a context. Not for patterns.
#pragma once

#include "platform/gdi.h"
#include "platform/surface.h"
#include "platform/text.h"

namespace platform {

struct ContextView {
    Surface* surface;
    const LOGFONT* font;  // the selected font's description
    TextStyle text;       // the context's text colours and background mode
};
// False (and counted as misuse when the handle is stale) for anything but a live context.
bool GetContextView(HDC hdc, ContextView& view);

}  // namespace platform
