// A child program the benchmarks start and own: spawned with an argument
// vector (never a shell), its standard output captured or sent to a file,
// and stopped (TERM, then KILL) when the owner goes away.
#pragma once

#include <sys/types.h>
#include <chrono>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "support/result.hpp"
#include "support/unique_fd.hpp"

namespace bench {

struct ChildOptions {
    std::vector<std::string> argv;
    std::vector<std::string> extra_env;  // "NAME=value", added to (and overriding) this environment
    std::string output_file;             // empty: standard output is captured through a pipe
    std::string workdir;
};

class Child {
public:
    static vexa::Result<Child> spawn(ChildOptions options);
    Child(Child&& other) noexcept;
    Child& operator=(Child&&) = delete;
    Child(const Child&) = delete;
    ~Child();

    pid_t pid() const { return pid_; }
    // Reads the captured output until the child closes it or the time runs out.
    std::string read_output(std::chrono::milliseconds limit);
    // The exit status as waitpid reports it, or nothing when still running at the deadline.
    std::optional<int> wait(std::chrono::milliseconds limit);
    void stop();

private:
    Child(pid_t pid, vexa::UniqueFd out) : pid_(pid), out_(std::move(out)) {}
    pid_t pid_ = -1;
    bool reaped_ = false;
    vexa::UniqueFd out_;
};

// Nanoseconds on the monotonic clock, comparable across processes.
long long monotonic_ns();

// Runs `program --launched-at-ns <now> [extra_args...]` in fresh HOME and XDG
// folders (removed afterwards; "@HOME@" in an argument names that home) with
// the extra variables, and answers the last
// line of its output that starts with '{', parsed; a failure when it did not
// end with 0 within `limit` or printed no such line.
vexa::Result<nlohmann::json> run_for_json(const std::string& program, const std::vector<std::string>& extra_args,
                                          const std::vector<std::string>& extra_env, std::chrono::milliseconds limit);

}  // namespace bench
