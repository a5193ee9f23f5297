// karolux-bench: paints every pattern at 1920x1080, 3840x2160 and 7680x4320 and compares each
// with a plain single-threaded fill of the same frame.
//
//   fill/WxH         std::fill_n of one 32-bit colour over W x H pixels
//   fill-stream/WxH  the same with streaming stores, which do not read memory first: the limit
//   zone-limit/WxH   the zone plate's pixels worked out by hand, each row that differs once, and
//                    copied into the frame as the rasteriser would: the least one core does for
//                    that picture
//   paint/ID/WxH     one paint of pattern ID on a W x H screen, rasterised
//   paint10/ID/WxH   the same on a screen of 10 bits a channel
//
// Every entry but the fill has the counter ratio = its time / the fill's time at that size, the
// fill's time being the median of the fill entry's repetitions in the same run (fill_ms). A paint's
// record is the part of it spent making the calls, before the rasteriser runs, on the same scale;
// on one thread its floor is that plus the faster fill's ratio (1 or fill-stream's): the least a
// paint that writes each pixel once can take there, whatever the rasteriser does.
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
#include <tuple>
#include <utility>
#include <vector>

#include "bench/frame_fill.h"
#include "platform/band.h"
#include "platform/desktop.h"
#include "platform/surface.h"
#include "render/render.h"
#include "resources/karolux_resources.h"

namespace {

using Clock = std::chrono::steady_clock;

using bench::Size;
using bench::SizeName;
constexpr Size kSizes[] = {{1920, 1080}, {3840, 2160}, {7680, 4320}};

// The two ways of filling a frame: std::fill_n, and streaming stores, which go to memory without
// reading it first.
enum class Stores { Cached, Streaming };

// Fills a frame with streaming stores, another colour each time.
void StreamFrame(std::vector<std::uint32_t>& frame, std::uint32_t colour) {
    platform::band::StreamFill(frame.data(), frame.size(), colour);
    platform::band::StreamFence();
    benchmark::ClobberMemory();
}

// Seconds per fill of each frame size, each way: the median of the fill entry's repetitions in
// this run, or when a filter left that entry out, of repetitions of its own.
class FillTimes {
  public:
    double Seconds(Size s, Stores stores = Stores::Cached) {
        std::vector<Sample>& samples = samples_[Key{s.w, s.h, stores}];
        if (samples.empty())
            for (int i = 0; i < 5; ++i) samples.push_back(Measure(s, stores));
        // The library first calls an entry with fewer iterations to find how many to run; only
        // the calls with the final count are repetitions.
        std::int64_t most = samples.front().iterations;
        for (const Sample& m : samples) most = std::max(most, m.iterations);
        std::vector<double> seconds;
        for (const Sample& m : samples)
            if (m.iterations == most) seconds.push_back(m.seconds);
        std::sort(seconds.begin(), seconds.end());
        const std::size_t n = seconds.size();
        return n % 2 ? seconds[n / 2] : (seconds[n / 2 - 1] + seconds[n / 2]) / 2;
    }
    void Record(Size s, Stores stores, std::int64_t iterations, double seconds) {
        samples_[Key{s.w, s.h, stores}].push_back(Sample{iterations, seconds});
    }

  private:
    using Key = std::tuple<int, int, Stores>;
    struct Sample {
        std::int64_t iterations;
        double seconds;  // per fill
    };
    static Sample Measure(Size s, Stores stores) {
        std::vector<std::uint32_t> frame(std::size_t(s.w) * s.h);
        std::uint32_t colour = 0xFF404040u;
        std::fill_n(frame.data(), frame.size(), colour);
        std::int64_t n = 0;
        const auto start = Clock::now();
        std::chrono::duration<double> elapsed{};
        do {
            if (stores == Stores::Streaming) {
                StreamFrame(frame, ++colour);
            } else {
                std::fill_n(frame.data(), frame.size(), ++colour);
                benchmark::ClobberMemory();
            }
            ++n;
            elapsed = Clock::now() - start;
        } while (elapsed.count() < 0.2);
        return Sample{-1, elapsed.count() / double(n)};
    }
    std::map<Key, std::vector<Sample>> samples_;
};

void Fill(benchmark::State& state, Size s, FillTimes& fills) {
    const double seconds = bench::TimeFills(state, s);
    fills.Record(s, Stores::Cached, std::int64_t(state.iterations()), seconds);
}

// The physical limit: stores that go to memory without reading it first, as the rasteriser
// writes a large frame's finished rows.
void FillStream(benchmark::State& state, Size s, FillTimes& fills) {
    const double fill = fills.Seconds(s);
    std::vector<std::uint32_t> frame(std::size_t(s.w) * s.h);
    std::uint32_t colour = 0xFF404040u;
    const auto start = Clock::now();
    for (auto _ : state) StreamFrame(frame, colour++);
    const std::chrono::duration<double> elapsed = Clock::now() - start;
    const double seconds = elapsed.count() / double(state.iterations());
    fills.Record(s, Stores::Streaming, std::int64_t(state.iterations()), seconds);
    state.counters["ratio"] = seconds / fill;
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(frame.size()) * 4);
}

