/*
 * Spawns a program, collects its output through a pipe or a file, waits for it by polling and
 * stops it. A Child owns the pid and the pipe's read end; reaped_ records that waitpid has
 * collected the process, after which the pid is no longer signalled, since the kernel may give it
 * to another process. run_for_json chains the steps: spawn, read to the end, wait, stop, then
 * parse.
 */
#include "bench/child.hpp"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <thread>

extern char** environ;

namespace bench {

long long monotonic_ns() {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1'000'000'000LL + now.tv_nsec;
}

vexa::Result<Child> Child::spawn(ChildOptions options) {
    std::vector<std::string> env;
    // Inherited entries whose name is also in extra_env are dropped, so that the child does not
    // find two values for one name. With "HOME=/tmp/x" as an extra, the inherited HOME goes and
    // PATH stays.
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        const std::string name = entry.substr(0, entry.find('='));
        bool replaced = false;
        for (const auto& extra : options.extra_env) replaced |= extra.substr(0, extra.find('=')) == name;
        if (!replaced) env.push_back(entry);
    }
    env.insert(env.end(), options.extra_env.begin(), options.extra_env.end());
    // These pointers refer into options.argv and env, so neither may change until the spawn
    // returns. Both lists need the closing null.
    std::vector<char*> argv, envp;
    for (auto& a : options.argv) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);

    int pipe_fds[2] = {-1, -1};
    if (options.output_file.empty() && ::pipe2(pipe_fds, O_CLOEXEC) != 0)
        return vexa::fail(vexa::ErrorKind::Os, "pipe failed");
    // Both ends are close-on-exec, and only the copy made on descriptor 1 reaches the child. The
    // parent's write end closes when this function returns; were it kept open, read_output would
    // never see the end of the output.
    vexa::UniqueFd read_end(pipe_fds[0]), write_end(pipe_fds[1]);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (options.output_file.empty()) {
        posix_spawn_file_actions_adddup2(&actions, write_end.get(), 1);
    } else {
        posix_spawn_file_actions_addopen(&actions, 1, options.output_file.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        // Must follow the open above, which makes descriptor 1 the file; standard error then
        // shares it. In the pipe case standard error stays the parent's.
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
    }
    if (!options.workdir.empty()) posix_spawn_file_actions_addchdir_np(&actions, options.workdir.c_str());
    pid_t pid = -1;
    const int rc = ::posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawnp returns the error number itself, hence strerror(rc) and not errno.
    if (rc != 0) return vexa::fail(vexa::ErrorKind::Os, "cannot start " + options.argv[0] + ": " + std::strerror(rc));
    return Child(pid, std::move(read_end));
}

// The source is left with pid -1, so its destructor's stop() does nothing and the child keeps
// running under its new owner.
Child::Child(Child&& other) noexcept
    : pid_(std::exchange(other.pid_, -1)), reaped_(other.reaped_), out_(std::move(other.out_)) {}

Child::~Child() { stop(); }

std::string Child::read_output(std::chrono::milliseconds limit) {
    std::string text;
    if (!out_) return text;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    char buffer[8192];
    while (true) {
        // Worked out anew on each pass, so the limit covers the whole call, however many pieces
        // the output comes in.
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) break;
        pollfd p{out_.get(), POLLIN, 0};
        const int ready = ::poll(&p, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) break;
        const ssize_t n = ::read(out_.get(), buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        text.append(buffer, static_cast<std::size_t>(n));
    }
    return text;
}

// Polls every 10 ms without blocking. The status is handed out once: after that, as for a
// moved-from Child, the answer is nothing.
std::optional<int> Child::wait(std::chrono::milliseconds limit) {
    if (pid_ <= 0 || reaped_) return std::nullopt;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (true) {
        int status = 0;
        const pid_t done = ::waitpid(pid_, &status, WNOHANG);
        if (done == pid_) {
            reaped_ = true;
            return status;
        }
        if (done < 0 || std::chrono::steady_clock::now() >= deadline) return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

// Can take about 10 s: five for the child to end on TERM, then up to five to collect it after
// KILL. Does nothing once the child is reaped.
void Child::stop() {
    if (pid_ <= 0 || reaped_) return;
    ::kill(pid_, SIGTERM);
    if (!wait(std::chrono::seconds(5))) {
        ::kill(pid_, SIGKILL);
        wait(std::chrono::seconds(5));
    }
}

vexa::Result<nlohmann::json> run_for_json(const std::string& program, const std::vector<std::string>& extra_args,
                                          const std::vector<std::string>& extra_env, std::chrono::milliseconds limit) {
    std::string pattern = (std::filesystem::temp_directory_path() / "vexa-bench-home-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) return vexa::fail(vexa::ErrorKind::Os, "mkdtemp failed");
    const std::string dir = pattern;
    ChildOptions options;
    // The empty third argument holds the place of the launch time. It is filled in just before the
    // spawn, so the set-up here does not count as the program's start-up.
    options.argv = {program, "--launched-at-ns", ""};
    for (std::string arg : extra_args) {
        if (const auto at = arg.find("@HOME@"); at != std::string::npos) arg.replace(at, 6, dir);
        options.argv.push_back(std::move(arg));
    }
    options.extra_env = {"HOME=" + dir, "XDG_CONFIG_HOME=" + dir + "/config", "XDG_DATA_HOME=" + dir + "/share",
                         "XDG_CACHE_HOME=" + dir + "/cache"};
    options.extra_env.insert(options.extra_env.end(), extra_env.begin(), extra_env.end());
    options.argv[2] = std::to_string(monotonic_ns());
    auto child = Child::spawn(options);
    if (!child) return vexa::fail(child.take_error());
    // Reading comes before waiting: a child that writes more than the pipe holds would block on
    // the write and not exit.
    const std::string output = child->read_output(limit);
    const auto status = child->wait(std::chrono::seconds(10));
    // Ends a child that outlived both limits before its home folder is removed.
    child->stop();
    std::filesystem::remove_all(dir);
    std::string last;
    // A last line without a newline counts too: log text, then {"a":1}, then {"b":2} leaves
    // {"b":2}.
    for (std::size_t start = 0; start < output.size();) {
        const auto end = output.find('\n', start);
        const std::string line = output.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (!line.empty() && line.front() == '{') last = line;
        if (end == std::string::npos) break;
        start = end + 1;
    }
    if (!status || !WIFEXITED(*status) || WEXITSTATUS(*status) != 0 || last.empty())
        return vexa::fail(vexa::ErrorKind::Other, program + " failed");
    nlohmann::json parsed = nlohmann::json::parse(last, nullptr, false);
    if (parsed.is_discarded()) return vexa::fail(vexa::ErrorKind::Other, program + " printed no result");
    return parsed;
}

}  // namespace bench
