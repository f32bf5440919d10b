#include "shell/exit_handling.hpp"

#include "app_state/process_flags.hpp"

namespace vexa::shell {

void handle_run_loop_ending(std::atomic<bool>& quitting, BackendShutdown& backend) {
    (void)app_state::raise_flag(quitting);
    backend.stop_recorded_backend();
    // A failed launch attempt may still be stopping its own backend on the
    // start-up worker; the process must not end before that tree is gone.
    backend.wait_for_backend_cleanup();
}

int exit_code_rule(int run_loop_code, bool startup_failed, bool cleanup_unconfirmed) {
    return startup_failed || cleanup_unconfirmed ? 1 : run_loop_code;
}

int final_exit_code(int run_loop_code) {
    return exit_code_rule(run_loop_code, app_state::is_set(app_state::STARTUP_FAILED),
                          app_state::is_set(app_state::BACKEND_CLEANUP_UNCONFIRMED));
}

}  // namespace vexa::shell
