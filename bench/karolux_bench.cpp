// karolux-bench: paints every pattern at 1920x1080, 3840x2160 and 7680x4320 and compares each
// with a plain single-threaded fill of the same frame.
//
//   paint/ID/WxH   one paint of pattern ID on a W x H screen, rasterised, with the counter
//                  ratio = paint time / fill time at that size
//   fill/WxH       std::fill_n of one 32-bit colour over W x H pixels
//
// --threads=N spreads the rasteriser's bands over N threads (1 by default, the fair comparison
// with the one-thread fill). Every other flag is Google Benchmark's.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/desktop.h"
#include "platform/surface.h"
#include "render/render.h"
#include "resources/karolux_resources.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Size {
    int w, h;
};
constexpr Size kSizes[] = {{1920, 1080}, {3840, 2160}, {7680, 4320}};

std::string SizeName(Size s) {
    return std::to_string(s.w) + "x" + std::to_string(s.h);
}

// Seconds per fill of each frame size: what the fill entry measured, or when a filter left it
// out, a measurement of its own.
class FillTimes {
  public:
    double Seconds(Size s) {
        const auto key = std::make_pair(s.w, s.h);
        if (auto it = seconds_.find(key); it != seconds_.end()) return it->second;
        return seconds_[key] = Measure(s);
    }
    void Record(Size s, double seconds) { seconds_[std::make_pair(s.w, s.h)] = seconds; }

  private:
    static double Measure(Size s) {
        std::vector<std::uint32_t> frame(std::size_t(s.w) * s.h);
        // The mean over at least half a second, as the fill entry measures it.
        std::uint32_t colour = 0xFF404040u;
        std::fill_n(frame.data(), frame.size(), colour);
        int n = 0;
        const auto start = Clock::now();
        std::chrono::duration<double> elapsed{};
        do {
            std::fill_n(frame.data(), frame.size(), ++colour);
            benchmark::ClobberMemory();
            ++n;
            elapsed = Clock::now() - start;
        } while (elapsed.count() < 0.5);
        return elapsed.count() / n;
    }
    std::map<std::pair<int, int>, double> seconds_;
};

void Fill(benchmark::State& state, Size s, FillTimes& fills) {
    std::vector<std::uint32_t> frame(std::size_t(s.w) * s.h);
    std::uint32_t colour = 0xFF404040u;
    const auto start = Clock::now();
    for (auto _ : state) {
        std::fill_n(frame.data(), frame.size(), colour++);
        benchmark::ClobberMemory();
    }
    const std::chrono::duration<double> elapsed = Clock::now() - start;
    // The library calls this again with more iterations until the timing is stable; the last
    // call is the one reported, and the one the ratios use.
    fills.Record(s, elapsed.count() / double(state.iterations()));
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(frame.size()) * 4);
}

void PaintPattern(benchmark::State& state, std::uint16_t id, Size s, int threads,
                  FillTimes& fills) {
    const double fill = fills.Seconds(s);
    platform::Surface screen(s.w, s.h);
    screen.SetThreads(threads);
    platform::DesktopScope desktop(screen);
    platform::SurfaceDC dc(screen);
    const platform::HINSTANCE instance = resources::KaroluxInstance();
    std::chrono::duration<double> painting{};
    for (auto _ : state) {
        const auto start = Clock::now();
        render::Paint(dc.get(), id, instance);
        screen.Flush();
        painting += Clock::now() - start;
        benchmark::DoNotOptimize(screen.Data());
    }
    state.counters["ratio"] = painting.count() / double(state.iterations()) / fill;
    state.counters["threads"] = threads;
}

// Takes --threads=N out of the arguments.
int TakeThreads(int& argc, char** argv) {
    int threads = 1;
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        const std::string_view a = argv[i];
        if (a.substr(0, 10) == "--threads=")
            threads = std::max(1, std::atoi(argv[i] + 10));
        else
            argv[kept++] = argv[i];
    }
    argc = kept;
    return threads;
}

}  // namespace

int main(int argc, char** argv) {
    const int threads = TakeThreads(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;

    FillTimes fills;
    for (Size s : kSizes) {
        benchmark::RegisterBenchmark(("fill/" + SizeName(s)).c_str(), [s, &fills](
                                                                          benchmark::State& state) {
            Fill(state, s, fills);
        })->Unit(benchmark::kMillisecond);
        for (const render::PatternInfo& p : render::Patterns())
            benchmark::RegisterBenchmark(
                ("paint/" + std::to_string(p.id) + "/" + SizeName(s)).c_str(),
                [id = p.id, s, threads, &fills](benchmark::State& state) {
                    PaintPattern(state, id, s, threads, fills);
                })
                ->Unit(benchmark::kMillisecond);
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
