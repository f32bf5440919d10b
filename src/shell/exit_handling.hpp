// What happens when the run loop ends. On both of its exit events (exit
// requested, then exit) the UI thread raises the quitting flag, so no new
// launch attempt, spawn or start-up step begins, stops the recorded backend's
// tree with confirmation, and waits until no backend is still being cleaned
// up. The exit code is the run loop's, turned into 1 when a start-up failure
// or an unconfirmed cleanup was recorded.
#pragma once

#include <atomic>

namespace vexa::shell {

// The backend supervision's side of the shutdown.
class BackendShutdown {
public:
    virtual ~BackendShutdown() = default;
    // Takes the record out of the backend state and stops its tree (4 s
    // deadline); an unconfirmed stop only raises the cleanup flag.
    virtual void stop_recorded_backend() = 0;
    // Returns when no backend is retiring, or after its limit.
    virtual void wait_for_backend_cleanup() = 0;
};

// Both exit events run this; the second pass normally finds nothing to do.
// Never prevents the exit.
void handle_run_loop_ending(std::atomic<bool>& quitting, BackendShutdown& backend);

int exit_code_rule(int run_loop_code, bool startup_failed, bool cleanup_unconfirmed);

// exit_code_rule over the process-wide flags.
int final_exit_code(int run_loop_code);

}  // namespace vexa::shell
