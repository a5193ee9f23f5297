// karolux-calibration-bench: how long a calibration message takes from the network to pixels,
// without a window system, against a plain fill of the same frame in the same run.
//
//   fill/WxH       std::fill_n of one 32-bit colour over W x H pixels, one thread
//   message/WxH    one message read, laid out and painted on a W x H screen, rasterised (the
//                  rasteriser's default threads), with the counter ratio = its time / fill time
//   handoff        a frame written on a loopback connection until the client has taken it and
//                  said so (its `changed` callback), the message parsed on the way
//
// Every flag is Google Benchmark's.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "bench/frame_fill.h"
#include "platform/desktop.h"
#include "platform/surface.h"
#include "shell/calibration/client.h"
#include "shell/calibration/framing.h"
#include "shell/calibration/layout.h"
#include "shell/calibration/message.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace calibration;

using bench::Size;
using bench::SizeName;
constexpr Size kSizes[] = {{1920, 1080}, {3840, 2160}};

std::string Message(int n) {
    const std::string v = std::to_string(n % 1024);
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?><calibration><color red=\"" + v +
           "\" green=\"" + v + "\" blue=\"" + v +
           "\" bits=\"10\"/><background red=\"512\" green=\"512\" blue=\"512\" bits=\"10\"/>"
           "<geometry x=\"0.4500\" y=\"0.4500\" cx=\"0.1000\" cy=\"0.1000\"/></calibration>";
}

double fillSeconds[std::size(kSizes)] = {};

void Fill(benchmark::State& state, std::size_t which) {
    fillSeconds[which] = bench::TimeFills(state, kSizes[which]);
}

void MessageToPixels(benchmark::State& state, std::size_t which) {
    const Size s = kSizes[which];
    platform::Surface screen(s.w, s.h);
    platform::SurfaceDC dc(screen);
    int n = 0;
    std::chrono::duration<double> spent{};
    for (auto _ : state) {
        const std::string xml = Message(n++);
        const auto start = Clock::now();
        PatchSet set;
        std::string error;
        if (!ParseMessage(xml, set, error)) state.SkipWithError(error.c_str());
        PaintLayout(dc.get(), LayOut(set, s.w, s.h, 8));
        screen.Flush();
        spent += Clock::now() - start;
        benchmark::DoNotOptimize(screen.Data());
    }
    if (fillSeconds[which] > 0)
        state.counters["ratio"] = spent.count() / double(state.iterations()) / fillSeconds[which];
}

void Handoff(benchmark::State& state) {
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof a;
    if (::bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        ::listen(listener, 1) != 0 ||
        getsockname(listener, reinterpret_cast<sockaddr*>(&a), &length) != 0) {
        state.SkipWithError("no loopback listener");
        ::close(listener);
        return;
    }
    const Endpoint endpoint{"127.0.0.1", ntohs(a.sin_port)};
    std::vector<Address> addresses;
    std::string error;
    Resolve(endpoint, addresses, error);

    std::mutex mutex;
    std::condition_variable cv;
    std::uint64_t changes = 0;
    ClientOptions options;
    options.log = [](std::string_view) {};
    options.changed = [&] {
        std::lock_guard lock(mutex);
        ++changes;
        cv.notify_one();
    };
    Client client(endpoint, addresses, options);
    const int peer = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    auto waitFor = [&](std::uint64_t n) {
        std::unique_lock lock(mutex);
        cv.wait(lock, [&] { return changes >= n; });
    };
    waitFor(1);  // connected
    int n = 0;
    for (auto _ : state) {
        const std::string frame = Frame(Message(n++));
        const auto start = Clock::now();
        if (::send(peer, frame.data(), frame.size(), MSG_NOSIGNAL) != ssize_t(frame.size()))
            state.SkipWithError("send");
        waitFor(std::uint64_t(n) + 1);
        const std::chrono::duration<double> took = Clock::now() - start;
        state.SetIterationTime(took.count());
        benchmark::DoNotOptimize(client.Latest());
    }
    ::close(peer);
    ::close(listener);
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    for (std::size_t i = 0; i < std::size(kSizes); ++i) {
        benchmark::RegisterBenchmark(("fill/" + SizeName(kSizes[i])).c_str(),
                                     [i](benchmark::State& state) { Fill(state, i); })
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark(("message/" + SizeName(kSizes[i])).c_str(),
                                     [i](benchmark::State& state) { MessageToPixels(state, i); })
            ->Unit(benchmark::kMicrosecond);
    }
    benchmark::RegisterBenchmark("handoff", Handoff)
        ->UseManualTime()
        ->Unit(benchmark::kMicrosecond);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
