/*
 * Attributes the memory and processor time of an app's process tree to roles. Roles::of() turns a
 * pid and a process name into a role, and both the memory and the CPU reading go through it, so
 * their answers share the same keys. The CPU reading takes process and thread snapshots on either
 * side of a sleep and reports the differences. Roles hold the pids found by roles_of(), so that
 * has to run once the backend is up and before either reading.
 */
#include "bench/app_idle.hpp"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <thread>
#include <tuple>

#include "bench/proc_tree.hpp"
#include "windows_runtime/job_keeper_program.hpp"

namespace bench {

namespace {

using nlohmann::json;

// Every thread of the tree: (role, pid, tid, name) -> ticks.
using ThreadKey = std::tuple<std::string, pid_t, pid_t, std::string>;
std::map<ThreadKey, std::uint64_t> thread_snapshot(const AppSession& session, const Roles& roles) {
    std::map<ThreadKey, std::uint64_t> out;
    for (pid_t pid : session.process_tree()) {
        const auto info = process_info(pid);
        // A process whose details can't be read gets the name "?"; the shell, backend and keeper
        // still land in their roles, since those go by pid.
        const std::string role = roles.of(pid, info ? info->name : "?");
        for (const auto& t : thread_ticks(pid)) out[{role, pid, t.tid, t.name}] = t.ticks;
    }
    return out;
}

// Every process of the tree: pid -> (role, ticks). A process's own counters
// keep the time of its threads that have ended, which a thread-by-thread
// reading loses: the engine's collector helpers start and end within a few
// seconds, many times a minute.
struct ProcessTicks {
    std::string role;
    std::uint64_t ticks = 0;
    std::uint64_t started = 0;  // clock ticks after boot
};
std::map<pid_t, ProcessTicks> process_snapshot(const AppSession& session, const Roles& roles) {
    std::map<pid_t, ProcessTicks> out;
    for (pid_t pid : session.process_tree()) {
        const auto info = process_info(pid);
        const auto ticks = cpu_ticks(pid);
        const auto started = start_ticks(pid);
        // Both readings are required: the start time tells a process from a later one with the
        // same pid.
        if (ticks && started) out[pid] = {roles.of(pid, info ? info->name : "?"), *ticks, *started};
    }
    return out;
}

}  // namespace

// The backend test comes before the name tests, so a child of the backend counts as backend
// whatever it is called. A process that fits no role keeps its own name as its role.
std::string Roles::of(pid_t pid, const std::string& name) const {
    if (pid == shell) return "shell";
    if (std::find(backend_tree.begin(), backend_tree.end(), pid) != backend_tree.end()) return "backend";
    // Linux cuts a process name to 15 characters, so this name and the next have to stay cut to
    // match.
    if (name == "WebKitWebProces") return "web";
    if (name == "WebKitNetworkPr") return "network";
    if (std::find(detached.begin(), detached.end(), pid) != detached.end()) return "keeper";
    return name;
}

Roles roles_of(const AppSession& session) {
    Roles roles;
    roles.shell = session.pid();
    // Without a backend pid in the launcher log the list stays empty, and the backend's processes
    // are filed under their own names.
    if (auto backend = session.backend_pid()) roles.backend_tree = process_tree(*backend);
    roles.detached = detached_helpers(session.pid(), vexa::windows_runtime::kJobKeeperProgram);
    return roles;
}

json memory_of(const AppSession& session, const Roles& roles) {
    json per_role = json::object();
    std::uint64_t total = 0;
    for (pid_t pid : session.process_tree()) {
        const auto info = process_info(pid);
        if (!info) continue;
        const ProcessInfo& p = *info;
        const std::string role = roles.of(p.pid, p.name);
        // Processes of one role add up: two web processes of 51200 and 25600 KiB give 50 + 25 = 75
        // MiB. PSS divides shared pages among their users, so the sum doesn't count them twice.
        per_role[role] = per_role.value(role, 0.0) + static_cast<double>(p.pss_kib) / 1024;
        total += p.pss_kib;
    }
    return json{{"total_mib", static_cast<double>(total) / 1024}, {"per_process_mib", per_role}};
}

json idle_cpu(const AppSession& session, const Roles& roles, int seconds) {
    // Read before the first snapshot, so a process that starts while that snapshot is being taken
    // still counts as started within the window.
    const std::uint64_t window_start = uptime_ticks();
    const auto processes_before = process_snapshot(session, roles);
    const auto before = thread_snapshot(session, roles);
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    const auto after = thread_snapshot(session, roles);
    const auto processes_after = process_snapshot(session, roles);
    // Percent of one core per tick: 100 ticks a second and a 10 s window give 0.1, so 250 ticks
    // make 25 %, and two busy cores 200 %. The window must be longer than zero, as it divides
    // here.
    const double per_tick = 100.0 / static_cast<double>(ticks_per_second()) / seconds;
    double total = 0;
    json per_role = json::object();
    for (const auto& [pid, now] : processes_after) {
        // The same process at both ends (not a reused pid), or one that
        // started within the window and is counted from nothing; one the
        // first reading missed otherwise is left out rather than counted
        // with its whole life.
        const auto was = processes_before.find(pid);
        const bool same = was != processes_before.end() && was->second.started == now.started;
        if (!same && now.started < window_start) continue;
        // min() keeps the unsigned subtraction from wrapping if the later reading is the lower
        // one.
        const std::uint64_t spent = now.ticks - (same ? std::min(now.ticks, was->second.ticks) : 0);
        if (spent == 0) continue;
        const double percent = static_cast<double>(spent) * per_tick;
        total += percent;
        per_role[now.role] = per_role.value(now.role, 0.0) + percent;
    }
    double live_threads = 0;
    std::vector<std::pair<double, std::string>> threads;
    for (const auto& [key, ticks] : after) {
        const auto was = before.find(key);
        const std::uint64_t spent = ticks - (was == before.end() ? 0 : std::min(ticks, was->second));
        if (spent == 0) continue;
        const double percent = static_cast<double>(spent) * per_tick;
        const auto& [role, pid, tid, name] = key;
        live_threads += percent;
        threads.emplace_back(percent, role + "/" + name + " (tid " + std::to_string(tid) + ")");
    }
    // Sorting through reverse iterators puts the largest share first, with equal shares ordered by
    // label.
    std::sort(threads.rbegin(), threads.rend());
    json top = json::array();
    for (std::size_t i = 0; i < threads.size() && i < 10; ++i)
        top.push_back(json{{"thread", threads[i].second}, {"percent", threads[i].first}});
    // A total of 12.0 with 9.5 in live threads leaves 2.5 for ended ones. The clamp covers a
    // thread sum above the total, since the two are read at different moments.
    return json{{"total_percent", total},
                {"per_process_percent", per_role},
                {"ended_threads_percent", std::max(0.0, total - live_threads)},
                {"top_threads", top}};
}

std::string top_threads_text(const json& cpu) {
    std::string text;
    // The list arrives sorted, so its first five entries are the busiest; an empty list gives
    // "none".
    for (std::size_t i = 0; i < cpu["top_threads"].size() && i < 5; ++i) {
        char share[32];
        std::snprintf(share, sizeof share, "%.2f%%", cpu["top_threads"][i]["percent"].get<double>());
        text += (i ? ", " : "") + cpu["top_threads"][i]["thread"].get<std::string>() + " " + share;
    }
    return text.empty() ? "none" : text;
}

}  // namespace bench
