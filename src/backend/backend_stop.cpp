/*
 * Moves the backend record from running to retiring to stopped. take_backend_process empties the
 * shared state and lists the pid as retiring; stop_backend_process_tree ends the tree and unlists
 * it; wait_for_backend_cleanup polls that list until it is empty or time runs out. A taken record
 * must therefore reach the stop, or a waiter runs into its limit.
 */
#include "backend/backend_stop.hpp"

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>

#include "app_state/process_flags.hpp"
#include "windows_runtime/terminate.hpp"

namespace vexa::backend {

namespace {

std::mutex RETIRING_BACKEND_PIDS_MUTEX;
std::vector<std::uint32_t> RETIRING_BACKEND_PIDS;

constexpr auto kCleanupPause = std::chrono::milliseconds(10);

}  // namespace

void register_retiring_backend_pid(std::uint32_t pid) {
    std::lock_guard lock(RETIRING_BACKEND_PIDS_MUTEX);
    RETIRING_BACKEND_PIDS.push_back(pid);
}

void unregister_retiring_backend_pid(std::uint32_t pid) {
    std::lock_guard lock(RETIRING_BACKEND_PIDS_MUTEX);
    // Removes every entry equal to pid; an unlisted pid changes nothing.
    std::erase(RETIRING_BACKEND_PIDS, pid);
}

std::vector<std::uint32_t> retiring_backend_pids() {
    std::lock_guard lock(RETIRING_BACKEND_PIDS_MUTEX);
    return RETIRING_BACKEND_PIDS;
}

std::optional<windows_runtime::BackendProcess> take_backend_process(app_state::BackendState& state) {
    std::lock_guard lock(state.mutex);
    std::optional<windows_runtime::BackendProcess> taken;
    if (state.process) {
        taken.emplace(std::move(*state.process));
        // A moved-from optional still holds a value, so without reset the next caller would take a
        // hollow record.
        state.process.reset();
        // Registered before the state's lock is released: the exit handling
        // either finds the record or finds its id here.
        register_retiring_backend_pid(taken->pid);
    }
    return taken;
}

std::optional<windows_runtime::BackendProcess> take_backend_process() {
    return take_backend_process(app_state::backend_state());
}

void stop_backend_process_tree(windows_runtime::BackendProcess process) {
    auto stopped = windows_runtime::terminate_backend_job(process, kStopDeadline);
    if (!stopped) {
        app_state::raise_flag(app_state::BACKEND_CLEANUP_UNCONFIRMED);
        std::string line = "[vexa-desktop] backend process-tree cleanup failed: " + stopped.error().message + "\n";
        std::fwrite(line.data(), 1, line.size(), stderr);
    }
    // Unlisted only after the flag is raised, so a waiter that sees the list empty also sees a
    // failed stop's flag.
    unregister_retiring_backend_pid(process.pid);
    process.release();
}

void wait_for_backend_cleanup(std::chrono::nanoseconds limit) {
    // Uses steady_clock, so a change of the wall clock can't shorten or stretch the wait.
    const auto until = std::chrono::steady_clock::now() + limit;
    for (;;) {
        // The registry is looked at before the clock, so one that empties
        // during the last pause still ends the wait without the flag.
        {
            std::lock_guard lock(RETIRING_BACKEND_PIDS_MUTEX);
            if (RETIRING_BACKEND_PIDS.empty()) return;
        }
        if (std::chrono::steady_clock::now() >= until) {
            app_state::raise_flag(app_state::BACKEND_CLEANUP_UNCONFIRMED);
            return;
        }
        std::this_thread::sleep_for(kCleanupPause);
    }
}

}  // namespace vexa::backend
