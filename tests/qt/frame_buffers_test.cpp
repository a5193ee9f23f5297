// The Wayland presenter's choice of buffer for the next frame, on buffers that stand in for the
// compositor's: which are still read, and which a wait lets go.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/qt/frame_buffers.h"

namespace {

using platform::qt::FreeFrameBuffer;
using platform::qt::kMaxFrameBuffers;

struct FakeBuffer {
    int size;
    bool busy;
    bool releasedByWait = false;  // the compositor lets it go during a wait
};

TEST(FrameBuffers, FindsRoomForTheFrame) {
    struct Case {
        const char* what;
        // Buffers of size 1, one letter each: f free, b busy, r busy until a wait.
        const char* buffers;
        int size;  // the frame's
        bool found;
        int made, waits;
        std::size_t kept;  // buffers afterwards, the one chosen among them
        bool canMake = true;
    };
    const Case cases[] = {
        {"a free buffer of the size is drawn in again", "bf", 1, true, 0, 0, 2},
        {"with room a buffer is made without a wait", "bb", 1, true, 1, 0, 3},
        {"free buffers of another size go", "bff", 2, true, 1, 0, 2},
        // All on screen or queued when the size changes (as when the window reaches another
        // output): those that the wait lets go make room, instead of leaving the old frame up.
        {"a new size after a wait", "rbr", 2, true, 1, 1, 2},
        {"the same size after a wait", "brb", 1, true, 0, 1, 3},
        {"none after one wait", "bbb", 2, false, 0, 1, 3},
        {"none where none can be made", "b", 1, false, 1, 0, 1, false},
    };
    // The cases fill the buffers up to this.
    ASSERT_EQ(kMaxFrameBuffers, 3u);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::unique_ptr<FakeBuffer>> buffers;
        for (const char* b = c.buffers; *b; ++b)
            buffers.push_back(std::make_unique<FakeBuffer>(FakeBuffer{1, *b != 'f', *b == 'r'}));
        int made = 0, waits = 0;
        FakeBuffer* chosen = FreeFrameBuffer(
            buffers, [&](const FakeBuffer& b) { return b.size == c.size; },
            [&] {
                ++made;
                return c.canMake ? std::make_unique<FakeBuffer>(FakeBuffer{c.size, false})
                                 : nullptr;
            },
            [&] {
                ++waits;
                for (auto& b : buffers)
                    if (b->releasedByWait) b->busy = false;
            });
        EXPECT_EQ(chosen != nullptr, c.found);
        if (chosen) {
            EXPECT_EQ(chosen->size, c.size);
            EXPECT_FALSE(chosen->busy);
        }
        EXPECT_EQ(made, c.made);
        EXPECT_EQ(waits, c.waits);
        EXPECT_EQ(buffers.size(), c.kept);
        // Nothing still read goes, and nothing of another size stays unless it is read.
        for (const auto& b : buffers) EXPECT_TRUE(b->busy || b->size == c.size);
    }
}

}  // namespace
