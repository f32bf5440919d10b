/*
 * Kills a whole session and polls until its end is confirmed. snapshot_session lists the live
 * members and pins them, so that terminate_backend_job can signal and watch those very processes
 * even if their ids are reused. Members started after the snapshot are caught by repeated sweeps
 * of the session. The exit of the main process is read without reaping it, so the handle can still
 * report the code later.
 */
#include "windows_runtime/terminate.hpp"

#include <cerrno>
#include <csignal>
#include <thread>

#include "windows_runtime/pidfd_calls.hpp"
#include "windows_runtime/proc_stat.hpp"

namespace vexa::windows_runtime {

namespace {

// A deadline of 1 s allows roughly a hundred rounds at this pause.
constexpr auto kPollPause = std::chrono::milliseconds(10);

struct Listing {
    pid_t session_id;
    std::vector<pid_t>* pids;
};

// Answers true even for processes that do not match, because false would stop the walk through
// /proc.
bool collect_member(pid_t pid, void* context) {
    auto* listing = static_cast<Listing*>(context);
    ProcStat stat;
    if (read_proc_stat(pid, stat) && stat.session == listing->session_id && !has_ended(stat))
        listing->pids->push_back(pid);
    return true;
}

}  // namespace

Result<std::vector<PinnedProcess>> snapshot_session(pid_t session_id) {
    std::vector<pid_t> pids;
    Listing listing{session_id, &pids};
    // The walk answers false only when its open fails, so errno still belongs to that open.
    if (!for_each_proc_pid(&collect_member, &listing)) return fail(os_error("open /proc", errno));
    std::vector<PinnedProcess> pinned;
    for (pid_t pid : pids) {
        int fd = sys_pidfd_open(pid);
        if (fd < 0) {
            if (errno == ESRCH) continue;  // ended between the listing and the open
            return fail(os_error("pidfd_open", errno));
        }
        // Owned from here on, so a process that fails the second check has its pidfd closed at the
        // end of the round.
        UniqueFd owner(fd);
        ProcStat stat;
        // Re-read through the pinned id: a reused id now names another process.
        if (read_proc_stat(pid, stat) && stat.session == session_id && !has_ended(stat))
            pinned.push_back(PinnedProcess{pid, std::move(owner)});
    }
    return pinned;
}

Result<ExitCheck> try_wait_backend(const BackendProcess& process) { return process.process.try_wait(); }

// The pidfd is held while the stat file is read, so the id cannot pass to another process in
// between. A failure at any step answers false.
bool process_is_in_backend_job(const BackendProcess& process, pid_t pid) {
    if (!process.job.valid() || pid <= 0) return false;
    int fd = sys_pidfd_open(pid);
    if (fd < 0) return false;
    UniqueFd owner(fd);
    ProcStat stat;
    return read_proc_stat(pid, stat) && stat.session == process.job.session_id() && !has_ended(stat);
}

Result<void> terminate_backend_job(BackendProcess& process, std::chrono::nanoseconds deadline) {
    const pid_t session = process.job.session_id();
    auto snapshot = snapshot_session(session);

    // Terminate: the main process, everything pinned, then a sweep of the
    // session for anything the snapshot missed.
    if (process.process.valid()) VEXA_TRY(process.process.send_signal(SIGKILL));
    if (snapshot) {
        for (const auto& member : *snapshot) {
            if (sys_pidfd_send_signal(member.pidfd.get(), SIGKILL) != 0 && errno != ESRCH)
                return fail(os_error("pidfd_send_signal", errno));
        }
    }
    VEXA_TRY(kill_session_members(session));
    // Reported only after the kills above; without the pinned list there is nothing to watch.
    if (!snapshot) return fail(snapshot.take_error());

    const auto until = std::chrono::steady_clock::now() + deadline;
    for (;;) {
        // Each round kills again, so a process forked during an earlier sweep is caught by a later
        // one. A non-zero answer keeps the loop going.
        VEXA_ASSIGN_OR_RETURN(int still_active, kill_session_members(session));
        VEXA_ASSIGN_OR_RETURN(ExitCheck main, try_wait_backend(process));
        bool watched_done = true;
        for (const auto& member : *snapshot) {
            if (!pidfd_has_exited(member.pidfd.get())) {
                watched_done = false;
                break;
            }
        }
        if (watched_done && main.exited && still_active == 0) return ok();
        // Tested after the checks, so even a zero deadline gets one full round.
        if (std::chrono::steady_clock::now() >= until)
            return fail(ErrorKind::TimedOut, "backend job did not finish terminating");
        std::this_thread::sleep_for(kPollPause);
    }
}

}  // namespace vexa::windows_runtime
