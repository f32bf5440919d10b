// Ends the service on its own: when the owner process (the shell, named by
// VEXA_OWNER_PID) is gone, or on SIGTERM / SIGINT. One thread waits on a
// pidfd of the owner, a signalfd and a wake-up eventfd, and calls the stop
// callback once; when the watch is not destroyed within 10 s after that
// (the stop hangs), it ends the process itself. Block the signals (block_stop_signals) in main before any
// other thread starts so that every thread inherits the mask.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <thread>

#include "support/result.hpp"
#include "support/unique_fd.hpp"

namespace vexa::service {

Result<void> block_stop_signals();

class LifecycleWatch {
public:
    // Starts the thread. The owner already being gone makes the stop
    // callback run at once on that thread.
    static Result<std::unique_ptr<LifecycleWatch>> start(std::optional<std::uint32_t> owner_pid,
                                                         std::function<void(std::string reason)> on_stop);
    ~LifecycleWatch();  // wakes and joins the thread
    LifecycleWatch(const LifecycleWatch&) = delete;
    LifecycleWatch& operator=(const LifecycleWatch&) = delete;

private:
    LifecycleWatch() = default;
    void run();
    void stop_and_watch(const char* reason);

    static constexpr int kStopGraceMs = 10000;

    std::optional<std::uint32_t> owner_pid_;
    UniqueFd owner_fd_;  // pidfd, or empty when falling back to a 1 s liveness check
    UniqueFd signal_fd_;
    UniqueFd wake_fd_;
    std::function<void(std::string)> on_stop_;
    std::thread thread_;
};

}  // namespace vexa::service
