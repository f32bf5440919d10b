// The threads that run route handlers and write their answers. A handler
// may take milliseconds (a page's poll), seconds (a proxied call) or
// minutes (an event stream), so the pool starts a thread whenever a job
// would otherwise wait behind busy ones, up to max_threads; threads idle
// for idle_retire end, down to a few kept ready. Jobs beyond max_threads
// wait in order.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <list>
#include <mutex>
#include <thread>

namespace vexa::service {

class WorkerPool {
public:
    WorkerPool(std::size_t max_threads, std::size_t kept_threads, std::chrono::milliseconds idle_retire);
    ~WorkerPool();  // runs what is queued, then joins every thread
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    void post(std::function<void()> job);
    std::size_t threads() const;
    void shutdown();

private:
    void run(std::list<std::thread>::iterator self);
    void join_finished(std::unique_lock<std::mutex>& lock);

    const std::size_t max_threads_;
    const std::size_t kept_threads_;
    const std::chrono::milliseconds idle_retire_;
    mutable std::mutex mu_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> jobs_;
    std::list<std::thread> threads_;
    std::list<std::thread> finished_;  // retired threads, joined by the next post or shutdown
    std::size_t idle_ = 0;
    bool stopping_ = false;
};

}  // namespace vexa::service
