// Every pattern painted with the rasteriser's economies (bands of many rows with kinds of rows,
// threads, streaming stores) against the same calls rasterised one row at a time, where none of
// them applies.
#include <gtest/gtest.h>

#include "platform/desktop.h"
#include "platform/surface.h"
#include "render/render.h"
#include "resources/karolux_resources.h"
#include "support/image_compare.h"

using namespace platform;

namespace {

struct Setting {
    int bandRows, threads;
    bool stream;
};

kxtest::Image Paint(std::uint16_t id, int W, int H, Setting s) {
    Surface screen(W, H, 0x123456);
    screen.SetBandRows(s.bandRows);
    screen.SetThreads(s.threads);
    screen.SetStreaming(s.stream);
    DesktopScope desktop(screen);
    SurfaceDC dc(screen);
    render::Paint(dc.get(), id, resources::KaroluxInstance());
    return kxtest::ImageOf(screen);
}

TEST(Banding, EveryPatternPaintsAsRowByRow) {
    struct Size {
        int W, H;
    };
    // Odd widths put rows off the streaming stores' alignment; 41 rows make one short band.
    for (Size s : {Size{1000, 750}, Size{333, 517}, Size{1536, 41}}) {
        for (const render::PatternInfo& p : render::Patterns()) {
            const auto plain = Paint(p.id, s.W, s.H, {1, 1, false});
            const std::string name =
                std::to_string(p.id) + "-" + std::to_string(s.W) + "x" + std::to_string(s.H);
            for (Setting e : {Setting{0, 1, false}, Setting{0, 1, true}, Setting{7, 3, true},
                              Setting{64, 2, false}})
                EXPECT_TRUE(kxtest::ImagesMatch(Paint(p.id, s.W, s.H, e), plain,
                                                name + "-bands-" + std::to_string(e.bandRows) +
                                                    "-threads-" + std::to_string(e.threads) +
                                                    (e.stream ? "-streamed" : "")));
        }
    }
}

}  // namespace
