// A child process for the desktop tests: started with an argument vector and
// extra environment, its standard output read line by line with a deadline,
// killed and reaped when the owner goes away.
#pragma once

#include <sys/types.h>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace platform_test {

class TestProcess {
public:
    TestProcess(std::vector<std::string> argv, std::vector<std::string> extra_env = {});
    ~TestProcess();
    TestProcess(const TestProcess&) = delete;
    TestProcess& operator=(const TestProcess&) = delete;

    bool started() const { return pid_ > 0; }
    pid_t pid() const { return pid_; }
    // The next line of standard output, or nullopt at the deadline or at end of output.
    std::optional<std::string> read_line(std::chrono::milliseconds timeout);
    // Waits for the exit status (as from waitpid), nullopt at the deadline.
    std::optional<int> wait(std::chrono::milliseconds timeout);
    void kill_now();

private:
    pid_t pid_ = -1;
    int out_fd_ = -1;
    std::string buffer_;
    bool reaped_ = false;
};

// Runs a command to its end; returns its exit status.
int run_command(const std::vector<std::string>& argv);

}  // namespace platform_test
