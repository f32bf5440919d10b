// What the app benchmark reads of a running app while it idles: the PSS of
// each process of the tree by role (shell, web, network, backend, and the
// shell's detached job keeper), and the CPU of the whole tree over a window
// of time, by role and by thread.
#pragma once

#include <sys/types.h>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "bench/app_session.hpp"

namespace bench {

struct Roles {
    pid_t shell = 0;
    std::vector<pid_t> backend_tree;
    std::vector<pid_t> detached;  // the shell's detached helper (its job keeper)
    std::string of(pid_t pid, const std::string& name) const;
};

Roles roles_of(const AppSession& session);

// {"total_mib", "per_process_mib": {role: MiB}}.
nlohmann::json memory_of(const AppSession& session, const Roles& roles);

// CPU of the whole tree over `seconds`, in % of one core:
// {"total_percent", "per_process_percent": {role: %}, "ended_threads_percent",
// "top_threads": [{thread, percent}]}. The totals come from each process's own
// counters, which keep the time of threads that ended within the window (the
// share given as "ended_threads_percent"); the threads are those alive at its end.
nlohmann::json idle_cpu(const AppSession& session, const Roles& roles, int seconds);

// The five busiest threads of an idle_cpu() answer as one line.
std::string top_threads_text(const nlohmann::json& cpu);

}  // namespace bench
