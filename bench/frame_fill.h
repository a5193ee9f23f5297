// What the benches compare the program's work with: a plain single-threaded fill of a frame of
// the screen's size.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace bench {

struct Size {
    int w, h;
};

inline std::string SizeName(Size s) {
    return std::to_string(s.w) + "x" + std::to_string(s.h);
}

// Fills a w x h frame of 32-bit pixels with another colour each iteration; the seconds per fill.
// Where the frame stays in the cache, the loop stores as fast as the core issues them, so the
// benches are built with their loops aligned: one that straddles a 32-byte fetch block takes
// twice as long.
inline double TimeFills(benchmark::State& state, Size s) {
    std::vector<std::uint32_t> frame(std::size_t(s.w) * s.h);
    std::uint32_t colour = 0xFF404040u;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        std::fill_n(frame.data(), frame.size(), colour++);
        benchmark::ClobberMemory();
    }
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(frame.size()) * 4);
    return elapsed.count() / double(state.iterations());
}

}  // namespace bench
