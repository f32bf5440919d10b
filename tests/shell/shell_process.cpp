/*
 * Launches a program with fork and execve in a rebuilt environment and offers the probes a test
 * needs to watch it. The constructor returns right after the fork without knowing whether the
 * program started, so progress is learned by polling: files through wait_for_text, the exit
 * through wait. The wait and signal methods and the destructor share the process id and the cached
 * exit code; once the code is set, none of them passes the id to the system again.
 */
#include "shell/shell_process.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <thread>

#include "context/identity.hpp"
#include "support/atomic_file.hpp"
#include "windows_runtime/job_keeper_program.hpp"

extern char** environ;

namespace vexa::shell::test {

namespace {

// Inherited variables that are replaced below are filtered out first, so the child does not get
// two entries for one name. With extra = {"DISPLAY="}, the inherited DISPLAY is dropped here and
// the bare entry is skipped at the end, which leaves the variable unset rather than empty.
std::vector<std::string> child_environment(const ShellHome& home, const std::vector<std::string>& extra) {
    std::vector<std::string> env;
    auto in_extra = [&](const std::string& name) {
        for (const auto& e : extra)
            if (e.substr(0, e.find('=')) == name) return true;
        return false;
    };
    auto overridden = [&](const std::string& entry) {
        const std::string name = entry.substr(0, entry.find('='));
        if (in_extra(name)) return true;
        for (const char* own : {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME",
                                context::kTestIdentitySuffixEnv})
            if (name == own) return true;
        return false;
    };
    for (char** e = environ; *e != nullptr; ++e)
        if (!overridden(*e)) env.emplace_back(*e);
    const std::string root = home.root.path();
    env.push_back("HOME=" + root);
    env.push_back("XDG_DATA_HOME=" + root + "/data");
    env.push_back("XDG_CONFIG_HOME=" + root + "/config");
    env.push_back("XDG_CACHE_HOME=" + root + "/cache");
    env.push_back("XDG_STATE_HOME=" + root + "/state");
    env.push_back("WEBKIT_DISABLE_COMPOSITING_MODE=1");
    // The default suffix gives way to one passed in extra, so a test can launch under another
    // identity.
    if (!in_extra(context::kTestIdentitySuffixEnv))
        env.push_back(std::string(context::kTestIdentitySuffixEnv) + "=" + test_identity().suffix);
    for (const auto& e : extra)
        if (e.back() != '=') env.push_back(e);
    return env;
}

}  // namespace

std::string ShellProcess::default_shell_binary() { return std::string(VEXA_BINARY_DIR) + "/src/vexa-desktop-test"; }

std::string built_backend_binary() { return std::string(VEXA_BINARY_DIR) + "/service/vexa-backend"; }

std::string install_shell(const ShellHome& home, Sidecar sidecar) {
    namespace fs = std::filesystem;
    const fs::path app = fs::path(home.root.path()) / "app";
    fs::create_directories(app / "binaries");
    auto place = [](const fs::path& from, const fs::path& to) {
        // Linking fails when the target already exists or lies on another file system; the copy
        // then covers both cases.
        std::error_code ec;
        fs::create_hard_link(from, to, ec);
        if (ec) fs::copy_file(from, to, fs::copy_options::overwrite_existing);
    };
    place(ShellProcess::default_shell_binary(), app / "vexa-desktop-test");
    place(fs::path(ShellProcess::default_shell_binary()).parent_path() / windows_runtime::kJobKeeperProgram,
          app / windows_runtime::kJobKeeperProgram);
    if (sidecar == Sidecar::Present) place(built_backend_binary(), app / "binaries" / "vexa-backend");
    return (app / "vexa-desktop-test").string();
}

std::vector<pid_t> processes_running(const std::string& path) {
    namespace fs = std::filesystem;
    std::vector<pid_t> found;
    std::error_code ec;
    // The links under /proc hold resolved absolute paths, so the wanted path must be resolved too
    // before comparing. A hard link keeps its own path, which tells one home's installed copy from
    // another's.
    const auto wanted = fs::canonical(path, ec);
    for (const auto& entry : fs::directory_iterator("/proc", ec)) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::error_code link_ec;
        // The link cannot be read for a process that has just ended or belongs to another user;
        // such entries are passed over.
        const auto exe = fs::read_symlink(entry.path() / "exe", link_ec);
        if (!link_ec && exe == wanted) found.push_back(static_cast<pid_t>(std::stol(name)));
    }
    return found;
}

