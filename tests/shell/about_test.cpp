// The About dialog: what it shows, how it ends, and that it leaves the pattern alone.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/resources.h"
#include "shell/about_dlg.h"
#include "shell/commands.h"
#include "shell_session.h"
#include "support/about_paragraph.h"

namespace {

using namespace platform;
using kxtest::RunningApp;

// The picture as the resource holds it, decoded here from its bytes.
DibPixels Picture(WORD number) {
    auto dib = DecodeDib(FindResource(resources::KaroluxInstance(), RT_BITMAP, number));
    // A failed decode is recorded here without stopping the test, so value_or is needed to return
    // something without touching an empty optional.
    EXPECT_TRUE(dib.has_value());
    return dib.value_or(DibPixels{});
}

// Counts the pixels that differ between the picture and the part of the capture whose top left
// corner is (x0, y0). Both arrays are read row by row, shown with width pixels to a row. Nothing
// is clipped, so the picture must lie wholly inside the capture.
int DifferingPixels(const std::vector<COLORREF>& shown, int width, int x0, int y0,
                    const DibPixels& picture) {
    int differ = 0;
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x)
            differ += shown[std::size_t(y0 + y) * width + (x0 + x)] !=
                      picture.pixels[std::size_t(y) * picture.width + x];
    return differ;
}

TEST(About, ShowsBothPicturesWhereTheyBelongAndEndsWithOkOrClose) {
    RunningApp running;
    auto& w = running.Window();
    kxtest::Command(w.HWindow, shell::CM_RED);
    // The red pattern's own painting is finished here, before the dialog opens, so that what is
    // painted later comes from the dialog.
    null::Pump();
    for (bool byOk : {true, false}) {
        SCOPED_TRACE(byOk ? "OK" : "system close");
        std::vector<COLORREF> shown;
        RECT cr{};
        // The handler is set before the command because CM_ABOUT returns only once the dialog has
        // ended. It fills cr and shown by reference while the dialog is still up, then ends the
        // dialog itself.
        null::OnDialog([&](HWND dialog) {
            GetClientRect(dialog, &cr);
            shown = null::Capture(dialog);
            if (byOk)
                EXPECT_TRUE(null::ClickButton(dialog, "OK"));
            else
                SendMessage(dialog, WM_CLOSE, 0, 0);
        });
        CallRecorder recorder;
        kxtest::Command(w.HWindow, shell::CM_ABOUT);
        const auto ended = recorder.CallsNamed("EndDialog");
        ASSERT_EQ(ended.size(), 1u);
        EXPECT_EQ(ended[0].args[1], byOk ? IDOK : IDCANCEL);
        EXPECT_EQ(w.TestId(), shell::CM_RED);
        // The window is not invalidated by the dialog's code, so the one repaint checked below
        // comes from the uncovering alone.
        EXPECT_TRUE(recorder.CallsNamed("InvalidateRect").empty());

        // The helpers below index shown by cr without a bounds check, so a capture of another size
        // has to stop the test here.
        ASSERT_EQ(shown.size(), std::size_t(cr.right) * cr.bottom);
        EXPECT_EQ(DifferingPixels(shown, cr.right, 46, 8, Picture(1)), 0) << "ABOUTBMP at (46, 8)";
        // The warning is centred by its width of 229 and sits 10 below the measured paragraph,
        // whose height depends on the font and so is worked out rather than written as a number.
        const int x = (cr.right - cr.left - 229) / 2;
        const int y = kxtest::ParagraphBottom(cr) + 10;
        EXPECT_EQ(DifferingPixels(shown, cr.right, x, y, Picture(7)), 0)
            << "WARNING at " << x << "," << y;
        // The paragraph's first line is drawn in black on the window's white.
        int black = 0;
        for (int py = 42; py < 52; ++py)
            for (int px = 10; px < cr.right - 5; ++px)
                black += shown[std::size_t(py) * cr.right + px] == 0;
        EXPECT_GT(black, 20);

        // What the dialog covered is painted again, and is the pattern still.
        CallRecorder repaint;
        null::Pump();
        EXPECT_EQ(repaint.CallsNamed("BeginPaint").size(), 1u);
        EXPECT_EQ(kxtest::DiffersFromPattern(w.HWindow, shell::CM_RED), 0);
    }
}

