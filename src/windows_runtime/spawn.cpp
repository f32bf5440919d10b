#include "windows_runtime/spawn.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <cerrno>
#include <condition_variable>
#include <csignal>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

#include "windows_runtime/child_report.hpp"
#include "windows_runtime/terminate.hpp"

namespace vexa::windows_runtime {

namespace {

constexpr std::size_t kCommandLineLimit = 32767;
constexpr char kGo = 'G';
constexpr ChildWords kBackendChildWords{"backend child setup", "backend child report was cut short"};

// Runs tasks on one thread that is never joined, so it lives until the
// process ends; see the header for why forks happen here.
class ForkThread {
public:
    static ForkThread& instance() {
        static ForkThread* thread = new ForkThread();  // never destroyed: it must outlive every child
        return *thread;
    }

    void run(const std::function<void()>& task) {
        std::mutex done_mutex;
        std::condition_variable done_cv;
        bool done = false;
        {
            std::lock_guard lock(mutex_);
            queue_.push_back([&] {
                task();
                std::lock_guard done_lock(done_mutex);
                done = true;
                done_cv.notify_one();
            });
        }
        cv_.notify_one();
        std::unique_lock done_lock(done_mutex);
        done_cv.wait(done_lock, [&] { return done; });
    }

private:
    ForkThread() {
        std::thread([this] { loop(); }).detach();
    }

    [[noreturn]] void loop() {
        for (;;) {
            std::function<void()> task;
            {
                std::unique_lock lock(mutex_);
                cv_.wait(lock, [&] { return !queue_.empty(); });
                task = std::move(queue_.front());
                queue_.pop_front();
            }
            task();
        }
    }

    std::mutex mutex_;
    std::condition_variable cv_;
    std::deque<std::function<void()>> queue_;
};

struct ChildPlan {
    const char* program;
    char* const* argv;
    char* const* envp;
    const char* working_directory;  // may be null
    int stdin_fd, stdout_fd, stderr_fd;
    int go_read, status_write;
    pid_t parent;
};

// Between fork and exec: system calls only.
[[noreturn]] void run_child(const ChildPlan& plan) {
    if (::setsid() < 0) report_and_exit(plan.status_write, ChildStage::Setup, errno);
    if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0) report_and_exit(plan.status_write, ChildStage::Setup, errno);
    // The shell may have died before the death signal was armed.
    if (::getppid() != plan.parent) ::_exit(127);
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    for (int s = 1; s < NSIG; ++s) {
        if (s != SIGKILL && s != SIGSTOP) (void)::sigaction(s, &dfl, nullptr);
    }
    sigset_t none;
    sigemptyset(&none);
    (void)::sigprocmask(SIG_SETMASK, &none, nullptr);
    if (::dup2(plan.stdin_fd, 0) < 0 || ::dup2(plan.stdout_fd, 1) < 0 || ::dup2(plan.stderr_fd, 2) < 0)
        report_and_exit(plan.status_write, ChildStage::Setup, errno);
    // Everything else closes at exec; the two pipes stay usable until then.
    if (::syscall(SYS_close_range, 3u, ~0u, 4u /* CLOSE_RANGE_CLOEXEC */) != 0)
        report_and_exit(plan.status_write, ChildStage::Setup, errno);
    if (plan.working_directory != nullptr && ::chdir(plan.working_directory) != 0)
        report_and_exit(plan.status_write, ChildStage::Chdir, errno);
    char byte = kChildReady;
    if (::write(plan.status_write, &byte, 1) != 1) ::_exit(127);
    for (;;) {
        ssize_t n = ::read(plan.go_read, &byte, 1);
        if (n == 1 && byte == kGo) break;
        if (n < 0 && errno == EINTR) continue;
        ::_exit(127);  // the shell let go without releasing the child
    }
    ::execve(plan.program, plan.argv, plan.envp);
    report_and_exit(plan.status_write, ChildStage::Exec, errno);
    ::_exit(127);
}

// The clean-up once a child exists: end the job within 1 s; failing that,
// kill the main process and wait 1 s for it. Only an unconfirmed end is a
// timed-out error; a confirmed one passes the original error on.
Error clean_up_failed_spawn(BackendProcess& record, Error original) {
    if (terminate_backend_job(record, std::chrono::seconds(1))) return original;
    (void)record.process.send_signal(SIGKILL);
    pollfd p{record.process.fd(), POLLIN, 0};
    int n;
    while ((n = ::poll(&p, 1, 1000)) < 0 && errno == EINTR) {}
    if (n > 0) return make_error(ErrorKind::TimedOut, "backend job cleanup could not be confirmed");
    return make_error(ErrorKind::TimedOut, "backend spawn cleanup could not be confirmed");
}

std::vector<char*> pointers_to(std::vector<std::string>& items) {
    std::vector<char*> out;
    out.reserve(items.size() + 1);
    for (auto& s : items) out.push_back(s.data());
    out.push_back(nullptr);
    return out;
}

}  // namespace

