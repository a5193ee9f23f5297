/*
 * Paints a pattern on an in-memory surface that stands in as the desktop, and records what the
 * paint did and left behind. PaintPattern takes object and context counts first, records the paint
 * alone, then reads diagnostics and counts before it probes the context with calls of its own.
 * Normalised makes the recorded calls of two paints comparable.
 */
#include "support/screen.h"

#include <map>

#include "platform/desktop.h"
#include "platform/surface.h"
#include "render/render.h"
#include "resources/karolux_resources.h"

namespace kxtest {

using namespace platform;

std::vector<Call> Screenshot::Named(const std::string& op) const {
    std::vector<Call> out;
    for (const Call& c : calls)
        if (c.op == op) out.push_back(c);
    return out;
}

std::vector<Call> Normalised(const std::vector<Call>& calls) {
    // Where each call takes handles, and which calls give one.
    static const std::map<std::string, std::vector<int>> kHandleArgs = {
        {"SelectObject", {0, 1}},
        {"DeleteObject", {0}},
        {"Rectangle", {0}},
        {"Ellipse", {0}},
        {"MoveTo", {0}},
        {"LineTo", {0}},
        {"ReleaseDC", {1}},
        {"BitBlt", {0, 5}},
        {"DeleteDC", {0}},
        {"CreateBrushIndirect", {2}},
        {"CreateCompatibleDC", {0}}};
    auto givesHandle = [](const Call& c) {
        return c.op.rfind("Create", 0) == 0 || c.op == "GetDC" || c.op == "LoadBitmap" ||
               c.op == "SelectObject";
    };
    std::map<std::int32_t, std::int32_t> rank;
    auto map = [&](std::int32_t& v) {
        // Zero is no handle, so it keeps its value and takes no rank.
        if (v == 0) return;
        // A handle seen before keeps its rank, as emplace does not replace an entry; a new one
        // gets the next number.
        v = rank.emplace(v, std::int32_t(rank.size()) + 1).first->second;
    };
    std::vector<Call> out = calls;
    for (Call& c : out) {
        // Arguments are ranked before the result. If GetDC gives 70, CreatePen gives 85 and
        // SelectObject(70, 85) gives 12, they become 1, 2 and SelectObject(1, 2) giving 3.
        if (auto it = kHandleArgs.find(c.op); it != kHandleArgs.end())
            for (int i : it->second)
                if (std::size_t(i) < c.args.size()) map(c.args[std::size_t(i)]);
        if (givesHandle(c)) map(c.result);
    }
    return out;
}

Screenshot PaintPattern(std::uint16_t id, int W, int H, int channelBits) {
    Surface screen(W, H, 0, LayoutForDepth(channelBits));
    DesktopScope desktop(screen);
    const HINSTANCE instance = resources::KaroluxInstance();
    ResetDiagnostics();
    // Counted before the SurfaceDC exists, which is why one context is subtracted below.
    const int objectsBefore = LiveObjectCount();
    const int contextsBefore = LiveContextCount();

    Screenshot shot;
    {
        SurfaceDC dc(screen);
        {
            // The recorder's scope ends before the SelectObject probes, so they do not show up
            // among the paint's calls.
            CallRecorder recorder;
            render::Paint(dc.get(), id, instance);
            shot.calls = recorder.Calls();
        }
        shot.misuses = GetDiagnostics().misuses;
        shot.misuseLog = GetDiagnostics().misuseLog;
        shot.liveObjects = LiveObjectCount() - objectsBefore;
        shot.liveContexts = LiveContextCount() - contextsBefore - 1;
        // What the context holds now, found by swapping in a stock object and back.
        const HGDIOBJ pen = SelectObject(dc.get(), GetStockObject(NULL_PEN));
        SelectObject(dc.get(), pen);
        const HGDIOBJ brush = SelectObject(dc.get(), GetStockObject(NULL_BRUSH));
        SelectObject(dc.get(), brush);
        // A new context starts with the stock black pen and white brush, so finding these means
        // the paint put back what it had replaced.
        shot.toolsRestored =
            pen == GetStockObject(BLACK_PEN) && brush == GetStockObject(WHITE_BRUSH);
    }
    // Assigns just the Image part of the screenshot; the calls and counts gathered above stay.
    static_cast<Image&>(shot) = ImageOf(screen);
    return shot;
}

}  // namespace kxtest
