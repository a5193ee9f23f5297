// The About dialog's template, number 100, in the 16-bit dialog template layout:
//   style (32 bits), item count (8), x, y, cx, cy (16 each), menu, class, caption, and with
//   DS_SETFONT the point size (16) and the face name; then for each item x, y, cx, cy, id (16
//   each), style (32), class (0x80 and up: a predefined class), text (0xFF and a 16-bit number:
//   a resource), and the count of creation bytes (8) that follow.
#include "platform/resources.h"
#include "tools/mkres_image.h"

namespace mkres {
namespace {

using namespace platform;

struct Item {
    std::int16_t x, y, cx, cy;
    std::uint16_t id;
    std::uint32_t style;
    std::uint8_t classId;
    std::string_view text;  // empty: textNumber names a resource
    std::uint16_t textNumber;
};

constexpr std::uint32_t kDialogStyle =
    WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT;
constexpr Item kItems[] = {
    {114, 159, 50, 14, 1, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON,
     DIALOG_CLASS_BUTTON, "OK", 0},
    {6, 3, 18, 20, 101, WS_CHILD | WS_VISIBLE | SS_ICON, DIALOG_CLASS_STATIC, "", 101},
};

}  // namespace

void WriteDialog(const std::filesystem::path& dir) {
    Bytes out;
    Put32(out, kDialogStyle);
    Put8(out, std::size(kItems));
    for (std::int16_t v : {20, 22, 168, 177}) Put16(out, std::uint16_t(v));
    PutString(out, "");  // no menu
    PutString(out, "");  // the standard dialog class
    PutString(out, "About");
    Put16(out, 8);
    PutString(out, "Helv");
    for (const Item& it : kItems) {
        for (std::int16_t v : {it.x, it.y, it.cx, it.cy}) Put16(out, std::uint16_t(v));
        Put16(out, it.id);
        Put32(out, it.style);
        Put8(out, it.classId);
        if (it.text.empty()) {
            Put8(out, 0xFF);
            Put16(out, it.textNumber);
        } else {
            PutString(out, it.text);
        }
        Put8(out, 0);  // no creation bytes
    }
    WriteFile(dir / "about.dlg", out);
}

}  // namespace mkres
