// Worker threads that stay for the life of the process, shared by every surface: a flush hands
// its bands to them instead of starting threads of its own.
#pragma once

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <type_traits>
#include <vector>

namespace platform {

class ThreadPool {
  public:
    // The pool of the process, started on first use.
    static ThreadPool& Shared();

    ThreadPool() = default;
    ~ThreadPool();
    ThreadPool(const ThreadPool&) = delete;
    ThreadPool& operator=(const ThreadPool&) = delete;

    // Calls part(i) for every i in [0, parts), on at most `threads` threads, the caller's among
    // them, and returns when all have returned. Several threads may run jobs at once.
    template <class F>
    void Run(int parts, int threads, F&& part) {
        if (threads <= 1 || parts <= 1) {
            for (int i = 0; i < parts; ++i) part(i);
            return;
        }
        Job job{parts, threads - 1, &part,
                [](void* f, int i) { (*static_cast<std::remove_reference_t<F>*>(f))(i); }};
        RunJob(job);
    }

  private:
    struct Job {
        int parts;
        int helpers;  // workers that may still join
        void* context;
        void (*call)(void*, int);
        int next = 0;     // the next part to take
        int working = 0;  // workers inside it
    };
    void RunJob(Job& job);
    void Work(Job& job, std::unique_lock<std::mutex>& lock);
    void Worker(std::stop_token stop);

    std::mutex mutex_;
    std::condition_variable_any wake_;  // for workers: a job came
    std::condition_variable done_;      // for callers: a worker left a job
    std::deque<Job*> jobs_;             // jobs that workers may still join
    std::vector<std::jthread> workers_;
};

}  // namespace platform
