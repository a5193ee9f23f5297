// Every pattern painted with the rasteriser's economies (bands of many rows, rows written once
// while alike, column runs, threads) against the same calls rasterised one row at a time, where
// none of them applies.
#include <gtest/gtest.h>

#include "platform/desktop.h"
#include "platform/surface.h"
#include "render/render.h"
#include "resources/karolux_resources.h"
#include "support/image_compare.h"

using namespace platform;

namespace {

kxtest::Image Paint(std::uint16_t id, int W, int H, int bandRows, int threads) {
    Surface screen(W, H, 0x123456);
    screen.SetBandRows(bandRows);
    screen.SetThreads(threads);
    DesktopScope desktop(screen);
    SurfaceDC dc(screen);
    render::Paint(dc.get(), id, resources::KaroluxInstance());
    return kxtest::ImageOf(screen);
}

TEST(Banding, EveryPatternPaintsAsRowByRow) {
    struct Size {
        int W, H;
    };
    for (Size s : {Size{1000, 750}, Size{333, 517}, Size{1536, 41}}) {
        for (const render::PatternInfo& p : render::Patterns()) {
            const auto plain = Paint(p.id, s.W, s.H, 1, 1);
            const std::string name =
                std::to_string(p.id) + "-" + std::to_string(s.W) + "x" + std::to_string(s.H);
            EXPECT_TRUE(kxtest::ImagesMatch(Paint(p.id, s.W, s.H, 0, 1), plain, name + "-banded"));
            EXPECT_TRUE(
                kxtest::ImagesMatch(Paint(p.id, s.W, s.H, 7, 3), plain, name + "-threaded"));
        }
    }
}

}  // namespace
