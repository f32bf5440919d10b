// The shell's view of the backend supervision: launch and wait for health on
// the start-up worker, stop and wait for cleanup on the way out.
#pragma once

#include "shell/exit_handling.hpp"
#include "shell/startup.hpp"

namespace vexa::shell {

class BackendSupervision : public BackendShutdown {
public:
    // Runs on the start-up worker; blocks until healthy, failed or cancelled.
    virtual BackendLaunchOutcome launch_and_wait_healthy() = 0;
};

}  // namespace vexa::shell
