// The About dialog: what it shows, how it ends, and that it leaves the pattern alone.
#include <gtest/gtest.h>

#include <QPushButton>

#include "platform/resources.h"
#include "shell/about_dlg.h"
#include "shell/commands.h"
#include "shell_session.h"
#include "support/about_paragraph.h"

namespace {

using namespace platform;
using kxtest::RunningApp;

void PressOk(QWidget& dialog) {
    for (auto* b : dialog.findChildren<QPushButton*>())
        if (b->text() == "OK") return b->click();
    ADD_FAILURE() << "no OK button";
}

// The picture as the resource holds it, decoded here from its bytes.
DibPixels Picture(WORD number) {
    auto dib = DecodeDib(FindResource(resources::KaroluxInstance(), RT_BITMAP, number));
    EXPECT_TRUE(dib.has_value());
    // After a failed decode, already reported above, the caller gets an empty picture to compare
    // with.
    return dib.value_or(DibPixels{});
}

int DifferingPixels(const QImage& shown, int x0, int y0, const DibPixels& picture) {
    int differ = 0;
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x) {
            const COLORREF c = picture.pixels[std::size_t(y) * picture.width + x];
            // COLORREF keeps red in its lowest byte and QRgb in its third, so the colour is
            // converted channel by channel. qRgb gives full alpha, which is why the grabbed
            // pixel's alpha is forced to 0xFF.
            differ += (shown.pixel(x0 + x, y0 + y) | 0xFF000000) !=
                      qRgb(GetRValue(c), GetGValue(c), GetBValue(c));
        }
    return differ;
}

TEST(QtAbout, ShowsBothPicturesWhereTheyBelongAndEndsWithOkOrClose) {
    RunningApp running;
    auto& w = running.Window();
    // A pattern is chosen first, so that About can be seen to leave it in place.
    SendMessage(w.HWindow, WM_COMMAND, shell::CM_RED, 0);
    for (bool byOk : {true, false}) {
        SCOPED_TRACE(byOk ? "OK" : "system close");
        QImage shown;
        RECT cr{};
        // Arranged before CM_ABOUT is sent, because that call returns after the dialog has ended.
        // The image is grabbed while the dialog is still open.
        kxtest::WhenShown(kxtest::OpenDialog, [&](QWidget& dialog) {
            shown = dialog.grab().toImage();
            cr = RECT{0, 0, std::int16_t(shown.width()), std::int16_t(shown.height())};
            byOk ? PressOk(dialog) : void(dialog.close());
        });
        // Created after CM_RED was sent, so the repainting which that command may ask for is not
        // recorded.
        CallRecorder recorder;
        SendMessage(w.HWindow, WM_COMMAND, shell::CM_ABOUT, 0);
        const auto ended = recorder.CallsNamed("EndDialog");
        ASSERT_EQ(ended.size(), 1u);
        EXPECT_EQ(ended[0].args[1], byOk ? IDOK : IDCANCEL);
        EXPECT_EQ(w.TestId(), shell::CM_RED);
        EXPECT_TRUE(recorder.CallsNamed("InvalidateRect").empty());

        ASSERT_FALSE(shown.isNull());
        EXPECT_EQ(DifferingPixels(shown, 46, 8, Picture(1)), 0) << "ABOUTBMP at (46, 8)";
        // WARNING is centred, rounding down: for a width of 252, (252 - 229) / 2 = 11. It stands
        // 10 pixels below the paragraph.
        const int x = (cr.right - cr.left - 229) / 2;
        const int y = kxtest::ParagraphBottom(cr) + 10;
        EXPECT_EQ(DifferingPixels(shown, x, y, Picture(7)), 0) << "WARNING at " << x << "," << y;
        // The paragraph's first line is drawn in black on the window's white.
        int black = 0;
        for (int py = 42; py < 52; ++py)
            for (int px = 10; px < cr.right - 5; ++px)
                black += (shown.pixel(px, py) & 0xFFFFFF) == 0;
        EXPECT_GT(black, 20);
    }
}

}  // namespace
