// Which of a window's shared-memory buffers the Wayland presenter draws its next frame in: no
// toolkit and no Wayland library here, so that the choice can be tried on buffers of any kind.
#pragma once

#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

namespace platform::qt {

// One on screen, one queued and one being drawn.
constexpr std::size_t kMaxFrameBuffers = 3;

// A buffer that `fits` the frame and that the compositor no longer reads (its `busy` is false):
// one kept, else one that `make` gives where there is room. A buffer that does not fit goes as
// soon as the compositor lets it go, so that a new size finds room. While every buffer is read,
// `wait` lets the compositor answer once (its releases come in) and the choice is made again.
// Null when there is still none, or when `make` gives none.
template <class Buffer, class Fits, class Make, class Wait>
Buffer* FreeFrameBuffer(std::vector<std::unique_ptr<Buffer>>& buffers, Fits fits, Make make,
                        Wait wait) {
    for (int attempt = 0;; ++attempt) {
        // On every pass: after a wait, buffers of an old size that the compositor has let go
        // make room for the new one.
        std::erase_if(buffers, [&](const auto& b) { return !b->busy && !fits(*b); });
        for (auto& b : buffers)
            if (!b->busy) return b.get();
        if (buffers.size() < kMaxFrameBuffers) {
            std::unique_ptr<Buffer> b = make();
            if (!b) return nullptr;
            buffers.push_back(std::move(b));
            return buffers.back().get();
        }
        if (attempt > 0) return nullptr;
        wait();
    }
}

}  // namespace platform::qt
