#include "platform/thread_pool.h"

#include <algorithm>

namespace platform {

namespace {
constexpr std::size_t kMaxWorkers = 63;
}

ThreadPool& ThreadPool::Shared() {
    static ThreadPool pool;
    return pool;
}

ThreadPool::~ThreadPool() {
    for (std::jthread& w : workers_) w.request_stop();
    wake_.notify_all();
    workers_.clear();  // joins
}

// Takes parts one at a time until none are left. Called and returns with the lock held.
void ThreadPool::Work(Job& job, std::unique_lock<std::mutex>& lock) {
    while (job.next < job.parts) {
        const int part = job.next++;
        lock.unlock();
        job.call(job.context, part);
        lock.lock();
    }
}

void ThreadPool::RunJob(Job& job) {
    std::unique_lock lock(mutex_);
    const std::size_t wanted = std::min<std::size_t>(std::size_t(job.helpers), kMaxWorkers);
    while (workers_.size() < wanted)
        workers_.emplace_back([this](std::stop_token stop) { Worker(stop); });
    job.helpers = std::min(job.helpers, job.parts - 1);
    jobs_.push_back(&job);
    wake_.notify_all();
    Work(job, lock);
    // No worker may join once every part is taken; then wait for those inside.
    std::erase(jobs_, &job);
    done_.wait(lock, [&] { return job.working == 0; });
}

void ThreadPool::Worker(std::stop_token stop) {
    std::unique_lock lock(mutex_);
    while (wake_.wait(lock, stop, [&] { return !jobs_.empty(); })) {
        Job& job = *jobs_.front();
        if (--job.helpers <= 0 || job.next >= job.parts) jobs_.pop_front();
        ++job.working;
        Work(job, lock);
        if (--job.working == 0) done_.notify_all();
    }
}

}  // namespace platform