// The zone plate without the drawing layer: each row that differs (rows with the same dy^2
// modulo 4R are alike) is worked out once, half a period by table look-ups and the rest by
// mirroring, and then copied across the screen rows that show it, period by period, streamed where
// the surface would stream (a screen as tall as 2R, as every size here is).
void ZoneLimit(benchmark::State& state, Size s, FillTimes& fills) {
    const double fill = fills.Seconds(s);
    const std::uint32_t W = std::uint32_t(s.w), H = std::uint32_t(s.h), R = H / 2, P = 4 * R;
    std::vector<std::uint32_t> palette(2 * P), squares(R + 1);
    for (std::uint32_t i = 0; i < P; ++i) palette[i] = palette[P + i] = 0xFF000000u | i;
    for (std::uint32_t d = 0; d <= R; ++d) squares[d] = d * d % P;
    // The row each dy^2 modulo 4R has, in the order first met.
    std::vector<std::int32_t> rowOf(P, -1);
    std::int32_t distinct = 0;
    for (std::uint32_t q = 0; q <= R; ++q)
        if (rowOf[squares[q]] < 0) rowOf[squares[q]] = distinct++;
    std::vector<std::uint32_t> rows(std::size_t(distinct) * 2 * R);
    std::vector<bool> made(std::size_t(distinct), false);
    const std::uint32_t phase = (R + 2 * R - W / 2 % (2 * R)) % (2 * R);
    platform::PixelRows frame(std::size_t(W) * H);
    const bool stream = platform::band::TooBigForCache(frame.size());
    const auto start = Clock::now();
    for (auto _ : state) {
        std::fill(made.begin(), made.end(), false);
        for (std::uint32_t q = 0; q <= R; ++q) {
            const std::uint32_t q2 = squares[q];
            const std::size_t k = std::size_t(rowOf[q2]);
            std::uint32_t* period = rows.data() + k * 2 * R;
            if (!made[k]) {
                period[R] = palette[q2];
                for (std::uint32_t d = 1; d < R; ++d)
                    period[R + d] = period[R - d] = palette[squares[d] + q2];
                period[0] = palette[squares[R] + q2];
                made[k] = true;
            }
            // The middle row, q = 0, has no mirror image.
            for (const std::uint32_t y : {R + q, q > 0 ? R - q : H}) {
                if (y >= H) continue;
                std::uint32_t* to = frame.data() + std::size_t(y) * W;
                for (std::uint32_t x = 0, j = phase; x < W; j = 0) {
                    const std::uint32_t n = std::min(W - x, 2 * R - j);
                    platform::band::CopyRow(to + x, period + j, std::int32_t(n), stream);
                    x += n;
                }
            }
        }
        platform::band::StreamFence();
        benchmark::ClobberMemory();
    }
    const std::chrono::duration<double> elapsed = Clock::now() - start;
    state.counters["ratio"] = elapsed.count() / double(state.iterations()) / fill;
}

void PaintPattern(benchmark::State& state, std::uint16_t id, Size s, int channelBits, int threads,
                  FillTimes& fills) {
    const double fill = fills.Seconds(s);
    platform::Surface screen(s.w, s.h, 0, platform::LayoutForDepth(channelBits));
    screen.SetThreads(threads);
    platform::DesktopScope desktop(screen);
    platform::SurfaceDC dc(screen);
    const platform::HINSTANCE instance = resources::KaroluxInstance();
    std::chrono::duration<double> painting{}, recording{};
    for (auto _ : state) {
        const auto start = Clock::now();
        render::Paint(dc.get(), id, instance);
        const auto recorded = Clock::now();
        screen.Flush();
        painting += Clock::now() - start;
        recording += recorded - start;
        benchmark::DoNotOptimize(screen.Data());
    }
    state.counters["ratio"] = painting.count() / double(state.iterations()) / fill;
    const double record = recording.count() / double(state.iterations()) / fill;
    state.counters["record"] = record;
    // The least a paint that writes each pixel once can take on one thread: its calls, made
    // before any pixel can be known final, then the frame written the faster way.
    if (threads == 1)
        state.counters["floor"] =
            std::min(1.0, fills.Seconds(s, Stores::Streaming) / fill) + record;
    state.counters["fill_ms"] = fill * 1e3;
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
        benchmark::RegisterBenchmark(
            ("fill-stream/" + SizeName(s)).c_str(),
            [s, &fills](benchmark::State& state) { FillStream(state, s, fills); })
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(
            ("zone-limit/" + SizeName(s)).c_str(),
            [s, &fills](benchmark::State& state) { ZoneLimit(state, s, fills); })
            ->Unit(benchmark::kMillisecond);
        for (int bits : {8, 10})
            for (const render::PatternInfo& p : render::Patterns())
                benchmark::RegisterBenchmark(
                    ((bits == 8 ? "paint/" : "paint10/") + std::to_string(p.id) + "/" + SizeName(s))
                        .c_str(),
                    [id = p.id, s, bits, threads, &fills](benchmark::State& state) {
                        PaintPattern(state, id, s, bits, threads, fills);
                    })
                    ->Unit(benchmark::kMillisecond);
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
