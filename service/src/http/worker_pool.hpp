// The threads that run route handlers and write their answers. A handler
// may take milliseconds (a page's poll), seconds (a proxied call) or
// minutes (an event stream), so no job waits behind busy threads while the
// pool may still grow (up to max_threads; beyond it jobs wait in order).
// Threads idle for idle_retire end, down to kept_threads.
//
// Starting a thread takes a while on a busy machine, and post() runs on the
// I/O thread, which must stay free: post() starts at most one thread at a
// time, and each new thread starts up to two more while jobs still wait, so
// a burst of hundreds of jobs gets its threads in a few doublings.
//
// A job wakes the thread that went idle last: its stack, its allocator's
// caches and the processor it last ran on are still warm, which a thread
// idle for longer no longer has (at a steady trickle of calls, one thread
// serves them all).
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <list>
#include <mutex>
#include <thread>
#include <vector>

namespace vexa::service {

class WorkerPool {
public:
    WorkerPool(std::size_t max_threads, std::size_t kept_threads, std::chrono::milliseconds idle_retire);
    ~WorkerPool();  // runs what is queued, then joins every thread
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    void post(std::function<void()> job);
    std::size_t threads() const;
    std::size_t idle() const;  // threads waiting for a job
    void shutdown();

private:
    void run();
    // Under the lock: whether waiting jobs outnumber the threads that will
    // take them (idle or coming); if so, counts one more thread as coming.
    bool grow();
    // Outside the lock: starts a thread grow() counted.
    void start_thread();
    void join_finished(std::unique_lock<std::mutex>& lock);
    // Under the lock: wakes the thread that went idle last, if any is idle.
    void wake_one();

    struct Sleeper {
        std::condition_variable cv;
        bool woken = false;
    };

    const std::size_t max_threads_;
    const std::size_t kept_threads_;
    const std::chrono::milliseconds idle_retire_;
    mutable std::mutex mu_;
    std::vector<Sleeper*> sleepers_;  // idle threads, the last one to go idle at the back
    std::condition_variable listed_;  // every started thread is in threads_
    std::deque<std::function<void()>> jobs_;
    std::list<std::thread> threads_;
    std::list<std::thread> finished_;  // retired threads, joined by the next post or shutdown
    std::size_t idle_ = 0;
    std::size_t coming_ = 0;    // started, not yet looked at the queue
    std::size_t unlisted_ = 0;  // started, not yet in threads_
    bool stopping_ = false;
};

}  // namespace vexa::service
