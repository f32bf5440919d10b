/*
 * Starts a child program with its stdout on a pipe and turns what git prints into optional answers
 * about a folder. run_program spawns, reads against a deadline and reaps; run_git puts fixed
 * options and the time limit in front of it. git_line and git_place check the folder before they
 * reach run_git, and git_facts and git_subject go through git_line, so a failure comes back as an
 * empty optional and not as an error. Nothing is cached, so each call pays for its own processes.
 */
#include "agent_activity/git_probe.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cerrno>

#include "support/unique_fd.hpp"

extern char** environ;

namespace vexa::agent_activity {

namespace {

constexpr std::size_t kMaxOutput = 64 * 1024;
constexpr auto kGitTimeout = std::chrono::milliseconds(2000);

// Only the end is trimmed: a leading space is part of the answer, as in a path or a subject.
std::string trim_line(std::string s) {
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == ' ')) s.pop_back();
    return s;
}

}  // namespace

ProgramOutput run_program(const std::vector<std::string>& argv, std::chrono::milliseconds timeout) {
    ProgramOutput result;
    int fds[2];
    // Close-on-exec keeps both pipe ends out of the new program; the copy made on descriptor 1
    // loses that flag and is the one end it holds.
    if (::pipe2(fds, O_CLOEXEC) != 0) return result;
    UniqueFd read_end(fds[0]), write_end(fds[1]);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&fa, write_end.get(), 1);
    posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    // Its own process group, so the time-out ends whatever it started.
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK);
    // 0 makes the child the leader of a group numbered like its own pid, which the kill(-pid)
    // below relies on.
    posix_spawnattr_setpgroup(&attr, 0);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attr, &none);
    std::vector<char*> args;
    // The pointers lead into argv's own strings, which outlive the spawn. argv must name a
    // program, as args[0] is the one looked up.
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = -1;
    int rc = ::posix_spawnp(&pid, args[0], &fa, &attr, args.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    posix_spawnattr_destroy(&attr);
    // Our copy of the write end must go before the read loop; while it is open, read never reports
    // the end of the output and each run would last until the time-out.
    write_end.reset();
    if (rc != 0) return result;

    const auto deadline = std::chrono::steady_clock::now() + timeout;
    bool timed_out = false;
    char buf[4096];
    for (;;) {
        // Worked out anew on each turn, so slow output cannot stretch the limit: with 2000 ms and
        // data after 1500, the next poll waits at most 500.
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            timed_out = true;
            break;
        }
        pollfd p{read_end.get(), POLLIN, 0};
        int n = ::poll(&p, 1, static_cast<int>(left.count()));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            timed_out = n == 0;
            break;
        }
        ssize_t got = ::read(read_end.get(), buf, sizeof buf);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        // Output past the cap is still read but dropped, so the child does not block on a full
        // pipe. With 65000 bytes held and 4096 read, 536 are added.
        if (result.out.size() < kMaxOutput)
            result.out.append(buf,
                              std::min<std::size_t>(static_cast<std::size_t>(got), kMaxOutput - result.out.size()));
    }
    // This comes before waitpid: until the child is reaped its pid cannot pass to another process.
    if (timed_out) ::kill(-pid, SIGKILL);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
    // A child ended by a signal also leaves exit_code at -1.
    if (!timed_out && WIFEXITED(status)) result.exit_code = WEXITSTATUS(status);
    return result;
}

bool is_absolute_folder(const std::string& dir) {
    struct stat st {};
    return !dir.empty() && dir[0] == '/' && ::stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

namespace {

ProgramOutput run_git(const std::string& dir, const std::vector<std::string>& args) {
    // core.fsmonitor=false keeps a project's configuration from starting a
    // monitor program; --no-pager keeps a pager out. The ownership check
    // (safe.directory) stays as git has it.
    std::vector<std::string> argv = {"git", "--no-pager", "-c", "core.fsmonitor=false", "-C", dir};
    argv.insert(argv.end(), args.begin(), args.end());
    return run_program(argv, kGitTimeout);
}

}  // namespace

std::optional<std::string> git_line(const std::string& dir, const std::vector<std::string>& args) {
    // A folder from an agent's report is only ever read where it really is:
    // a relative one would be resolved against the service's own folder.
    if (!is_absolute_folder(dir)) return std::nullopt;
    auto r = run_git(dir, args);
    if (r.exit_code != 0) return std::nullopt;
    std::string line = trim_line(r.out);
    if (auto nl = line.find('\n'); nl != std::string::npos) line.resize(nl);
    if (line.empty()) return std::nullopt;
    return line;
}

// Without a top folder the other questions are not asked. A detached HEAD leaves branch empty
// while head is still set.
GitFacts git_facts(const std::string& dir) {
    GitFacts f;
    f.top = git_line(dir, {"rev-parse", "--show-toplevel"});
    if (!f.top) return f;
    f.branch = git_line(dir, {"symbolic-ref", "--quiet", "--short", "HEAD"});
    f.head = git_line(dir, {"rev-parse", "--verify", "--quiet", "HEAD"});
    if (f.head) f.head_subject = git_subject(dir, *f.head);
    return f;
}

GitPlace git_place(const std::string& dir) {
    GitPlace p;
    if (!is_absolute_folder(dir)) return p;
    // The top folder is printed before HEAD is looked at, so a project
    // without commits still answers its top (and exits 1).
    auto r = run_git(dir, {"rev-parse", "--show-toplevel", "--verify", "--quiet", "HEAD"});
    if (r.exit_code != 0 && r.exit_code != 1) return p;
    std::size_t at = 0;
    std::vector<std::string> lines;
    // For "/a\nabc\n" the first line ends at 2 and the second starts at 3; after it, at is 7, the
    // size, and the loop stops.
    while (at < r.out.size() && lines.size() < 2) {
        auto end = r.out.find('\n', at);
        if (end == std::string::npos) end = r.out.size();
        lines.push_back(trim_line(r.out.substr(at, end - at)));
        at = end + 1;
    }
    if (lines.empty() || lines[0].empty() || lines[0][0] != '/') return p;
    p.top = lines[0];
    if (r.exit_code == 0 && lines.size() == 2 && !lines[1].empty()) p.head = lines[1];
    return p;
}

// The closing "--" makes git take commit as a revision and not as a file name.
std::optional<std::string> git_subject(const std::string& dir, const std::string& commit) {
    return git_line(dir, {"log", "-1", "--format=%s", commit, "--"});
}

}  // namespace vexa::agent_activity
