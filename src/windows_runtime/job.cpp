/*
 * Ties a keeper process to a backend session, and can also kill such a session directly.
 * start_job_keeper prepares argv and descriptors, forks twice, and leaves the grandchild to
 * run_keeper_child, which execs the keeper program. The outcome comes back over the report pipe:
 * first the ready byte, then the release of the pipe. Only after both does the caller get a
 * JobHandle, which owns the write end of the watch pipe.
 */
#include "windows_runtime/job.hpp"

#include <fcntl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cerrno>
#include <cstdio>
#include <filesystem>

#include "windows_runtime/child_report.hpp"
#include "windows_runtime/job_keeper_program.hpp"
#include "windows_runtime/session_kill.hpp"

extern char** environ;

namespace vexa::windows_runtime {

namespace {

constexpr ChildWords kKeeperWords{"setup", "report was cut short"};

// Everything the child needs is laid out before the fork, because the child may not allocate. The
// pointers borrow locals of start_job_keeper, which stay readable in the child's copy of the
// memory.
struct KeeperPlan {
    const char* program;
    char* const* argv;
    int watch_read, report_write, null_fd;
};

// Between fork and exec: system calls only.
[[noreturn]] void run_keeper_child(const KeeperPlan& plan) {
    if (::setsid() < 0) report_and_exit(plan.report_write, ChildStage::Setup, errno);
    if (::dup2(plan.watch_read, kKeeperWatchFd) < 0 || ::dup2(plan.report_write, kKeeperReportFd) < 0 ||
        ::dup2(plan.null_fd, kKeeperNullFd) < 0)
        report_and_exit(plan.report_write, ChildStage::Setup, errno);
    // Every other descriptor of the shell closes at exec, the report pipe's
    // original with them.
    if (::syscall(SYS_close_range, 3u, ~0u, 4u /* CLOSE_RANGE_CLOEXEC */) != 0)
        report_and_exit(plan.report_write, ChildStage::Setup, errno);
    ::execve(plan.program, plan.argv, environ);
    // execve returns only on failure. Close-on-exec has not taken effect then, so the original
    // report descriptor can still carry the error.
    report_and_exit(plan.report_write, ChildStage::Exec, errno);
}

Error keeper_error(Error e) {
    e.message = "job keeper " + e.message;
    return e;
}

}  // namespace

Result<int> kill_session_members(pid_t session_id) {
    if (session_id <= 0 || session_id == ::getsid(0))
        return fail(ErrorKind::InvalidInput, "invalid backend job session");
    int n = kill_session_raw(session_id);
    // A negative answer is a negated errno, so the sign is turned back before the error is built.
    if (n < 0) return fail(os_error("kill", -n));
    return n;
}

Result<std::string> job_keeper_beside_executable() {
    std::error_code ec;
    const auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return fail(os_error("readlink /proc/self/exe", ec.value()));
    return (self.parent_path() / kJobKeeperProgram).string();
}

Result<JobHandle> start_job_keeper(pid_t session_id, const std::string& keeper_program) {
    // Never aim a keeper at the shell's own session.
    if (session_id <= 0 || session_id == ::getsid(0))
        return fail(ErrorKind::InvalidInput, "invalid backend job session");
    std::string program = keeper_program;
    char session_text[16];
    std::snprintf(session_text, sizeof session_text, "%d", static_cast<int>(session_id));
    char* argv[] = {program.data(), session_text, nullptr};
    // Both pipes and /dev/null must sit above descriptor 2, or a dup2 in run_keeper_child could
    // overwrite a source that a later one still needs.
    VEXA_ASSIGN_OR_RETURN(Pipe watch, pipe_above_std());
    VEXA_ASSIGN_OR_RETURN(Pipe report, pipe_above_std());
    UniqueFd null_opened(::open("/dev/null", O_WRONLY | O_CLOEXEC));
    if (!null_opened) return fail(os_error("open /dev/null", errno));
    VEXA_ASSIGN_OR_RETURN(UniqueFd null_fd, above_std(std::move(null_opened)));
    const KeeperPlan plan{program.c_str(), argv, watch.read.get(), report.write.get(), null_fd.get()};
    pid_t middle = ::fork();
    if (middle < 0) return fail(os_error("fork", errno));
    if (middle == 0) {
        pid_t keeper = ::fork();
        if (keeper == 0) run_keeper_child(plan);
        // The parent does not look at the exit status, so a failed second fork has to be told
        // through the pipe.
        if (keeper < 0) report_and_exit(plan.report_write, ChildStage::Fork, errno);
        ::_exit(0);
    }
    watch.read.reset();
    // If this process kept its write end, the death of the keeper could not show as end-of-file in
    // the reads below.
    report.write.reset();
    null_fd.reset();
    int status = 0;
    while (::waitpid(middle, &status, 0) < 0) {
        if (errno != EINTR) return fail(os_error("waitpid", errno));
    }
    auto held = read_child_report(report.read.get(), kKeeperWords);
    if (!held) return fail(keeper_error(held.take_error()));
    if (held->eof) return fail(ErrorKind::Other, "job keeper ended before it held the job");
    // It lets go of the report pipe next: once that shows, the keeper holds
    // only its final descriptors.
    auto let_go = read_child_report(report.read.get(), kKeeperWords);
    if (!let_go) return fail(keeper_error(let_go.take_error()));
    // On the error returns above, the write end closes instead, so a keeper that is already
    // running would end the session.
    return JobHandle(session_id, std::move(watch.write));
}

}  // namespace vexa::windows_runtime
