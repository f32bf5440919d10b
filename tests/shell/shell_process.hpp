// The real test shell as a child process: a temporary HOME with its own XDG
// folders, standard output and error captured to files, waited for with a
// deadline, killed and reaped if a test leaves it running.
#pragma once

#include <sys/types.h>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "isolation/test_identity.hpp"
#include "support/temp_dir.hpp"
#include "support/unique_fd.hpp"

namespace vexa::shell::test {

using vexa::test::loopback_port_held;
using vexa::test::test_identity;
using vexa::test::TestIdentity;

// The folders one shell run (or several in a row) shares.
struct ShellHome {
    vexa::test::TempDir root;
    std::string identifier = test_identity().identifier;
    std::string data_dir() const { return root.path() + "/data/" + identifier; }
    std::string launcher_log() const { return data_dir() + "/launcher.log"; }
    std::string automation_socket() const { return root.path() + "/automation.sock"; }
};

class ShellProcess {
public:
    // Starts the test shell with the home's folders, this process's identity
    // suffix and the extra variables ("NAME=value"); "NAME=" with nothing
    // after it removes a variable.
    ShellProcess(const ShellHome& home, const std::string& tag, std::vector<std::string> extra_env = {},
                 std::string binary = default_shell_binary());
    static std::string default_shell_binary();
    ~ShellProcess();
    ShellProcess(const ShellProcess&) = delete;
    ShellProcess& operator=(const ShellProcess&) = delete;

    pid_t pid() const { return pid_; }
    // The exit code, nullopt at the deadline; a signal death is 128 + signal.
    std::optional<int> wait(std::chrono::milliseconds timeout);
    void signal(int sig) const;
    std::string stderr_text() const;

private:
    pid_t pid_ = -1;
    std::optional<int> code_;
    std::string stderr_path_;
};

std::string read_text(const std::string& path);
// Polls until `text` occurs in the file at least `count` times.
bool wait_for_text(const std::string& path, const std::string& text, std::chrono::milliseconds timeout, int count = 1);
int count_text(const std::string& haystack, const std::string& needle);
std::vector<std::string> lines_of(const std::string& text);

// An installed layout under the home: the shell, and with Sidecar::Present the
// real backend in binaries/ beside it (hard links to the built files).
// Answers the shell's path there.
enum class Sidecar { Present, Missing };
std::string install_shell(const ShellHome& home, Sidecar sidecar);
std::string built_backend_binary();

// Ids of live processes whose executable is `path`.
std::vector<pid_t> processes_running(const std::string& path);

// The sentinel port of this process's test identity.
std::uint16_t isolated_sentinel_port();

// A raw loopback connection to a port; invalid when refused.
UniqueFd connect_loopback(std::uint16_t port);

}  // namespace vexa::shell::test
