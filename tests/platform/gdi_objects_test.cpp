// The owners of drawing objects and selections: one release call each, at scope exit, in the
// reverse order of declaration; moves hand the duty over; nothing is left alive or misused.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/desktop.h"
#include "platform/gdi.h"
#include "platform/gdi_objects.h"
#include "platform/surface.h"

using namespace platform;

namespace {

// The recorded calls but the drawing ones.
std::vector<std::string> Lines(const CallRecorder& recorder) {
    std::vector<std::string> out;
    // Only MoveTo and LineTo are dropped; a call such as Rectangle would stay in the list and have
    // to be expected by the test.
    for (const Call& c : recorder.Calls())
        if (c.op != "MoveTo" && c.op != "LineTo") out.push_back(ToString(c));
    return out;
}

// The text includes the result, so a comparison also checks that the delete succeeded: a refused
// one ends in "= 0".
std::string Deleted(HGDIOBJ h) {
    return "DeleteObject(" + std::to_string(h) + ") = 1";
}

// The surface and its context are members, so they exist before SetUp takes its counts and are
// still alive when TearDown compares; they never show up as a difference.
struct GdiObjects : ::testing::Test {
    Surface surface{8, 8};
    SurfaceDC dc{surface};
    int objects = 0, contexts = 0;

    void SetUp() override {
        ResetDiagnostics();
        objects = LiveObjectCount();
        contexts = LiveContextCount();
    }
    // Runs after the test body has returned, so owners local to the test have already made their
    // release calls.
    void TearDown() override {
        EXPECT_EQ(GetDiagnostics().misuses, 0)
            << (GetDiagnostics().misuseLog.empty() ? "" : GetDiagnostics().misuseLog[0]);
        EXPECT_EQ(LiveObjectCount(), objects);
        EXPECT_EQ(LiveContextCount(), contexts);
    }
};

TEST_F(GdiObjects, EachOwnerReleasesOnceOnScopeExitLastDeclaredFirst) {
    const COLORREF pixel[] = {0x123456};
    // Copies of the handles, kept outside the block because the owners are gone by the time the
    // expected text is built.
    HANDLE pen = 0, brush = 0, bitmap = 0, font = 0, memory = 0;
    // Declared outside the block so that it is still recording when the owners' destructors run.
    CallRecorder recorder;
    {
        const Pen p{CreatePen(PS_SOLID, 1, 0x0000FF)};
        const Brush b{CreateSolidBrush(0x00FF00)};
        const Bitmap bmp{CreateBitmapFromPixels(1, 1, pixel)};
        const LOGFONT lf{};
        const Font f{CreateFontIndirect(&lf)};
        const MemoryDC m{CreateCompatibleDC(0)};
        pen = p.get(), brush = b.get(), bitmap = bmp.get(), font = f.get(), memory = m.get();
        // Pen, brush, bitmap and font make four; the memory context is counted apart.
        EXPECT_EQ(LiveObjectCount(), objects + 4);
        EXPECT_EQ(LiveContextCount(), contexts + 1);
        for (HANDLE h : {pen, brush, bitmap, font, memory}) EXPECT_NE(h, 0);
    }
    const auto lines = Lines(recorder);
    // An ASSERT, since `lines.end() - 5` below needs at least five entries.
    ASSERT_GE(lines.size(), 5u);
    EXPECT_EQ(
        std::vector<std::string>(lines.end() - 5, lines.end()),
        (std::vector<std::string>{"DeleteDC(" + std::to_string(memory) + ") = 1", Deleted(font),
                                  Deleted(bitmap), Deleted(brush), Deleted(pen)}));
}

TEST_F(GdiObjects, MovesHandTheReleaseOver) {
    CallRecorder recorder;
    Pen kept;
    HPEN first = 0, second = 0;
    {
        Pen a{CreatePen(PS_SOLID, 1, 0x000001)};
        first = a.get();
        Pen b = std::move(a);
        EXPECT_EQ(a.get(), 0);
        EXPECT_EQ(b.get(), first);
        // `kept` was empty, so this assignment deletes nothing, and the temporary is left with
        // nothing to release. The one delete counted below is therefore that of the second pen.
        kept = Pen{CreatePen(PS_SOLID, 1, 0x000002)};
        second = kept.get();
        kept = std::move(b);  // the second pen goes now, the first lives on in `kept`
        EXPECT_EQ(kept.get(), first);
        EXPECT_EQ(recorder.CallsNamed("DeleteObject").size(), 1u);
    }
    EXPECT_EQ(LiveObjectCount(), objects + 1) << "the moved-from owners deleted nothing";
    // Assigning an empty owner releases the first pen here, while its delete can still be read
    // from the recorder.
    kept = Pen{};
    const auto deletes = recorder.CallsNamed("DeleteObject");
    ASSERT_EQ(deletes.size(), 2u);
    EXPECT_EQ(ToString(deletes[0]), Deleted(second));
    EXPECT_EQ(ToString(deletes[1]), Deleted(first));
}

// Nothing tests a creation's result, so a failed one is released like any other; an owner made
// empty makes no call.
TEST_F(GdiObjects, AFailedCreationIsStillReleased) {
    CallRecorder recorder;
    {
        LOGBRUSH lb{};
        lb.lbStyle = BS_PATTERN;  // on the null bitmap: no brush
        const Brush failed{CreateBrushIndirect(&lb)};
        EXPECT_EQ(failed.get(), 0);
        const Brush empty;
    }
    const auto deletes = recorder.CallsNamed("DeleteObject");
    // One call for two owners: `failed` passes its 0 on, `empty` stays silent.
    ASSERT_EQ(deletes.size(), 1u);
    EXPECT_EQ(ToString(deletes[0]), "DeleteObject(0) = 0");
}

TEST_F(GdiObjects, SelectedSelectsBackWhatItReplacedBeforeTheObjectGoes) {
    const HDC hdc = dc.get();
    // Fetched before the recorder starts, as GetStockObject is recorded too and would appear in
    // the expected list.
    const HGDIOBJ blackPen = GetStockObject(BLACK_PEN);
    HPEN red = 0, green = 0;
    CallRecorder recorder;
    {
        const Pen r{CreatePen(PS_SOLID, 1, 0x0000FF)};
        const Selected withRed(hdc, r.get());
        const Pen g{CreatePen(PS_SOLID, 1, 0x00FF00)};
        Selected withGreen(hdc, g.get());
        red = r.get(), green = g.get();
        // Last declared, so first undone: it selects red back, green is deleted, `withRed` selects
        // the black pen back, and red is deleted. Deleting a pen while it is still selected would
        // be refused and counted as a misuse.
        const Selected moved = std::move(withGreen);  // undone once, by `moved`
        MoveTo(hdc, 0, 0);
        LineTo(hdc, 8, 0);
    }
    // Green shows that moving the selection did not undo it before the line was drawn.
    EXPECT_EQ(surface.PixelAt(3, 0), 0x00FF00u);
    const std::string h = std::to_string(hdc), b = std::to_string(blackPen);
    const std::string r = std::to_string(red), g = std::to_string(green);
    // Colours are recorded in decimal: 0x0000FF is 255 and 0x00FF00 is 65280. Each SelectObject
    // result is the handle it replaced.
    EXPECT_EQ(Lines(recorder), (std::vector<std::string>{
                                   "CreatePen(0, 1, 255) = " + r,
                                   "SelectObject(" + h + ", " + r + ") = " + b,
                                   "CreatePen(0, 1, 65280) = " + g,
                                   "SelectObject(" + h + ", " + g + ") = " + r,
                                   "SelectObject(" + h + ", " + r + ") = " + g,
                                   Deleted(green),
                                   "SelectObject(" + h + ", " + b + ") = " + r,
                                   Deleted(red),
                               }));
    // Comes after the list is compared, because the recorder is still running and would add this
    // call.
    EXPECT_EQ(SelectObject(hdc, blackPen), blackPen) << "the context holds its first pen again";
}

}  // namespace
