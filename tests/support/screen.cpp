#include "support/screen.h"

#include <cstdio>
#include <cstdlib>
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
        if (v == 0) return;
        v = rank.emplace(v, std::int32_t(rank.size()) + 1).first->second;
    };
    std::vector<Call> out = calls;
    for (Call& c : out) {
        if (auto it = kHandleArgs.find(c.op); it != kHandleArgs.end())
            for (int i : it->second)
                if (std::size_t(i) < c.args.size()) map(c.args[std::size_t(i)]);
        if (givesHandle(c)) map(c.result);
    }
    return out;
}

std::string Screenshot::Dump(const std::string& name) const {
    const char* dir = std::getenv("KAROLUX_TEST_OUT");
    std::string path = std::string(dir && *dir ? dir : ".") + "/" + name + ".ppm";
    if (dir && *dir) std::system(("mkdir -p '" + std::string(dir) + "'").c_str());
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fprintf(f, "P6\n%d %d\n255\n", W, H);
        for (COLORREF c : pixels) {
            const unsigned char rgb[3] = {GetRValue(c), GetGValue(c), GetBValue(c)};
            std::fwrite(rgb, 1, 3, f);
        }
        std::fclose(f);
    }
    return path;
}

Screenshot PaintPattern(std::uint16_t id, int W, int H) {
    Surface screen(W, H);
    DesktopScope desktop(screen);
    const HINSTANCE instance = resources::KaroluxInstance();
    ResetDiagnostics();
    const int objectsBefore = LiveObjectCount();
    const int contextsBefore = LiveContextCount();

    Screenshot shot;
    shot.W = screen.Width();
    shot.H = screen.Height();
    {
        SurfaceDC dc(screen);
        {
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
        shot.toolsRestored =
            pen == GetStockObject(BLACK_PEN) && brush == GetStockObject(WHITE_BRUSH);
    }
    const auto pixels = screen.Pixels();
    shot.pixels.reserve(pixels.size());
    for (std::uint32_t p : pixels) shot.pixels.push_back(ColorFromPixel(p));
    return shot;
}

}  // namespace kxtest
