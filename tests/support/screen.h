// Painting one pattern on a headless screen for a test, with everything a test checks afterwards:
// the pixels, the calls of the paint, misuse, and what the context and the object table hold.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "platform/gdi.h"

namespace platform {
// Readable calls in test failures.
inline void PrintTo(const Call& call, std::ostream* os) {
    *os << ToString(call);
}
}  // namespace platform

namespace kxtest {

// The calls with every handle made during them replaced by its rank of creation (1, 2, ...), so
// that two paints compare equal when they make the same calls with the same tools.
std::vector<platform::Call> Normalised(const std::vector<platform::Call>& calls);

struct Screenshot {
    int W = 0, H = 0;
    std::vector<platform::COLORREF> pixels;  // 0xBBGGRR, top row first
    std::vector<platform::Call> calls;       // the paint's calls, in order
    int misuses = 0;                         // counted during the paint
    std::vector<std::string> misuseLog;
    int liveObjects = 0;         // created objects alive after the paint
    int liveContexts = 0;        // contexts alive after the paint, besides the test's own
    bool toolsRestored = false;  // the context holds the pen and brush it held before

    platform::COLORREF at(int x, int y) const { return pixels[std::size_t(y) * W + x]; }
    std::vector<platform::Call> Named(const std::string& op) const;
    // Writes the image as a PNG-less portable pixmap under $KAROLUX_TEST_OUT (or the current
    // folder) and returns its path; tests call it when a pixel check fails.
    std::string Dump(const std::string& name) const;
};

// Paints pattern `id` once on a W x H screen with the program's resources.
Screenshot PaintPattern(std::uint16_t id, int W, int H);

}  // namespace kxtest
