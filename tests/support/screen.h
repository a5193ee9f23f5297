// Painting one pattern on a headless screen for a test, with everything a test checks afterwards:
// the pixels, the calls of the paint, misuse, and what the context and the object table hold.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "platform/gdi.h"
#include "support/image_compare.h"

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

// The screen's pixels as an Image, and what the paint did.
struct Screenshot : Image {
    std::vector<platform::Call> calls;  // the paint's calls, in order
    int misuses = 0;                    // counted during the paint
    std::vector<std::string> misuseLog;
    int liveObjects = 0;         // created objects alive after the paint
    int liveContexts = 0;        // contexts alive after the paint, besides the test's own
    bool toolsRestored = false;  // the context holds the pen and brush it held before

    std::vector<platform::Call> Named(const std::string& op) const;
};

// Names a test parameter with members W and H by its size, "640x480".
struct SizeName {
    template <class Param>
    std::string operator()(const ::testing::TestParamInfo<Param>& info) const {
        return std::to_string(info.param.W) + "x" + std::to_string(info.param.H);
    }
};

// Paints pattern `id` once on a W x H screen of `channelBits` (8 or 10) with the program's
// resources; the pixels are colour values of that depth.
Screenshot PaintPattern(std::uint16_t id, int W, int H, int channelBits = 8);

}  // namespace kxtest