ShellProcess::ShellProcess(const ShellHome& home, const std::string& tag, std::vector<std::string> extra_env,
                           std::string binary) {
    stderr_path_ = home.root.path() + "/" + tag + ".stderr";
    const std::string stdout_path = home.root.path() + "/" + tag + ".stdout";
    std::vector<std::string> env = child_environment(home, extra_env);
    // These pointers refer to the strings inside env, so env must stay unchanged and alive until
    // execve.
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string arg0 = binary;
    char* argv[] = {arg0.data(), nullptr};

    pid_ = ::fork();
    // The child must never return into the test program: if execve fails, _exit ends it with 127
    // and skips the exit handlers and destructors copied from the parent.
    if (pid_ == 0) {
        const int out = ::open(stdout_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = ::open(stderr_path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int in = ::open("/dev/null", O_RDONLY);
        ::dup2(in, 0);
        ::dup2(out, 1);
        ::dup2(err, 2);
        ::chdir(home.root.path().c_str());
        ::execve(binary.c_str(), argv, envp.data());
        ::_exit(127);
    }
}

ShellProcess::~ShellProcess() {
    // A reaped id may already belong to another process, so the kill is sent only while no exit
    // code has been collected. The blocking waitpid then leaves no zombie behind.
    if (pid_ > 0 && !code_) {
        ::kill(pid_, SIGKILL);
        int status = 0;
        ::waitpid(pid_, &status, 0);
    }
}

// The process is checked before the deadline, so a timeout of 0ms is a single look. The code is
// kept because a child can be reaped only once; later calls answer from it.
std::optional<int> ShellProcess::wait(std::chrono::milliseconds timeout) {
    if (code_) return code_;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        int status = 0;
        const pid_t r = ::waitpid(pid_, &status, WNOHANG);
        if (r == pid_) {
            // A shell ended by SIGKILL (9) gives 137.
            code_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            return code_;
        }
        if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

void ShellProcess::signal(int sig) const {
    if (pid_ > 0 && !code_) ::kill(pid_, sig);
}

std::string ShellProcess::stderr_text() const { return read_text(stderr_path_); }

// An unreadable file counts as empty text, which lets wait_for_text start before the file exists.
std::string read_text(const std::string& path) {
    auto text = read_file(path);
    return text ? *text : std::string();
}

// Matches do not overlap: "aa" occurs twice in "aaaa". The needle must not be empty, or the search
// would not advance.
int count_text(const std::string& haystack, const std::string& needle) {
    int n = 0;
    for (auto pos = haystack.find(needle); pos != std::string::npos; pos = haystack.find(needle, pos + needle.size()))
        ++n;
    return n;
}

// Occurrences are counted from the start of the file at every poll, so a test waiting for a
// further occurrence passes a higher total, not 1 again.
bool wait_for_text(const std::string& path, const std::string& text, std::chrono::milliseconds timeout, int count) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (count_text(read_text(path), text) < count) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

// A final newline adds no empty line, but empty lines in between are kept: "a\n\nb\n" gives "a",
// "" and "b".
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t pos = 0;
    while (pos < text.size()) {
        auto end = text.find('\n', pos);
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(pos, end - pos));
        pos = end + 1;
    }
    return lines;
}

std::uint16_t isolated_sentinel_port() { return test_identity().sentinel_port; }

UniqueFd connect_loopback(std::uint16_t port) {
    UniqueFd fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd.get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) return UniqueFd();
    return fd;
}

}  // namespace vexa::shell::test