// One paint of the dialog, call by call: each picture is selected into the memory context, copied,
// selected back and deleted; the font is selected back before it is deleted; the memory context
// goes last, and nothing is left behind.
TEST(About, PaintReleasesWhatItMakesInOrder) {
    RunningApp running;
    std::vector<Call> calls;
    // Starting at -1 makes the checks for 0 at the end fail if the handler never ran.
    int objectsLeft = -1, contextsLeft = -1, misuses = -1;
    null::OnDialog([&](HWND dialog) {
        // The counts are taken just before the paint and subtracted after it, so whatever the
        // dialog holds for its whole life cancels out.
        const int objects = LiveObjectCount(), contexts = LiveContextCount();
        const int misused = GetDiagnostics().misuses;
        {
            // The recorder lives only in this inner block, so the closing of the dialog is not
            // among the recorded calls.
            CallRecorder recorder;
            null::Expose(dialog);
            calls = recorder.Calls();
        }
        objectsLeft = LiveObjectCount() - objects;
        contextsLeft = LiveContextCount() - contexts;
        misuses = GetDiagnostics().misuses - misused;
        SendMessage(dialog, WM_CLOSE, 0, 0);
    });
    kxtest::Command(running.Hwnd(), shell::CM_ABOUT);

    while (!calls.empty() && calls.front().op != "BeginPaint") calls.erase(calls.begin());
    // Calls ahead of BeginPaint have been dropped, so c[0] is BeginPaint. The exact match of all
    // 22 names is also what makes the fixed indices c[0] to c[21] below valid.
    std::string ops;
    for (const Call& c : calls) ops += c.op + " ";
    ASSERT_EQ(ops,
              "BeginPaint CreateCompatibleDC LoadBitmap "                  // the title picture
              "CreateFontIndirect SelectObject "                           // the font
              "SelectObject BitBlt SelectObject DeleteObject "             // the title copied
              "GetClientRect DrawText DrawText "                           // the paragraph
              "LoadBitmap SelectObject BitBlt SelectObject DeleteObject "  // the warning
              "DrawText "                                                  // the signature
              "SelectObject DeleteObject DeleteDC EndPaint ");

    using Args = std::vector<std::int32_t>;
    const auto& c = calls;
    // SelectObject returns what was selected before, so c[4] yields the context's original font
    // and c[5] the memory context's original bitmap. Both have to go back before the new objects
    // are deleted.
    const std::int32_t ps = c[0].result, mem = c[1].result, title = c[2].result;
    const std::int32_t font = c[3].result, oldFont = c[4].result, oldBmp = c[5].result;
    const std::int32_t warning = c[12].result;
    EXPECT_EQ(c[1].args, Args{ps});
    EXPECT_EQ(c[2].args[1], 1) << "ABOUTBMP";
    EXPECT_EQ(c[4].args, (Args{ps, font}));
    EXPECT_EQ(c[5].args, (Args{mem, title}));
    EXPECT_EQ(c[6].args, (Args{ps, 46, 8, 132, 30, mem, 0, 0, std::int32_t(SRCCOPY)}));
    EXPECT_EQ(c[7].args, (Args{mem, oldBmp}));
    EXPECT_EQ(c[8].args, Args{title});
    EXPECT_EQ(c[12].args[1], 7) << "WARNING";
    EXPECT_EQ(c[13].args, (Args{mem, warning}));
    // Getting oldBmp back a second time shows that the title was no longer selected when the
    // warning went in.
    EXPECT_EQ(c[13].result, oldBmp);
    EXPECT_EQ(c[14].args[0], ps);
    // The target x and y are left out because they follow from the client width and the measured
    // paragraph; the size 229 by 64 and the source are fixed.
    EXPECT_EQ((Args{c[14].args.begin() + 3, c[14].args.end()}),
              (Args{229, 64, mem, 0, 0, std::int32_t(SRCCOPY)}));
    EXPECT_EQ(c[15].args, (Args{mem, oldBmp}));
    EXPECT_EQ(c[16].args, Args{warning});
    EXPECT_EQ(c[18].args, (Args{ps, oldFont}));
    // The font comes back out only here, so it was still selected when the signature was drawn.
    EXPECT_EQ(c[18].result, font);
    EXPECT_EQ(c[19].args, Args{font});
    EXPECT_EQ(c[20].args, Args{mem});
    EXPECT_EQ(c[21].args, (Args{c[21].args[0], ps}));
    // Were a load to return 0, the comparisons above could still agree with each other, so the
    // handles are checked for themselves.
    EXPECT_NE(title, 0);
    EXPECT_NE(warning, 0);
    EXPECT_EQ(objectsLeft, 0);
    EXPECT_EQ(contextsLeft, 0);
    EXPECT_EQ(misuses, 0);
}

}  // namespace
