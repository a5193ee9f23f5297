// For the window systems themselves, not their users: what every implementation of winsys.h does
// alike. winsys_impl.cpp also defines the calls of winsys.h that need no window system of their own
// (GetSysColor, DefDlgProc).
#pragma once

#include "platform/resources.h"
#include "platform/winsys.h"

namespace platform {

// The default WM_ERASEBKGND: fills `client` with the class background, a brush or a system
// colour index + 1. False when there is no background.
bool EraseWithBackground(HDC hdc, HBRUSH background, const RECT& client);

// Dialog base units: the average character width and the height of the template's font.
struct DialogBaseUnits {
    int x = 8, y = 16;
};
DialogBaseUnits MeasureDialogBaseUnits(const DialogTemplate& t);

// A rectangle of dialog units in device pixels.
struct DeviceRect {
    int x, y, w, h;
};
DeviceRect DialogToDevice(const DialogBaseUnits& u, int x, int y, int cx, int cy);

}  // namespace platform
