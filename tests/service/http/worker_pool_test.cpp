// The pool grows so that no job waits behind long ones, up to its cap.
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <set>
#include <thread>

#include <gtest/gtest.h>

#include "http/worker_pool.hpp"

namespace vexa::service {
namespace {

// Jobs that each hold their thread until `release`; counts how many run at once.
struct Gate {
    std::mutex mu;
    std::condition_variable cv;
    int running = 0;
    int finished = 0;
    bool open = false;

    std::function<void()> job() {
        return [this] {
            std::unique_lock lock(mu);
            ++running;
            cv.notify_all();
            cv.wait(lock, [this] { return open; });
            ++finished;
            cv.notify_all();
        };
    }
    bool wait_running(int n) {
        std::unique_lock lock(mu);
        return cv.wait_for(lock, std::chrono::seconds(10), [&] { return running >= n; });
    }
    void release() {
        std::lock_guard lock(mu);
        open = true;
        cv.notify_all();
    }
    bool wait_finished(int n) {
        std::unique_lock lock(mu);
        return cv.wait_for(lock, std::chrono::seconds(10), [&] { return finished >= n; });
    }
    // Posts n jobs, waits until all of them run at once, then lets them end.
    bool run_at_once(WorkerPool& pool, int n) {
        for (int i = 0; i < n; ++i) pool.post(job());
        if (!wait_running(n)) return false;
        release();
        return wait_finished(n);
    }
};

// Until every thread of the pool is idle (bounded).
bool wait_all_idle(const WorkerPool& pool) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (pool.idle() != pool.threads()) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::yield();
    }
    return true;
}

// Jobs that come one at a time go to the thread that went idle last, whose
// caches are still warm, never round the idle threads in turn.
TEST(WorkerPool, AJobWakesTheThreadThatWentIdleLast) {
    WorkerPool pool(8, 4, std::chrono::seconds(30));
    Gate gate;
    ASSERT_TRUE(gate.run_at_once(pool, 4));
    ASSERT_TRUE(wait_all_idle(pool));
    const std::size_t threads = pool.threads();
    ASSERT_GE(threads, 4u);
    std::set<std::thread::id> ran_on;
    for (int i = 0; i < 12; ++i) {
        std::atomic<bool> done{false};
        pool.post([&] {
            ran_on.insert(std::this_thread::get_id());
            done = true;
        });
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!done && std::chrono::steady_clock::now() < until) std::this_thread::yield();
        ASSERT_TRUE(done) << "job " << i;
        ASSERT_TRUE(wait_all_idle(pool)) << "job " << i;
    }
    EXPECT_EQ(ran_on.size(), 1u);
    EXPECT_EQ(pool.threads(), threads);
}

TEST(WorkerPool, EveryJobGetsAThreadWhileLongJobsHoldTheOthers) {
    WorkerPool pool(200, 2, std::chrono::seconds(30));
    Gate gate;
    for (int i = 0; i < 150; ++i) pool.post(gate.job());
    EXPECT_TRUE(gate.wait_running(150));  // all at once, none queued behind another
    gate.release();
    EXPECT_TRUE(gate.wait_finished(150));
}

TEST(WorkerPool, BeyondTheCapJobsWaitTheirTurn) {
    WorkerPool pool(3, 1, std::chrono::seconds(30));
    Gate gate;
    for (int i = 0; i < 5; ++i) pool.post(gate.job());
    EXPECT_TRUE(gate.wait_running(3));
    EXPECT_EQ(pool.threads(), 3u);
    {
        std::lock_guard lock(gate.mu);
        EXPECT_EQ(gate.running, 3);
    }
    gate.release();
    EXPECT_TRUE(gate.wait_finished(5));
}

TEST(WorkerPool, IdleThreadsRetireDownToTheKeptFew) {
    WorkerPool pool(20, 2, std::chrono::milliseconds(50));
    Gate gate;
    ASSERT_TRUE(gate.run_at_once(pool, 10));
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (pool.threads() > 2 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(pool.threads(), 2u);
    std::atomic<bool> ran{false};
    pool.post([&ran] { ran = true; });
    pool.shutdown();  // runs what is queued first
    EXPECT_TRUE(ran);
}

}  // namespace
}  // namespace vexa::service
