// Ending the one backend child. Every caller takes the record out of
// BackendState and stops its whole tree with a deadline; while a stop runs,
// its id sits in a registry of retiring ids, so the exit handling can wait
// (bounded) for a stop running on another thread. A stop that cannot be
// confirmed, or a wait that runs out, raises BACKEND_CLEANUP_UNCONFIRMED.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>

#include "app_state/backend_state.hpp"

namespace vexa::backend {

inline constexpr auto kStopDeadline = std::chrono::seconds(4);
inline constexpr auto kCleanupWaitLimit = std::chrono::seconds(3) + std::chrono::seconds(1);

// Takes the record out and registers its id as retiring, under the state's lock.
std::optional<windows_runtime::BackendProcess> take_backend_process(app_state::BackendState& state);
std::optional<windows_runtime::BackendProcess> take_backend_process();

// Terminates the tree (4 s), reports a failure on standard error with
// "[vexa-desktop] backend process-tree cleanup failed: {error}", unregisters
// the id and releases the record.
void stop_backend_process_tree(windows_runtime::BackendProcess process);

void register_retiring_backend_pid(std::uint32_t pid);
void unregister_retiring_backend_pid(std::uint32_t pid);
std::vector<std::uint32_t> retiring_backend_pids();

// Returns when no stop is in progress, or after the limit (raising the flag).
void wait_for_backend_cleanup(std::chrono::nanoseconds limit = kCleanupWaitLimit);

}  // namespace vexa::backend
