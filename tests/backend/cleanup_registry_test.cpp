// Raises BACKEND_CLEANUP_UNCONFIRMED, which is never cleared: its own process.
#include <gtest/gtest.h>

#include <sys/syscall.h>
#include <unistd.h>

#include <fstream>
#include <future>
#include <thread>

#include "app_state/process_flags.hpp"
#include "backend/backend_stop.hpp"

namespace vexa::backend {
namespace {

using namespace std::chrono_literals;

// Whether the thread sits in a sleep call (the kernel's record of the call it
// is blocked in).
bool pausing(pid_t tid) {
    // The kernel writes the call number first, or the word "running" for a thread that is not
    // blocked. That word fails the extraction, so the stream test below turns it, and a thread
    // that is already gone, into false.
    std::ifstream in("/proc/self/task/" + std::to_string(tid) + "/syscall");
    long number = -1;
    in >> number;
    return in && (number == SYS_clock_nanosleep || number == SYS_nanosleep);
}

TEST(CleanupRegistry, TakingFromAnEmptyStateRegistersNothing) {
    app_state::BackendState state;
    EXPECT_FALSE(take_backend_process(state).has_value());
    EXPECT_TRUE(retiring_backend_pids().empty());
}

TEST(CleanupRegistry, ARemovalRemovesEveryCopyAndKeepsTheOrder) {
    // Id 7 goes in twice, and one removal must take out both copies, leaving 8 then 9. Those two
    // are removed at the end because the registry is shared by the whole process and the next test
    // needs it empty.
    for (std::uint32_t id : {7u, 8u, 7u, 9u}) register_retiring_backend_pid(id);
    unregister_retiring_backend_pid(7);
    EXPECT_EQ(retiring_backend_pids(), (std::vector<std::uint32_t>{8, 9}));
    unregister_retiring_backend_pid(8);
    unregister_retiring_backend_pid(9);
}

TEST(CleanupRegistry, AnEmptyRegistryEndsTheWaitAtOnceWithoutTheFlag) {
    wait_for_backend_cleanup();
    EXPECT_FALSE(app_state::is_set(app_state::BACKEND_CLEANUP_UNCONFIRMED));
}

TEST(CleanupRegistry, TheWaitEndsWhenAnotherThreadsStopUnregisters) {
    register_retiring_backend_pid(4242);
    std::promise<pid_t> started;
    std::thread waiter([&started] {
        // The /proc path needs the kernel's thread id, which std::thread::id does not give, so the
        // waiter hands it over before it starts waiting.
        started.set_value(static_cast<pid_t>(::syscall(SYS_gettid)));
        wait_for_backend_cleanup();
    });
    // The wait pauses only after finding the id still registered, so the stop
    // below unregisters while the wait is under way.
    const pid_t tid = started.get_future().get();
    const auto until = std::chrono::steady_clock::now() + 2s;
    while (!pausing(tid) && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(1ms);
    EXPECT_TRUE(pausing(tid)) << "the wait never reached its pause";
    unregister_retiring_backend_pid(4242);
    waiter.join();
    EXPECT_TRUE(retiring_backend_pids().empty());
    EXPECT_FALSE(app_state::is_set(app_state::BACKEND_CLEANUP_UNCONFIRMED));
}

// Placed after the tests that expect the flag to be unset, since a flag raised here would still be
// up for them.
TEST(CleanupRegistry, AStopThatOutlivesTheLimitIsRecordedAsUnconfirmed) {
    register_retiring_backend_pid(4343);
    const auto start = std::chrono::steady_clock::now();
    wait_for_backend_cleanup();
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_TRUE(app_state::is_set(app_state::BACKEND_CLEANUP_UNCONFIRMED));
    EXPECT_GE(waited, kCleanupWaitLimit) << "the wait gives the stop its whole limit";
    EXPECT_LT(waited, kCleanupWaitLimit + 2s) << "and not much more";
    unregister_retiring_backend_pid(4343);
}

}  // namespace
}  // namespace vexa::backend