Result<BackendProcess> spawn_backend_in_job(const LaunchDescription& launch, int stdout_fd, int stderr_fd) {
    VEXA_ASSIGN_OR_RETURN(EnvironmentList parent_env, read_parent_environment());
    VEXA_ASSIGN_OR_RETURN(EnvironmentList env,
                          build_child_environment(std::move(parent_env), launch.environment_changes));
    VEXA_ASSIGN_OR_RETURN(std::string found, find_backend_executable(launch.program, env));
    VEXA_ASSIGN_OR_RETURN(std::string executable, canonical_path(found));
    VEXA_ASSIGN_OR_RETURN(std::string keeper_program, job_keeper_beside_executable());

    std::vector<std::string> argv_items{executable};
    std::size_t line_length = executable.size();
    for (const auto& arg : launch.arguments) {
        VEXA_TRY(check_no_nul(arg));
        argv_items.push_back(arg);
        line_length += 1 + arg.size();
    }
    if (line_length >= kCommandLineLimit) return fail(ErrorKind::InvalidInput, "backend command line is too long");
    if (launch.working_directory) VEXA_TRY(check_no_nul(*launch.working_directory));
    std::vector<std::string> env_items;
    env_items.reserve(env.size());
    for (const auto& [name, value] : env) env_items.push_back(name + "=" + value);
    std::vector<char*> argv = pointers_to(argv_items);
    std::vector<char*> envp = pointers_to(env_items);

    UniqueFd null_fd(::open("/dev/null", O_RDONLY | O_CLOEXEC));
    if (!null_fd) return fail(os_error("open /dev/null", errno));
    VEXA_ASSIGN_OR_RETURN(UniqueFd in_copy, dup_above_std(null_fd.get()));
    VEXA_ASSIGN_OR_RETURN(UniqueFd out_copy, dup_above_std(stdout_fd));
    VEXA_ASSIGN_OR_RETURN(UniqueFd err_copy, dup_above_std(stderr_fd));
    // The release channel is a socket pair so that releasing a child that
    // already died answers EPIPE instead of raising SIGPIPE in the shell.
    // The child's ends stay usable until exec, so they too must lie above
    // the standard descriptors it places.
    int go[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, go) != 0) return fail(os_error("socketpair", errno));
    UniqueFd go_write(go[1]);
    VEXA_ASSIGN_OR_RETURN(UniqueFd go_read, above_std(UniqueFd(go[0])));
    VEXA_ASSIGN_OR_RETURN(Pipe status, pipe_above_std());
    UniqueFd& status_read = status.read;
    UniqueFd& status_write = status.write;

    ChildPlan plan{executable.c_str(), argv.data(),
                   envp.data(),        launch.working_directory ? launch.working_directory->c_str() : nullptr,
                   in_copy.get(),      out_copy.get(),
                   err_copy.get(),     go_read.get(),
                   status_write.get(), ::getpid()};
    pid_t pid = -1;
    int fork_errno = 0;
    UniqueFd pidfd;
    ForkThread::instance().run([&] {
        pid = ::fork();
        if (pid == 0) run_child(plan);
        if (pid < 0) {
            fork_errno = errno;
            return;
        }
        // Our own unreaped child: its id cannot be reused before this open.
        pidfd = UniqueFd(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));
        if (!pidfd) fork_errno = errno;
    });
    if (pid < 0) return fail(os_error("fork", fork_errno));
    go_read.reset();
    status_write.reset();
    in_copy.reset();
    out_copy.reset();
    err_copy.reset();
    null_fd.reset();
    if (!pidfd) {
        // Unpinned: closing the go pipe makes the waiting child exit by itself.
        return fail(os_error("pidfd_open", fork_errno));
    }

    BackendProcess record(executable, ProcessHandle(std::move(pidfd), pid), JobHandle(pid, UniqueFd()),
                          static_cast<std::uint32_t>(pid));
    auto ready = read_child_report(status_read.get(), kBackendChildWords);
    if (!ready) return fail(clean_up_failed_spawn(record, ready.take_error()));
    if (ready->eof)
        return fail(
            clean_up_failed_spawn(record, make_error(ErrorKind::Other, "backend child ended before it was released")));

    auto keeper = start_job_keeper(pid, keeper_program);
    if (!keeper) return fail(clean_up_failed_spawn(record, keeper.take_error()));
    record.job = std::move(*keeper);
    if (!process_is_in_backend_job(record, pid))
        return fail(
            clean_up_failed_spawn(record, make_error(ErrorKind::Other, "backend was not created in its required job")));

    char byte = kGo;
    ssize_t n;
    while ((n = ::send(go_write.get(), &byte, 1, MSG_NOSIGNAL)) < 0 && errno == EINTR) {}
    if (n != 1) return fail(clean_up_failed_spawn(record, os_error("send", errno)));
    go_write.reset();
    auto exec = read_child_report(status_read.get(), kBackendChildWords);
    if (!exec) return fail(clean_up_failed_spawn(record, exec.take_error()));
    return record;
}

}  // namespace vexa::windows_runtime
